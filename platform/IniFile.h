// Settings files in the Windows INI format: "[Section]" lines and
// "key=value" lines, names matched without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

class IniFile {
public:
    explicit IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    // The value of the key, trimmed of blanks; the default when the file, the
    // section or the key is absent. A file that is there but cannot be read
    // raises FileOpenError rather than passing defaults off as its content.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // The value as a whole number (decimal, or hexadecimal after "0x"); the
    // default when it is absent or not a whole number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;

    // Replaces the key's value, or adds the key at the end of its section, the
    // section at the end of the file, the file itself. Every other line stays
    // as it was. The file is replaced as a whole (a new file renamed over the
    // old one), so a failure leaves the old file intact; it raises
    // IniFileError. A new file gets the permissions the umask leaves. A value
    // with CR or LF in it is refused with an Error, and nothing is written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // WriteString for a secret (a password, a token): the file is made
    // readable by its owner alone first, so the secret never is by others.
    void WriteSecret(std::string_view section, std::string_view key, std::string_view secret);

private:
    std::string fileName_;
};

} // namespace sendolin::platform
