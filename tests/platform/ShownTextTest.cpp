#include "platform/ShownText.h"

#include "platform/Charsets.h"

#include <gtest/gtest.h>

using namespace sendolin::platform;

namespace {

const std::string kEllipsis = "…";

std::string Repeat(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(ShownTextTest, ControlsAndInvalidBytesAreShownAsEscapes)
{
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"window title", "\x1B]0;PWNED\x07", "\\x1B]0;PWNED\\x07"},
        {"clear screen", "550 \x1B[2Jgone", "550 \\x1B[2Jgone"},
        {"line ends and tab", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
        {"DEL and NUL", std::string("x\x7F\0y", 4), "x\\x7F\\x00y"},
        {"C1 CSI in UTF-8",
         "\xC2\x9B"
         "2J",
         "\\x9B2J"},
        {"bytes that are no UTF-8", "\xFF\xC3(\xE4", "\\xFF\\xC3(\\xE4"},
        {"right-to-left override",
         "abc\xE2\x80\xAE"
         "fdp.exe",
         "abc\\u202Efdp.exe"},
        {"umlauts, sharp s, quotes and euro stay", "Grüße „Jörg“ – 5 €", "Grüße „Jörg“ – 5 €"},
        {"a backslash stays", "C:\\Post", "C:\\Post"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownText(c.text), c.shown) << c.name;
        EXPECT_TRUE(IsValidUtf8(ShownText(c.text))) << c.name;
    }
}

TEST(ShownTextTest, LongLinesAreCutAtAReadableLengthNeverInsideACharacterOrEscape)
{
    const struct {
        const char* name;
        std::string text;
        std::string shownStart; // what stands before the ellipsis
    } cases[] = {
        {"a 60 KB reply line", "550 " + std::string(60 * 1024, 'x'), "550 " + std::string(kShownLineLength - 4, 'x')},
        // 150 two-byte characters end exactly at the limit; one byte in
        // front moves the cut before the last whole one.
        {"umlauts", Repeat("ä", 400), Repeat("ä", 150)},
        {"umlauts after one byte", "-" + Repeat("ä", 400), "-" + Repeat("ä", 149)},
        {"escapes", "ab" + std::string(400, '\x1B'), "ab" + Repeat("\\x1B", 74)},
    };
    for (const auto& c : cases) {
        const std::string shown = ShownText(c.text);
        EXPECT_EQ(shown, c.shownStart + kEllipsis) << c.name;
        EXPECT_LE(shown.size(), kShownLineLength + kEllipsis.size()) << c.name;
        EXPECT_TRUE(IsValidUtf8(shown)) << c.name;
    }
    EXPECT_EQ(ShownText(std::string(kShownLineLength, 'x')), std::string(kShownLineLength, 'x')) << "fits whole";
    EXPECT_EQ(ShownText("abcdef", 3), "abc" + kEllipsis);
}

TEST(ShownTextTest, PrintableTextKeepsLinesWholeAndTheirEnds)
{
    const std::string address = "https://login.example.com/authorize?" + std::string(2000, 'q');
    EXPECT_EQ(PrintableText("Adresse:\n" + address + "\n\x1B[2J"), "Adresse:\n" + address + "\n\\x1B[2J");
    EXPECT_EQ(PrintableText("Server: 550 \x1B]0;PWNED\x07\r\nHinweis"), "Server: 550 \\x1B]0;PWNED\\x07\nHinweis");
    EXPECT_EQ(PrintableText("Fortschritt 10 %\rFortschritt 99 %"), "Fortschritt 10 %\\x0DFortschritt 99 %");
}
