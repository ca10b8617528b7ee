#include "platform/CodePage.h"

#include "platform/Charsets.h"
#include "platform/Locale.h"
#include "platform/SystemCharsets.h"

namespace sendolin::platform {

int AnsiCodePage()
{
    switch (UserLocaleLanguage()) {
    case LocaleLanguage::Japanese: return 932;
    case LocaleLanguage::SimplifiedChinese: return 936;
    case LocaleLanguage::TraditionalChinese: return 950;
    case LocaleLanguage::Korean: return 949;
    case LocaleLanguage::Other: break;
    }
    return 1252;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    const int codePage = AnsiCodePage();
    return codePage == 1252 ? Cp1252ToUtf8(ansi) : DoubleByteToUtf8(ansi, codePage);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string UserTextToUtf8(std::string bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.erase(0, kByteOrderMark.size());
    if (IsValidUtf8(bytes))
        return bytes;
    return AnsiToUtf8(bytes);
}

} // namespace sendolin::platform
