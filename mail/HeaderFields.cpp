#include "mail/HeaderFields.h"

#include "mail/TextUtil.h"
#include "platform/Charsets.h"

#include <stdexcept>

namespace sendolin {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

void HeaderFields::Insert(int index, std::string line)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("HeaderFields::Insert");
    lines_.insert(lines_.begin() + index, std::move(line));
}

void HeaderFields::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("HeaderFields::Delete");
    lines_.erase(lines_.begin() + index);
}

void HeaderFields::AddStrings(const HeaderFields& other)
{
    lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

std::string HeaderFields::NameOfLine(const std::string& line) const
{
    // The name ends at the first colon.
    const size_t colon = FindSubstring(":", line);
    return colon == 0 ? std::string() : line.substr(0, colon - 1);
}

int HeaderFields::FindName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(NameOfLine(lines_[static_cast<size_t>(i)]), name))
            return i;
    return -1;
}

bool HeaderFields::IsContinuation(int index) const
{
    if (index >= Count())
        return false;
    const std::string& line = lines_[static_cast<size_t>(index)];
    return !line.empty() && IsBlank(line.front());
}

void HeaderFields::DeleteContinuationLines(int index)
{
    while (IsContinuation(index + 1))
        Delete(index + 1);
}

std::string HeaderFields::ReadValue(std::string_view name) const
{
    int index = FindName(name);
    if (index < 0)
        return {};
    const std::string& line = lines_[static_cast<size_t>(index)];
    const size_t colon = FindSubstring(":", line);
    std::string value = line.substr(colon);
    // RFC 2822 section 2.2.3: unfolding takes the line breaks out again.
    while (IsContinuation(index + 1)) {
        ++index;
        if (!value.empty() && !IsBlank(value.back()))
            value += ' ';
        value += TrimLeft(lines_[static_cast<size_t>(index)]);
    }
    return std::string(TrimLeft(value));
}

void HeaderFields::WriteValue(std::string_view name, std::string_view value)
{
    int index = FindName(name);
    if (value.empty()) {
        if (index >= 0) {
            DeleteContinuationLines(index);
            Delete(index);
        }
        return;
    }
    if (index < 0) {
        Add({});
        index = Count() - 1;
    }
    std::string fieldLine = std::string(name) + ": " + std::string(value);
    DeleteContinuationLines(index);
    std::vector<std::string> pieces = FoldField(fieldLine);
    Put(index, std::move(pieces.front()));
    for (size_t i = 1; i < pieces.size(); ++i)
        Insert(index + static_cast<int>(i), std::move(pieces[i]));
}

std::vector<std::string> HeaderFields::FoldField(std::string_view fieldLine) const
{
    std::string folded = FoldText(fieldLine, "\r\n ", " \t", kFoldWidth);
    std::vector<std::string> pieces;
    // A CR LF that is not followed by a blank (the CR LF TAB between encoded
    // words) separates lines too; pieces that hold nothing but blanks go.
    do {
        const std::string piece(TrimRight(CutToken(folded, "\r\n")));
        if (!piece.empty())
            pieces.push_back(piece);
    } while (!folded.empty());
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

std::string HeaderFields::FoldText(std::string_view line, std::string_view breakString, std::string_view breakChars,
                                    int width)
{
    // Positions count from 1 as in the scan this implements; at(p) is the
    // character at position p.
    const size_t length = line.size();
    const auto at = [&](size_t p) { return line[p - 1]; };
    const auto inBreakChars = [&](char c) { return breakChars.find(c) != std::string_view::npos; };

    std::string out;
    out.reserve(length + length / 8);
    size_t p = 1;       // scan position
    long column = 1;    // does not restart at a CR LF that is not a break string
    size_t start = 1;   // first character not yet copied
    size_t fold = 0;    // last fold point seen, 0 for none
    bool quoted = false;
    bool existingBreak = false;

    while (p <= length) {
        const char c = at(p);
        if (const size_t extra = platform::Utf8CharacterLength(line, p - 1) - 1; extra > 0) {
            // A fold is decided only between whole UTF-8 characters.
            p += extra;
            column += static_cast<long>(extra);
        } else if (!breakString.empty() && c == breakString.front()) {
            if (!quoted) {
                existingBreak = SameText(line.substr(p - 1, breakString.size()), breakString);
                if (existingBreak) {
                    p += breakString.size() - 1;
                    fold = p;
                }
            }
        } else if (inBreakChars(c)) {
            if (!quoted)
                fold = p;
        } else if (c == '"') {
            quoted = !quoted;
        }
        ++p;
        ++column;

        if (quoted)
            continue;
        if (!existingBreak && !(column > width && fold > start))
            continue;

        column = static_cast<long>(p) - static_cast<long>(fold);
        out.append(line.substr(start - 1, fold - start + 1));
        if (c != '"')
            while (p <= length && (inBreakChars(at(p)) || at(p) == '\r' || at(p) == '\n'))
                ++p;
        // A break right before the last character would leave it alone on a
        // line of its own; it stays on the current line instead.
        if (!existingBreak && p < length)
            out.append(breakString);
        ++fold;
        start = fold;
        existingBreak = false;
    }
    if (start <= length)
        out.append(line.substr(start - 1));
    return out;
}

} // namespace sendolin
