/*
 * Tests how the charset of outgoing text is chosen and how its line lengths are judged.
 * ToNarrowestCharset returns the charset and the converted bytes of one text, NarrowestCharsetFit
 * the charset for a list of lines and whether they keep to a length limit, and ConvertToCharset
 * converts one line to a given charset. The tests hold these against each other: the lines must
 * get the charset of the joined text, and the fit must agree with the lengths measured after
 * converting. Each case sets its locale first, because the choice depends on it.
 */
#include "mail/TextCharset.h"
#include "mail/TextUtil.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace sendolin;

TEST(TextCharsetTest, ChoosesTheNarrowestCharsetThatHoldsTheText)
{
    // Under ja_JP, ISO-2022-JP comes first and is taken even for plain ASCII. "ä" is not in it and
    // falls to ISO-8859-1, and "①" is in neither and falls to UTF-8. Without an East Asian locale
    // "日本" goes straight to UTF-8, as ISO-8859-1 cannot hold it.
    const struct {
        const char* name;
        const char* locale;
        std::string text;
        const char* charset;
        std::string bytes;
    } cases[] = {
        {"ASCII", "de_DE.UTF-8", "Hallo", "ISO-8859-1", "Hallo"},
        {"German in Latin-1", "de_DE.UTF-8", "Grüße", "ISO-8859-1",
         "Gr\xFC\xDF"
         "e"},
        {"C1 control in Latin-1", "C", "a\u0081", "ISO-8859-1", "a\x81"},
        {"euro sign", "de_DE.UTF-8", "100 €", "UTF-8", "100 \u20AC"},
        {"Polish", "de_DE.UTF-8", "Łódź", "UTF-8", "Łódź"},
        {"Japanese outside its locale", "de_DE.UTF-8", "日本", "UTF-8", "日本"},
        {"Japanese", "ja_JP.UTF-8", "日本", "ISO-2022-JP", "\x1B$BF|K\\\x1B(B"},
        {"half-width katakana become full-width", "ja_JP.UTF-8", "ｶﾞ", "ISO-2022-JP", "\x1B$B%,\x1B(B"},
        {"Cyrillic is in JIS X 0208", "ja_JP.UTF-8", "Ж", "ISO-2022-JP", "\x1B$B'(\x1B(B"},
        {"NEC circled digit is not", "ja_JP.UTF-8", "①", "UTF-8", "①"},
        {"IBM kanji is not", "ja_JP.UTF-8", "\u7E8A", "UTF-8", "\u7E8A"},
        {"umlaut under Japanese", "ja_JP.UTF-8", "ä", "ISO-8859-1", "\xE4"},
        {"ASCII under Japanese", "ja_JP.UTF-8", "abc", "ISO-2022-JP", "abc"},
        {"simplified Chinese", "zh_CN.UTF-8", "中文", "GB2312", "\xD6\xD0\xCE\xC4"},
        {"GBK only character", "zh_CN.UTF-8", "\u4E02", "UTF-8", "\u4E02"},
        {"traditional Chinese", "zh_TW.UTF-8", "中文", "Big5", "\xA4\xA4\xA4\xE5"},
        {"Korean", "ko_KR.UTF-8", "한국", "EUC-KR", "\xC7\xD1\xB1\xB9"},
        {"emoji under Korean", "ko_KR.UTF-8", "한🎉", "UTF-8", "한🎉"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale locale(c.locale);
        const CharsetText wire = ToNarrowestCharset(c.text);
        EXPECT_EQ(wire.Charset, c.charset) << c.name;
        EXPECT_EQ(wire.Bytes, c.bytes) << c.name;
    }
}

// The lines of a body get the charset the whole text would get, and each
// line is converted on its own, so that a stateful charset returns to ASCII
// at the end of every line.
TEST(TextCharsetTest, LinesGetTheCharsetOfTheWholeText)
{
    // Text that is not valid UTF-8 is labelled UTF-8 and its bytes pass unchanged. One character
    // or invalid byte decides for all lines: the euro sign in the last line makes "Grüße" go out
    // as UTF-8 too.
    const struct {
        const char* name;
        const char* locale;
        std::vector<std::string> lines;
        const char* charset;
        std::vector<std::string> bytes;
    } cases[] = {
        {"no lines", "de_DE.UTF-8", {}, "ISO-8859-1", {}},
        {"Latin-1 in one line",
         "de_DE.UTF-8",
         {"Hallo", "Grüße", ""},
         "ISO-8859-1",
         {"Hallo",
          "Gr\xFC\xDF"
          "e",
          ""}},
        {"euro sign in the last line", "de_DE.UTF-8", {"Grüße", "100 €"}, "UTF-8", {"Grüße", "100 €"}},
        {"invalid UTF-8 in one line",
         "de_DE.UTF-8",
         {"Grüße", "Gr\xFC\xDF"
                   "e"},
         "UTF-8",
         {"Grüße", "Gr\xFC\xDF"
                   "e"}},
        {"umlaut cut at a line end", "de_DE.UTF-8", {"a\xC3", "\xBC"}, "UTF-8", {"a\xC3", "\xBC"}},
        {"line break inside a line", "de_DE.UTF-8", {"ä\r\nö"}, "ISO-8859-1", {"\xE4\r\n\xF6"}},
        {"Japanese lines", "ja_JP.UTF-8", {"日本", "abc"}, "ISO-2022-JP", {"\x1B$BF|K\\\x1B(B", "abc"}},
        {"Japanese and an umlaut", "ja_JP.UTF-8", {"日本", "ä"}, "UTF-8", {"日本", "ä"}},
        {"Korean", "ko_KR.UTF-8", {"한", "국"}, "EUC-KR", {"\xC7\xD1", "\xB1\xB9"}},
    };
    for (const auto& c : cases) {
        test::ScopedLocale locale(c.locale);
        // Only the charset matters here; the limit of 998 bears on Fits, which the next test
        // checks.
        const std::string charset = NarrowestCharsetFit(c.lines, 998).Charset;
        EXPECT_EQ(charset, c.charset) << c.name;
        std::vector<std::string> bytes;
        // A line the charset cannot hold shows up as "(not held)" in the comparison instead of
        // ending the test with an exception.
        for (const std::string& line : c.lines)
            bytes.push_back(ConvertToCharset(line, charset).value_or("(not held)"));
        EXPECT_EQ(bytes, c.bytes) << c.name;
        std::string whole;
        // The line break keeps the lines apart. Without it "a\xC3" and "\xBC" would join to a
        // valid "aü", and the whole text would get ISO-8859-1 while the lines get UTF-8.
        for (const std::string& line : c.lines)
            whole.append(line).append("\n");
        EXPECT_EQ(charset, ToNarrowestCharset(whole).Charset) << c.name;
    }
}

// The fit is found without converting where the charset tells the length,
// so it is compared with the lengths of the converted lines, at the limit
// of an SMTP line (998 octets) and one octet on either side, with the last
// character taking two or three bytes in UTF-8 and one or two octets in the
// charset.
TEST(TextCharsetTest, FitOfTheLinesIsThatOfTheConvertedLines)
{
    const auto repeat = [](std::string_view text, size_t count) {
        std::string repeated;
        for (size_t i = 0; i < count; ++i)
            repeated.append(text);
        return repeated;
    };
    // One octet short of the limit, so that the characters appended in each case decide whether
    // the line fits.
    const std::string a997 = repeat("a", 997);
    // Lengths count in the chosen charset, not in UTF-8: 997 "a" and "ü" are 998 octets in
    // ISO-8859-1 and fit, but a "€" in another line forces UTF-8, where the same line has 999
    // bytes. For kanji the escapes count as well: 3 + 496 * 2 + 3 = 998 fits, 497 kanji give 1000.
    // With an umlaut added, 332 kanji take 332 * 3 + 2 = 998 bytes of UTF-8. Where a line contains
    // line breaks, each piece between them is measured by itself.
    const struct {
        const char* name;
        const char* locale;
        std::vector<std::string> lines;
        const char* charset;
        bool fits;
    } cases[] = {
        {"no lines", "de_DE.UTF-8", {}, "ISO-8859-1", true},
        {"ASCII of 998", "de_DE.UTF-8", {a997 + "a"}, "ISO-8859-1", true},
        {"ASCII of 999", "de_DE.UTF-8", {a997 + "aa"}, "ISO-8859-1", false},
        {"umlaut as octet 997", "de_DE.UTF-8", {a997.substr(1) + "ü"}, "ISO-8859-1", true},
        {"umlaut as octet 998", "de_DE.UTF-8", {a997 + "ü"}, "ISO-8859-1", true},
        {"umlaut as octet 999", "de_DE.UTF-8", {a997 + "aü"}, "ISO-8859-1", false},
        {"998 umlauts", "de_DE.UTF-8", {repeat("ü", 998)}, "ISO-8859-1", true},
        {"999 umlauts", "de_DE.UTF-8", {repeat("ü", 999)}, "ISO-8859-1", false},
        {"long pieces of one line",
         "de_DE.UTF-8",
         {a997 + "ü\r\n" + repeat("ö", 998) + "\n" + a997},
         "ISO-8859-1",
         true},
        {"the second piece too long", "de_DE.UTF-8", {"ü\r\n" + a997 + "öö"}, "ISO-8859-1", false},
        {"a later line too long", "de_DE.UTF-8", {"ü", a997 + "aa"}, "ISO-8859-1", false},
        {"euro sign as byte 998", "de_DE.UTF-8", {a997.substr(2) + "€"}, "UTF-8", true},
        {"euro sign as byte 999", "de_DE.UTF-8", {a997.substr(1) + "€"}, "UTF-8", false},
        {"umlaut as octet 998 and a euro sign elsewhere", "de_DE.UTF-8", {a997 + "ü", "€"}, "UTF-8", false},
        {"a euro sign and a later line too long", "de_DE.UTF-8", {"€", a997 + "aa"}, "UTF-8", false},
        {"invalid UTF-8 of 998 bytes", "de_DE.UTF-8", {a997 + "\xFC"}, "UTF-8", true},
        {"umlaut cut at a line break", "de_DE.UTF-8", {"a\xC3\r\n\xBC" + a997}, "UTF-8", true},
        {"overlong umlaut", "de_DE.UTF-8", {"\xC1\xBC"}, "UTF-8", true},
        {"kanji up to octet 998", "ja_JP.UTF-8", {repeat("日", 496)}, "ISO-2022-JP", true},
        {"kanji up to octet 1000", "ja_JP.UTF-8", {repeat("日", 497)}, "ISO-2022-JP", false},
        {"umlaut under Japanese", "ja_JP.UTF-8", {a997 + "ü"}, "ISO-8859-1", true},
        {"kanji and umlaut", "ja_JP.UTF-8", {repeat("日", 332) + "ü"}, "UTF-8", true},
        {"Korean up to octet 998", "ko_KR.UTF-8", {a997.substr(1) + "한"}, "EUC-KR", true},
        {"Korean up to octet 999", "ko_KR.UTF-8", {a997 + "한"}, "EUC-KR", false},
    };
    for (const auto& c : cases) {
        test::ScopedLocale locale(c.locale);
        const CharsetFit fit = NarrowestCharsetFit(c.lines, 998);
        EXPECT_EQ(fit.Charset, c.charset) << c.name;
        EXPECT_EQ(fit.Fits, c.fits) << c.name;

        // The second opinion: every line is really converted and its pieces measured. With no
        // lines the value stays true, as the table expects for that case.
        bool fits = true;
        for (const std::string& line : c.lines) {
            const std::optional<std::string> converted = ConvertToCharset(line, fit.Charset);
            // Has to stop the test, since the next statement dereferences the optional.
            ASSERT_TRUE(converted.has_value()) << c.name;
            ForEachLinePiece(*converted, [&fits](std::string_view piece) { fits = fits && piece.size() <= 998; });
        }
        EXPECT_EQ(fit.Fits, fits) << c.name;
    }
}
