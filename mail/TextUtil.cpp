#include "mail/TextUtil.h"

#include "platform/CodePage.h"
#include "platform/Files.h"

#include <utility>

namespace sendolin {

size_t FindSubstring(std::string_view needle, std::string_view text)
{
    if (needle.empty() || needle.size() > text.size())
        return 0;
    if (!platform::IsDoubleByteCodePage()) {
        const size_t found = text.find(needle);
        return found == std::string_view::npos ? 0 : found + 1;
    }
    for (size_t i = 0; i + needle.size() <= text.size();) {
        if (text.compare(i, needle.size(), needle) == 0)
            return i + 1;
        i += platform::IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return 0;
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

std::string NewTempFileName()
{
    return platform::CreateUniqueFile(platform::TempFolder(), "Sendolin");
}

} // namespace sendolin
