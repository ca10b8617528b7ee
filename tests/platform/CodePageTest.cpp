#include "platform/CodePage.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace sendolin::platform;
using sendolin::test::ScopedLocale;

TEST(CodePageTest, EveryByteSurvivesTheRoundTripThroughCodePage1252)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    ASSERT_EQ(AnsiCodePage(), 1252);
    EXPECT_EQ(AnsiFromUtf8(AnsiToUtf8(all)), all);
}

TEST(CodePageTest, Cp1252MapsItsOwnCharactersAndReplacesOthers)
{
    EXPECT_EQ(AnsiToUtf8("\x80\xE4\x9F\x81"), "\u20AC\u00E4\u0178\u0081");
    EXPECT_EQ(AnsiFromUtf8("Gr\u00FC\u00DFe \u20AC"), "Gr\xFC\xDF" "e \x80");
    EXPECT_EQ(AnsiFromUtf8("\u65E5 x"), "? x");
    EXPECT_EQ(AnsiFromUtf8("a\xFF" "b"), "a?b") << "an invalid UTF-8 byte";
    EXPECT_FALSE(IsDoubleByteCodePage());
    EXPECT_FALSE(IsLeadByte(0x82));
}

TEST(CodePageTest, JapaneseLocaleUsesShiftJis)
{
    ScopedLocale japanese("ja_JP.UTF-8");
    EXPECT_EQ(AnsiCodePage(), 932);
    EXPECT_TRUE(IsDoubleByteCodePage());
    EXPECT_TRUE(IsLeadByte(0x93));
    EXPECT_TRUE(IsLeadByte(0xE0));
    EXPECT_FALSE(IsLeadByte(0xA0)) << "half-width katakana are single bytes";
    EXPECT_FALSE(IsLeadByte('A'));
    const std::string nihon = "\x93\xFA\x96\x7B";  // 日本
    EXPECT_EQ(AnsiToUtf8(nihon), "\u65E5\u672C");
    EXPECT_EQ(AnsiFromUtf8("\u65E5\u672C \u00E4"), nihon + " ?");
}

TEST(CodePageTest, KoreanAndChineseLocalesUseTheirCodePages)
{
    {
        ScopedLocale korean("ko_KR");
        EXPECT_EQ(AnsiCodePage(), 949);
        EXPECT_TRUE(IsLeadByte(0xFE));
    }
    {
        ScopedLocale simplified("zh_CN.GB2312");
        EXPECT_EQ(AnsiCodePage(), 936);
    }
    ScopedLocale traditional("zh_TW");
    EXPECT_EQ(AnsiCodePage(), 950);
    EXPECT_EQ(AnsiToUtf8("\xA4\xA4"), "\u4E2D");
}

TEST(CodePageTest, UserTextIsReadAsUtf8WhenValidAndAsAnsiOtherwise)
{
    EXPECT_EQ(UserTextToAnsi("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), "Gr\xFC\xDF" "e");
    EXPECT_EQ(UserTextToAnsi("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xFC\xDF" "e");
    EXPECT_EQ(UserTextToAnsi("Gr\xFC\xDF" "e"), "Gr\xFC\xDF" "e") << "not UTF-8: taken as ANSI bytes";
    EXPECT_EQ(UserTextToAnsi("plain\r\n"), "plain\r\n");
}
