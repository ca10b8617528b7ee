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
        EXPECT_EQ(AnsiToUtf8("a\xFD"
                             "b"),
                  "a?b")
            << "a byte Shift_JIS does not know";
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
    EXPECT_EQ(UserTextToUtf8("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                             "e"),
              "Grüße");
    EXPECT_EQ(UserTextToUtf8("Gr\xC3\xBC\xC3\x9F"
                             "e"),
              "Grüße");
    EXPECT_EQ(UserTextToUtf8("Rechnung \x84"
                             "5\x93 \x96 100 \x80"),
              "Rechnung „5“ – 100 €")
        << "code page 1252";
    EXPECT_EQ(UserTextToUtf8("\xEF\xBB\xBFGr\xFC\xDF"
                             "e"),
              "Grüße")
        << "a mark before 1252 text";
    EXPECT_EQ(UserTextToUtf8("plain\r\n"), "plain\r\n");
    ScopedLocale japanese("ja_JP.UTF-8");
    EXPECT_EQ(UserTextToUtf8("\x93\xFA\x96\x7B"), "日本") << "Shift_JIS under a Japanese locale";
}

// What Windows editors and PowerShell's ">" write: UTF-16 after its mark,
// in either byte order.
TEST(CodePageTest, UserTextWithAUtf16MarkIsReadAsUtf16)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"little endian", "\xFF\xFEG\0r\0\xFC\0\xDF\0e\0\r\0\n\0"s, "Grüße\r\n"},
        {"big endian", "\xFE\xFF\0G\0r\0\xFC\0\xDF\0e"s, "Grüße"},
        {"surrogate pair", "\xFF\xFE\x3C\xD8\x89\xDF"s, "🎉"},
        {"euro sign and a NUL", "\xFE\xFF\x20\xAC\0\0"s, "€\0"s},
        {"lone high surrogate",
         "\xFF\xFE\x3C\xD8"
         "a\0"s,
         "\uFFFD"
         "a"},
        {"lone low surrogate", "\xFE\xFF\xDF\x89"s, "\uFFFD"},
        {"odd last byte",
         "\xFF\xFE"
         "a\0b"s,
         "a\uFFFD"},
        {"only the mark", "\xFF\xFE"s, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserTextToUtf8(c.bytes), c.text) << c.name;
}
