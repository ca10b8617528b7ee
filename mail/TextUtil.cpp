#include "mail/TextUtil.h"

#include <utility>

namespace sendolin {

size_t FindSubstring(std::string_view needle, std::string_view text)
{
    if (needle.empty())
        return 0;
    const size_t found = text.find(needle);
    return found == std::string_view::npos ? 0 : found + 1;
}

std::string CutToken(std::string& text, std::string_view delimiter)
{
    const size_t position = FindSubstring(delimiter, text);
    if (position == 0)
        return std::exchange(text, std::string());
    std::string token = text.substr(0, position - 1);
    text.erase(0, position - 1 + delimiter.size());
    return token;
}

} // namespace sendolin
