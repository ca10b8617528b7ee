#include "platform/Charsets.h"

#include "support/Wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace sendolin::platform;

namespace {

// German with long lines: an umlaut every dozen bytes or so, and a run of
// nothing else.
const std::string kGerman =
    "Gr\u00FC\u00DFe aus der \u00C4nderungsabteilung, die \u00FCber gro\u00DFe Zahlen schreibt; "
    "\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF \u00D8re";

} // namespace

TEST(CharsetsTest, ValidUtf8IsTheShortestFormOfAScalarValue)
{
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ASCII", "Hallo", true},
        {"two bytes", "Gr\u00FC\u00DFe", true},
        {"three bytes", "\u20AC \u65E5\u672C", true},
        {"four bytes", "\U0001F389", true},
        {"code page 1252 umlaut",
         "Gr\xFC\xDF"
         "e",
         false},
        {"lone continuation byte", "a\x80", false},
        {"cut sequence at the end", "\xE2\x82", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"byte-order mark", "\xEF\xBB\xBFx", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
}

TEST(CharsetsTest, CharacterLengthCoversWholeSequencesOnly)
{
    const std::string text = "a\u00E4\u20AC\U0001F389\xE2\x82z";
    std::vector<size_t> lengths;
    for (size_t pos = 0; pos < text.size(); pos += Utf8CharacterLength(text, pos))
        lengths.push_back(Utf8CharacterLength(text, pos));
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 2, 3, 4, 1, 1, 1}));
    EXPECT_EQ(DecodeUtf8(text), U"a\u00E4\u20AC\U0001F389\uFFFD\uFFFDz");
}

