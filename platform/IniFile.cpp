#include "platform/IniFile.h"

#include "platform/Charsets.h"
#include "platform/Convert.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/PlatformErrors.h"
#include "platform/Text.h"

#include <optional>
#include <vector>

namespace sendolin::platform {

namespace {

struct Line {
    std::string_view text;   // without its line end
    std::string_view ending; // "\r\n", "\n", "\r" or empty for a last line without one
};

// Files edited on Windows, on Linux and on old Macs end their lines in CR LF,
// LF or CR; a file edited on more than one of them mixes them. Each is a line
// end.
std::vector<Line> SplitLines(std::string_view content)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < content.size()) {
        const size_t textEnd = content.find_first_of("\r\n", start);
        if (textEnd == std::string_view::npos) {
            lines.push_back({content.substr(start), {}});
            break;
        }
        const size_t endingSize = content.compare(textEnd, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({content.substr(start, textEnd - start), content.substr(textEnd, endingSize)});
        start = textEnd + endingSize;
    }
    return lines;
}

// New lines end like the file's first line, so that a file keeps one kind
// of line end; a new file gets CR LF, as the format's home system writes it.
std::string_view LineEndOf(const std::vector<Line>& lines)
{
    for (const Line& line : lines)
        if (!line.ending.empty())
            return line.ending;
    return "\r\n";
}

std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    const size_t close = line.find(']');
    if (line.empty() || line.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// The key and value of a "key=value" line; comments (";") and other lines have none.
std::optional<std::pair<std::string_view, std::string_view>> EntryOf(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    const size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[' || equals == std::string_view::npos)
        return std::nullopt;
    return std::pair{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The file's text as UTF-8: a file that is not valid UTF-8 was written in
// code page 1252, as settings files from Windows are. A byte-order mark is
// no part of the first line.
std::string TextOfFile(std::string_view bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

// A line end would make the rest of the value a line of its own: another
// key, or a section that takes the keys after it.
void RefuseLineEnds(const std::string& fileName, std::string_view key, std::string_view value)
{
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw Error("Der Wert von " + std::string(key) + " enthält einen Zeilenumbruch und kann nicht in " + fileName +
                    " gespeichert werden");
}

} // namespace

IniContent IniContent::Read(std::string fileName)
{
    std::string text = FileExists(fileName) ? TextOfFile(ReadWholeFile(fileName)) : std::string();
    return IniContent(std::move(fileName), std::move(text));
}

std::string IniContent::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    bool inSection = false;
    for (const Line& line : SplitLines(text_)) {
        if (const auto name = SectionOf(line.text)) {
            inSection = SameText(*name, section);
        } else if (inSection) {
            const auto entry = EntryOf(line.text);
            if (entry && SameText(entry->first, key))
                return std::string(entry->second);
        }
    }
    return std::string(defaultValue);
}

int IniContent::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    return ParseInteger(ReadString(section, key, "")).value_or(defaultValue);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    RefuseLineEnds(fileName_, key, value);
    ChangeString(section, key, [value](const std::string&) { return std::string(value); });
}

void IniFile::ChangeString(std::string_view section, std::string_view key, const Change& change)
{
    std::optional<FileLock> lock;
    try {
        lock.emplace(FileLock::LockFileOf(fileName_));
    } catch (const Error&) {
        throw IniFileError(fileName_);
    }
    if (IsWriteProtected(fileName_))
        throw IniFileError(fileName_);
    const bool exists = FileExists(fileName_);

    // The file is written back as UTF-8 as a whole, so that a file in code
    // page 1252 does not end up with lines in two encodings; a byte-order
    // mark stays.
    std::string content;
    bool hasByteOrderMark = false;
    if (exists) {
        try {
            const std::string bytes = ReadWholeFile(fileName_);
            hasByteOrderMark = bytes.starts_with(kByteOrderMark);
            content = TextOfFile(bytes);
        } catch (const Error&) {
            throw IniFileError(fileName_);
        }
    }
    const auto value = change(IniContent(fileName_, content).ReadString(section, key, ""));
    if (!value)
        return;
    RefuseLineEnds(fileName_, key, *value);
    const std::string entry = std::string(key) + "=" + *value;
    const std::vector<Line> lines = SplitLines(content);
    const std::string_view newline = LineEndOf(lines);
    std::optional<size_t> sectionLine; // the section's header line
    std::optional<size_t> insertAfter; // its last non-blank line
    std::optional<size_t> keyLine;
    bool inSection = false;
    for (size_t i = 0; i < lines.size() && !keyLine; ++i) {
        if (const auto name = SectionOf(lines[i].text)) {
            if (sectionLine && inSection)
                break;
            inSection = !sectionLine && SameText(*name, section);
            if (inSection)
                sectionLine = insertAfter = i;
        } else if (inSection) {
            const auto found = EntryOf(lines[i].text);
            if (found && SameText(found->first, key))
                keyLine = i;
            else if (!Trim(lines[i].text).empty())
                insertAfter = i;
        }
    }

    std::string result(hasByteOrderMark ? kByteOrderMark : std::string_view{});
    result.reserve(content.size() + entry.size() + section.size() + 11);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (keyLine && i == *keyLine) {
            result += entry;
            result += lines[i].ending.empty() ? newline : lines[i].ending;
            continue;
        }
        result += lines[i].text;
        result += lines[i].ending.empty() && i + 1 < lines.size() ? newline : lines[i].ending;
        if (!keyLine && insertAfter && i == *insertAfter) {
            if (lines[i].ending.empty())
                result += newline;
            result += entry;
            result += newline;
        }
    }
    if (!sectionLine) {
        if (!result.empty() && result.back() != '\n')
            result += newline;
        result += "[" + std::string(section) + "]";
        result += newline;
        result += entry;
        result += newline;
    }

    if (!ReplaceFileContent(fileName_, result, exists ? FileMode(fileName_) : NewFileMode()))
        throw IniFileError(fileName_);
}

void IniFile::WriteSecret(std::string_view section, std::string_view key, std::string_view secret)
{
    RefuseLineEnds(fileName_, key, secret);
    MakeOwnerOnly(fileName_);
    WriteString(section, key, secret);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

} // namespace sendolin::platform
