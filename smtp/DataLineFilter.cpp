#include "smtp/DataLineFilter.h"

#include <algorithm>

namespace sendolin {

void DataLineFilter::Append(std::string_view text, std::string& out)
{
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\r') {
            out += "\r\n";
            afterCR_ = true;
            atLineStart_ = true;
            ++at;
            continue;
        }
        if (c == '\n') {
            if (!afterCR_)
                out += "\r\n";
            afterCR_ = false;
            atLineStart_ = true;
            ++at;
            continue;
        }
        if (atLineStart_ && c == '.')
            out += '.';
        // The rest of the line goes as it is: only its first byte can need
        // a dot before it. Coded attachments are long runs of such lines.
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        out.append(text.substr(at, end - at));
        at = end;
        afterCR_ = false;
        atLineStart_ = false;
    }
}

} // namespace sendolin
