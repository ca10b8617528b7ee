/*
 * Tests three helpers for protocol and body text: cutting a token off the front of a string,
 * finding a substring by a position counted from one, and walking through the pieces between line
 * breaks.
 */
#include "mail/TextUtil.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sendolin;

TEST(TextUtilTest, CutTokenTakesTheTextBeforeTheDelimiter)
{
    const struct {
        const char* text;
        const char* delimiter;
        const char* token;
        const char* rest;
    } cases[] = {
        {"LOGIN PLAIN", " ", "LOGIN", "PLAIN"},
        {"LOGIN", " ", "LOGIN", ""},  // no delimiter: all of it
        {" LOGIN", " ", "", "LOGIN"}, // delimiter at the start
        {"", " ", "", ""},
        {"a\r\nb\r\nc", "\r\n", "a", "b\r\nc"}, // several characters removed whole
        {"a  b", " ", "a", " b"},
    };
    for (const auto& c : cases) {
        // A copy that CutToken can shorten: it returns the token and leaves in the string what
        // follows the delimiter.
        std::string text = c.text;
        EXPECT_EQ(CutToken(text, c.delimiter), c.token) << '"' << c.text << '"';
        EXPECT_EQ(text, c.rest) << '"' << c.text << '"';
    }
}

TEST(TextUtilTest, FindSubstringCountsFromOneAndGivesZeroWhenAbsent)
{
    EXPECT_EQ(FindSubstring("AUTH", "250-AUTH LOGIN"), 5u);
    EXPECT_EQ(FindSubstring("<", "a <b>"), 3u);
    EXPECT_EQ(FindSubstring("x", "abc"), 0u);
    // An empty search text counts as absent, unlike with std::string::find, which reports a match
    // at the start.
    EXPECT_EQ(FindSubstring("", "abc"), 0u);
    EXPECT_EQ(FindSubstring("abcd", "abc"), 0u);
}

TEST(TextUtilTest, LinePiecesLieBetweenEveryKindOfLineBreak)
{
    // CR LF is one break, but LF CR is two, so "\n\r" gives three empty pieces. There is one piece
    // more than there are breaks; even the empty text gives one.
    const struct {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},
        {"eins", {"eins"}},
        {"eins\r\nzwei", {"eins", "zwei"}},
        {"eins\nzwei\rdrei", {"eins", "zwei", "drei"}},
        {"eins\r\n", {"eins", ""}},
        {"\r", {"", ""}},
        {"\n\r", {"", "", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\nb\r\rc", {"a", "", "b", "", "c"}},
        {"a\rb\nc\rd\ne", {"a", "b", "c", "d", "e"}},
        {std::string(5000, 'x') + "\n" + std::string(3, 'y'), {std::string(5000, 'x'), "yyy"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pieces;
        ForEachLinePiece(c.text, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}
