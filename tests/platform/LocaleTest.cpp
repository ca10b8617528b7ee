#include "platform/Locale.h"

#include <gtest/gtest.h>

using namespace sendolin::platform;

TEST(LocaleTest, LanguageOfLocaleName)
{
    const struct {
        const char* name;
        LocaleLanguage language;
    } cases[] = {
        {"ja_JP.UTF-8", LocaleLanguage::Japanese},
        {"ja", LocaleLanguage::Japanese},
        {"ko_KR.EUC-KR", LocaleLanguage::Korean},
        {"zh_CN.UTF-8", LocaleLanguage::SimplifiedChinese},
        {"zh_SG", LocaleLanguage::SimplifiedChinese},
        {"zh_TW.Big5", LocaleLanguage::TraditionalChinese},
        {"zh_HK", LocaleLanguage::TraditionalChinese},
        {"de_DE.UTF-8", LocaleLanguage::Other},
        {"de_DE@euro", LocaleLanguage::Other},
        {"C", LocaleLanguage::Other},
        {"", LocaleLanguage::Other},
        {"jaxx_JP", LocaleLanguage::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageOfLocale(c.name), c.language) << c.name;
}
