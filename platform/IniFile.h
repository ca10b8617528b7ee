// Settings files in the Windows INI format: "[Section]" lines and
// "key=value" lines, names matched without regard to letter case.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sendolin::platform {

// The text of a settings file as it was read once: a run reads its file a
// single time and hands this to everyone who takes settings from it, so that
// every value comes from the same state of the file.
class IniContent {
public:
    // The file's content; none when the file is absent. A file that is there
    // but cannot be read raises FileOpenError rather than passing defaults
    // off as its content.
    static IniContent Read(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The value of the key, trimmed of blanks; the default when the file, the
    // section or the key is absent.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // The value as a whole number (decimal, or hexadecimal after "0x"); the
    // default when it is absent or not a whole number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

private:
    friend class IniFile;
    IniContent(std::string fileName, std::string text) : fileName_(std::move(fileName)), text_(std::move(text)) {}

    std::string fileName_;
    std::string text_; // UTF-8
};

class IniFile {
public:
    explicit IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    // The file as it is now (IniContent::Read): for more than one value, read
    // it once and take them all from the content.
    IniContent Read() const { return IniContent::Read(fileName_); }
    // One value of the file as it is now (see IniContent).
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
    {
        return Read().ReadString(section, key, defaultValue);
    }
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
    {
        return Read().ReadInteger(section, key, defaultValue);
    }

    // Replaces the key's value, or adds the key at the end of its section, the
    // section at the end of the file, the file itself. Every other line stays
    // as it was. The file is replaced as a whole (a new file renamed over the
    // old one), so a failure leaves the old file intact; it raises
    // IniFileError. A new file gets the permissions the umask leaves. A value
    // with CR or LF in it is refused with an Error, and nothing is written.
    // The whole read-modify-write holds the file's lock (FileLock, beside the
    // file), so that parallel runs that write other keys lose none.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // What becomes of a key's value: its new value, or nothing to leave the
    // file as it is. Given the value as it is now, empty when absent.
    using Change = std::function<std::optional<std::string>(const std::string& current)>;
    // WriteString with the value that change makes of the current one, read
    // under the same lock: a compare-and-set that no parallel writer can
    // slip into.
    void ChangeString(std::string_view section, std::string_view key, const Change& change);
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // WriteString for a secret (a password, a token): the file is made
    // readable by its owner alone first, so the secret never is by others.
    void WriteSecret(std::string_view section, std::string_view key, std::string_view secret);

private:
    std::string fileName_;
};

} // namespace sendolin::platform
