#include "platform/Locale.h"

#include <optional>
#include <string>

namespace sendolin::platform {

namespace {

std::optional<LocaleLanguage>& CurrentLanguage()
{
    static std::optional<LocaleLanguage> language;
    return language;
}

} // namespace

LocaleLanguage LanguageOfLocale(std::string_view localeName)
{
    // "language[_TERRITORY][.codeset][@modifier]"
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    const size_t territoryStart = localeName.find('_');
    const std::string_view territory =
        territoryStart == std::string_view::npos ? std::string_view{} : localeName.substr(territoryStart + 1, 2);

    if (language == "ja")
        return LocaleLanguage::Japanese;
    if (language == "ko")
        return LocaleLanguage::Korean;
    if (language == "zh")
        return territory == "CN" || territory == "SG" ? LocaleLanguage::SimplifiedChinese
                                                      : LocaleLanguage::TraditionalChinese;
    return LocaleLanguage::Other;
}

LocaleLanguage UserLocaleLanguage()
{
    auto& language = CurrentLanguage();
    if (!language)
        language = LanguageOfLocale(SystemLocaleName());
    return *language;
}

void SetUserLocale(std::string_view localeName)
{
    CurrentLanguage() = LanguageOfLocale(localeName);
}

} // namespace sendolin::platform
