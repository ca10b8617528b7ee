// Small text and file helpers shared by the mail and transport layers.
#pragma once

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace sendolin {

// Position (from 1) of the first occurrence of needle in text, 0 when absent
// or when needle is empty.
size_t FindSubstring(std::string_view needle, std::string_view text);

// The part of text before the first delimiter; text keeps what follows the
// delimiter. Without a delimiter the whole text is returned and text emptied.
std::string CutToken(std::string& text, std::string_view delimiter);

// The position of the first c in text from "from" on, or the text's size.
inline size_t FindByte(std::string_view text, size_t from, char c)
{
    if (from == text.size())
        return from;
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

// Calls line for every piece of text between CR LF, LF and CR; n line ends
// give n + 1 pieces.
template <class Line>
void ForEachLinePiece(std::string_view text, Line&& line)
{
    // Each of the two bytes is looked up with memchr, and again only once
    // the pieces have passed it: a body line is long and mostly holds none.
    size_t nextCR = FindByte(text, 0, '\r');
    size_t nextLF = FindByte(text, 0, '\n');
    for (size_t start = 0;;) {
        if (nextCR < start)
            nextCR = FindByte(text, start, '\r');
        if (nextLF < start)
            nextLF = FindByte(text, start, '\n');
        const size_t end = std::min(nextCR, nextLF);
        if (end == text.size()) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
}

// The text primitives of the platform, used throughout the mail layers.
using platform::SameText;
using platform::Trim;
using platform::TrimLeft;
using platform::TrimRight;
using platform::UpperCase;

} // namespace sendolin