TEST(CharsetsTest, ConvertsFromUtf8OnlyWithoutLoss)
{
    const struct {
        const char* name;
        std::string text;
        const char* charset;
        std::optional<std::string> converted;
    } cases[] = {
        {"umlauts to Latin-1", "Gr\u00FC\u00DFe", "ISO-8859-1",
         "Gr\xFC\xDF"
         "e"},
        {"euro sign has no Latin-1 byte", "100 \u20AC", "ISO-8859-1", std::nullopt},
        {"typographic quote", "\u201E5\u201C", "ISO-8859-1", std::nullopt},
        {"Cyrillic in KOI8-R", "\u041E\u0442", "KOI8-R", "\xEF\xD4"},
        {"Chinese in GB2312", "\u4E2D\u6587", "GB2312", "\xD6\xD0\xCE\xC4"},
        {"emoji in GB2312", "\U0001F389", "GB2312", std::nullopt},
        {"invalid UTF-8", "\xFC", "ISO-8859-1", std::nullopt},
        {"unknown charset", "a", "NO-SUCH-CHARSET", std::nullopt},
        {"empty text", "", "ISO-8859-1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFromUtf8(c.text, c.charset), c.converted) << c.name;
}

TEST(CharsetsTest, JapaneseToIso2022JpEndsInAscii)
{
    if (sendolin::test::RunsUnderWine())
        GTEST_SKIP() << "wine lacks code page 50220 (ISO-2022-JP)";
    EXPECT_EQ(ConvertFromUtf8("\u65E5\u672C", "ISO-2022-JP"), "\x1B$BF|K\\\x1B(B");
}

TEST(CharsetsTest, Cp1252ReadsEveryByteAndRoundTripsItsOwnCharacters)
{
    EXPECT_EQ(Cp1252ToUtf8("Rechnung \x84"
                           "5\x93 \x96 100 \x80"),
              "Rechnung \u201E5\u201C \u2013 100 \u20AC");
    EXPECT_EQ(Cp1252ToUtf8("J\xF6rg Wei\xDF"), "J\u00F6rg Wei\u00DF");
    EXPECT_EQ(Cp1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(DecodeUtf8(utf8).size(), 256u);
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
    EXPECT_EQ(Utf8ToCp1252("Łódź"), std::nullopt);
    EXPECT_EQ(Utf8ToCp1252("\xFC"), std::nullopt) << "not UTF-8";
}

// The direct Latin-1 conversion, and its length, against iconv's, reached
// through an alias that the direct path does not take. The cases put the
// first non-ASCII byte at every place within and across the eight-byte words
// and 32-byte blocks that are checked at once, in short texts and in texts
// long enough for the blocks, and cover the edges of Latin-1 and of valid
// UTF-8.
TEST(CharsetsTest, DirectLatin1ConversionGivesIconvsBytes)
{
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"last ASCII", "\x7F"},
        {"first above ASCII", "\u0080"},
        {"last of Latin-1", "\u00FF"},
        {"first above Latin-1", "\u0100"},
        {"euro sign", "\u20AC"},
        {"emoji", "\U0001F389"},
        {"lead byte at the end", "abc\xC3"},
        {"lead byte before ASCII", "\xC3"
                                   "a"},
        {"two lead bytes", "\xC3\xC3\xBC"},
        {"lone continuation byte", "a\xBC"},
        {"overlong A", "\xC1\x81"},
        {"overlong NUL", "\xC0\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"code page 1252 umlaut", "Gr\xFC\xDF"
                                  "e"},
        {"NUL inside", std::string("a\0\u00E4", 4)},
    };
    for (size_t ascii = 0; ascii <= 17; ++ascii) {
        const std::string prefix(ascii, 'x');
        cases.emplace_back(std::to_string(ascii) + " ASCII, umlaut", prefix + "\u00FC" + prefix);
        cases.emplace_back(std::to_string(ascii) + " ASCII, euro sign", prefix + "\u20AC");
        cases.emplace_back(std::to_string(ascii) + " ASCII, cut umlaut", prefix + "\xC3");
    }
    const std::pair<std::string, std::string> pieces[] = {
        {"umlaut", "\u00FC"},
        {"euro sign", "\u20AC"},
        {"lone continuation byte", "\xBC"},
        {"lead before a lead", "\xC3\xC3\xBC"},
        {"lead before ASCII", "\xC3"
                              "a"},
    };
    for (size_t ascii = 0; ascii <= 70; ++ascii) {
        for (const auto& [pieceName, piece] : pieces)
            cases.emplace_back(std::to_string(ascii) + " ASCII, " + pieceName + ", 70 ASCII",
                               std::string(ascii, 'x') + piece + std::string(70, 'y'));
    }
    // A sequence whole or cut at the end, after the blocks.
    for (size_t ascii = 18; ascii <= 100; ++ascii) {
        cases.emplace_back(std::to_string(ascii) + " ASCII, umlaut at the end", std::string(ascii, 'x') + "\u00E4");
        cases.emplace_back(std::to_string(ascii) + " ASCII, cut umlaut at the end", std::string(ascii, 'x') + "\xC3");
    }
    // Runs of umlauts, on one shift with a sequence begun in the last byte of
    // every block, and umlauts among words and long ASCII runs.
    std::string umlauts;
    for (int i = 0; i < 100; ++i)
        umlauts += "\u00E4\u00D6";
    for (size_t shift = 0; shift <= 3; ++shift) {
        const std::string prefix(shift, 'x');
        cases.emplace_back(std::to_string(shift) + " ASCII, umlauts", prefix + umlauts);
        cases.emplace_back(std::to_string(shift) + " ASCII, umlauts, euro sign", prefix + umlauts + "\u20AC");
        cases.emplace_back(std::to_string(shift) + " ASCII, umlauts, cut umlaut", prefix + umlauts + "\xC3");
    }
    for (size_t shift = 0; shift <= 33; ++shift) {
        const std::string prefix(shift, 'x');
        cases.emplace_back(std::to_string(shift) + " ASCII, German",
                           prefix + kGerman + kGerman + std::string(100, 'z') + kGerman);
    }
    std::string everyCharacter;
    for (char32_t ch = 0; ch <= 0xFF; ++ch)
        AppendUtf8(everyCharacter, ch);
    cases.emplace_back("every Latin-1 character", everyCharacter);

    for (const auto& [name, text] : cases) {
        const std::optional<std::string> iconv = ConvertFromUtf8(text, "LATIN1");
        EXPECT_EQ(Utf8ToLatin1(text), iconv) << name;
        EXPECT_EQ(ConvertFromUtf8(text, "ISO-8859-1"), iconv) << name;
        EXPECT_EQ(Latin1Length(text), iconv ? std::optional(iconv->size()) : std::nullopt) << name;
    }
    EXPECT_EQ(Utf8ToLatin1(everyCharacter)->size(), 256u);
}

// The word- and block-at-a-time checks of ASCII runs and of umlauts against
// the decoder that looks at every character: an invalid sequence is found
// wherever it stands, among ASCII or among umlauts.
TEST(CharsetsTest, ValidityDoesNotDependOnWhereTheAsciiRunsEnd)
{
    const std::string sequences[] = {"\u00FC", "\u07FF", "\xDF",     "\xDF\xC0", "\u20AC",       "\U0001F389",
                                     "\x80",   "\xC3",   "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                     "\xFF"};
    const auto decodesWhole = [](const std::string& text) {
        return DecodeUtf8(text).find(U'\uFFFD') == std::u32string::npos;
    };
    for (size_t ascii = 0; ascii <= 40; ++ascii) {
        for (const std::string& sequence : sequences) {
            for (const std::string& text :
                 {std::string(ascii, 'a') + sequence, std::string(ascii, 'a') + sequence + std::string(ascii, 'b'),
                  sequence + std::string(ascii, 'a') + sequence}) {
                EXPECT_EQ(IsValidUtf8(text), decodesWhole(text)) << ascii << " ASCII bytes around " << sequence;
                const auto firstHigh = std::find_if(text.begin(), text.end(),
                                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
                EXPECT_EQ(AsciiPrefixLength(text), static_cast<size_t>(firstHigh - text.begin()));
            }
        }
    }
    // Each sequence at every place of a text with an umlaut every few bytes,
    // inside its umlauts as well, and that text cut at every place.
    for (size_t at = 0; at <= kGerman.size(); ++at) {
        for (const std::string& sequence : sequences) {
            const std::string text = kGerman.substr(0, at) + sequence + kGerman.substr(at);
            EXPECT_EQ(IsValidUtf8(text), decodesWhole(text)) << sequence << " at " << at;
        }
        const std::string cut = kGerman.substr(0, at);
        EXPECT_EQ(IsValidUtf8(cut), decodesWhole(cut)) << "cut at " << at;
    }
}
