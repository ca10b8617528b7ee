#include "mail/HeaderFields.h"

#include "mail/TextUtil.h"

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
    std::string folded = FoldText(fieldLine, kFoldWidth);
    std::vector<std::string> pieces;
    // Pieces that hold nothing but blanks go.
    do {
        const std::string piece(TrimRight(CutToken(folded, "\r\n")));
        if (!piece.empty())
            pieces.push_back(piece);
    } while (!folded.empty());
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

namespace {

// A CR or LF that is not part of a fold (CR LF before a blank) would end the
// field and let what follows pass for a field of its own; it becomes a blank.
std::string WithoutStrayLineBreaks(std::string_view line)
{
    std::string out(line);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 2 < out.size() && out[i + 1] == '\n' && IsBlank(out[i + 2]))
            i += 2;
        else if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    }
    return out;
}

// Marks the double quotes that open a quoted string (RFC 5322 section
// 3.2.4): those with a closing partner, quoted-pairs ("\"") skipped. A quote
// without a partner is an ordinary character; so is every quote after it,
// since their scans would run in step with its own.
std::vector<bool> QuotedStringStarts(std::string_view line)
{
    std::vector<bool> starts(line.size(), false);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '"')
            continue;
        size_t close = i + 1;
        while (close < line.size() && line[close] != '"')
            close += line[close] == '\\' ? 2 : 1;
        if (close >= line.size())
            break;
        starts[i] = true;
        i = close;
    }
    return starts;
}

} // namespace

std::string HeaderFields::FoldText(std::string_view line, size_t width)
{
    const std::string text = WithoutStrayLineBreaks(line);
    const std::vector<bool> quoteStarts = QuotedStringStarts(text);
    constexpr size_t kNone = std::string::npos;

    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t copied = 0;    // text before it is in out
    size_t lineStart = 0; // where the line being scanned begins
    // The last blank of the line that may begin a continuation line, outside
    // and inside quoted strings, and whether the scan was inside one there.
    size_t foldOutside = kNone;
    size_t foldInside = kNone;
    bool quoted = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r') {
            // A fold already in the text (CR LF and a blank): the line ends.
            i += 2;
            lineStart = i;
            foldOutside = foldInside = kNone;
            continue;
        }
        // A blank after a non-blank: folding there keeps every blank, the
        // first one beginning the next line (RFC 5322 section 2.2.3).
        if (IsBlank(c) && i > lineStart && !IsBlank(text[i - 1]))
            (quoted ? foldInside : foldOutside) = i;
        if (quoted && c == '\\')
            ++i;
        else if (quoted && c == '"')
            quoted = false;
        else if (!quoted && quoteStarts[i])
            quoted = true;
        ++i;
        if (i - lineStart <= width)
            continue;
        // Outside a quoted string if the line allows it; a blank inside one is
        // folding white space too (RFC 5322 section 3.2.4).
        const size_t fold = foldOutside != kNone ? foldOutside : foldInside;
        if (fold == kNone)
            continue;
        out.append(text, copied, fold - copied).append("\r\n");
        copied = lineStart = fold;
        quoted = fold == foldInside;
        foldOutside = foldInside = kNone;
        i = fold + 1;
    }
    out.append(text, copied);
    return out;
}

} // namespace sendolin
