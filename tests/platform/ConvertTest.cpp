#include "platform/Convert.h"

#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

using namespace sendolin::platform;

TEST(ConvertTest, ParseInteger)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"25", 25},
        {"-1", -1},
        {"+7", 7},
        {"0x1A", 26},
        {"0X1a", 26},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"25a", std::nullopt},
        {" 25", std::nullopt},
        {"--1", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ConvertTest, StrToIntRaisesTheGermanMessage)
{
    EXPECT_EQ(StrToInt("587"), 587);
    try {
        StrToInt("abc");
        FAIL() << "no error raised";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' ist kein gültiger Integerwert");
    }
}
