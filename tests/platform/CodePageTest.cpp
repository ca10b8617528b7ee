#include "platform/CodePage.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace sendolin::platform;
using sendolin::test::ScopedLocale;

TEST(CodePageTest, EachLocaleReadsItsOwnCodePage)
{
    EXPECT_EQ(AnsiCodePage(), 1252);
    EXPECT_EQ(AnsiToUtf8("\x80\xE4\x9F\x81"), "\u20AC\u00E4\u0178\u0081");
    {
        ScopedLocale japanese("ja_JP.UTF-8");
        EXPECT_EQ(AnsiCodePage(), 932);
        EXPECT_EQ(AnsiToUtf8("\x93\xFA\x96\x7B \xB6"), "日本 ｶ");
        EXPECT_EQ(AnsiToUtf8("a\xFD" "b"), "a?b") << "a byte Shift_JIS does not know";
    }
    {
        ScopedLocale korean("ko_KR");
        EXPECT_EQ(AnsiCodePage(), 949);
    }
    {
        ScopedLocale simplified("zh_CN.GB2312");
        EXPECT_EQ(AnsiCodePage(), 936);
    }
    ScopedLocale traditional("zh_TW");
    EXPECT_EQ(AnsiCodePage(), 950);
    EXPECT_EQ(AnsiToUtf8("\xA4\xA4"), "\u4E2D");
}

TEST(CodePageTest, UserTextIsReadAsUtf8WhenValidAndInTheCodePageOtherwise)
{
    EXPECT_EQ(UserTextToUtf8("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), "Grüße");
    EXPECT_EQ(UserTextToUtf8("Gr\xC3\xBC\xC3\x9F" "e"), "Grüße");
    EXPECT_EQ(UserTextToUtf8("Rechnung \x84" "5\x93 \x96 100 \x80"), "Rechnung „5“ – 100 €") << "code page 1252";
    EXPECT_EQ(UserTextToUtf8("\xEF\xBB\xBFGr\xFC\xDF" "e"), "Grüße") << "a mark before 1252 text";
    EXPECT_EQ(UserTextToUtf8("plain\r\n"), "plain\r\n");
    ScopedLocale japanese("ja_JP.UTF-8");
    EXPECT_EQ(UserTextToUtf8("\x93\xFA\x96\x7B"), "日本") << "Shift_JIS under a Japanese locale";
}
