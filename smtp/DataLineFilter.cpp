#include "smtp/DataLineFilter.h"

#include <algorithm>
#include <cstring>

namespace sendolin {

namespace {

// The position of the first c in text from "from" on, or the text's size.
size_t Find(std::string_view text, size_t from, char c)
{
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

} // namespace

void DataLineFilter::Append(std::string_view text, std::string& out)
{
    std::string scratch;
    out.append(Filter(text, scratch));
}

std::string_view DataLineFilter::Filter(std::string_view text, std::string& scratch)
{
    // Runs of bytes that stay as they are (coded attachments are long runs
    // of such lines, CR LF included) are copied in one piece, only once
    // something has to change, and the line ends are looked up with memchr
    // rather than byte by byte.
    scratch.clear();
    std::string& out = scratch;
    bool changed = false;
    size_t copied = 0;
    const auto copyUpTo = [&](size_t end) {
        changed = true;
        out.append(text.substr(copied, end - copied));
        copied = end;
    };
    size_t nextCR = Find(text, 0, '\r');
    size_t nextLF = Find(text, 0, '\n');
    for (size_t at = 0; at < text.size();) {
        if (atLineStart_ && text[at] == '.') {
            copyUpTo(at);
            out += '.';
        }
        // The rest of the line needs nothing.
        if (nextCR < at)
            nextCR = Find(text, at, '\r');
        if (nextLF < at)
            nextLF = Find(text, at, '\n');
        const size_t end = std::min(nextCR, nextLF);
        if (end > at) {
            afterCR_ = false;
            atLineStart_ = false;
            at = end;
            if (at == text.size())
                break;
        }
        atLineStart_ = true;
        if (text[at] == '\r') {
            if (at + 1 < text.size() && text[at + 1] == '\n') {
                afterCR_ = false;
                at += 2;
                continue;
            }
            copyUpTo(at);
            out += "\r\n";
            copied = ++at;
            afterCR_ = true;
            continue;
        }
        // A bare LF becomes CR LF; the LF of a CR LF split between two
        // pieces went out with its CR.
        copyUpTo(at);
        if (!afterCR_)
            out += "\r\n";
        copied = ++at;
        afterCR_ = false;
    }
    if (!changed)
        return text;
    copyUpTo(text.size());
    return out;
}

} // namespace sendolin
