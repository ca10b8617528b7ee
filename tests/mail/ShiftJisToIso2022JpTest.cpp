/*
 * Tests the conversion from Shift_JIS to ISO-2022-JP. Small tables fix the escapes, the widening
 * of half-width katakana and the bytes that are dropped; the last test compares the converter with
 * a table that Python's codecs print. Expected values are raw JIS codes that Jis wraps in escapes,
 * and FromHex turns Python's hex digits back into bytes.
 */
#include "mail/ShiftJisToIso2022Jp.h"

#include "support/Python.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sendolin;

namespace {

// ESC $ B switches to JIS X 0208 and ESC ( B back to ASCII. Adjacent two-byte characters share one
// pair of escapes, so a whole run goes into a single call.
std::string Jis(std::string_view codes)
{
    return "\x1B$B" + std::string(codes) + "\x1B(B";
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

} // namespace

TEST(ShiftJisToIso2022JpTest, SwitchesBetweenAsciiAndJisX0208)
{
    // 93 FA becomes 46 7C ("F|"): the row is (0x93 - 0x81) * 2 + 0x21 = 0x45, plus 1 as the trail
    // byte is at least 0x9F, and 0xFA - 0x7E = 0x7C. Literals are split before "b" because it
    // would otherwise count as a digit of the hex escape.
    const struct {
        const char* name;
        std::string sjis;
        std::string jis;
    } cases[] = {
        {"ASCII alone needs no escape", "Hallo 123", "Hallo 123"},
        {"Nihon", "\x93\xFA\x96\x7B", Jis("F|K\\")},
        {"mixed",
         "a\x93\xFA"
         "b\x96\x7B",
         "a" + Jis("F|") + "b" + Jis("K\\")},
        {"the ideographic space", "\x81\x40", Jis("!!")},
        {"a lead byte of the upper range", "\xE0\x40", Jis("_!")},
        {"the last JIS row", "\xEA\xA4", Jis("t&")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftJisToIso2022Jp(c.sjis), c.jis) << c.name;
}

TEST(ShiftJisToIso2022JpTest, MakesHalfWidthKatakanaFullWidth)
{
    // DE is the voiced and DF the semi-voiced mark. A mark merges with the katakana before it if a
    // combined character exists; otherwise it comes out as a full-width mark of its own, "!+" or
    // "!,".
    const struct {
        const char* name;
        std::string sjis;
        std::string jis;
    } cases[] = {
        {"ka", "\xB6", Jis("%+")},
        {"ka with the voiced mark is ga", "\xB6\xDE", Jis("%,")},
        {"u with the voiced mark is vu", "\xB3\xDE", Jis("%t")},
        {"ha with the semi-voiced mark is pa", "\xCA\xDF", Jis("%Q")},
        {"a has no voiced form: the mark stands alone", "\xB1\xDE", Jis("%\"!+")},
        {"ka has no semi-voiced form", "\xB6\xDF", Jis("%+!,")},
        {"marks alone", "\xDE\xDF", Jis("!+!,")},
        {"full-width and half-width in one run", "\x83\x4A\xB6", Jis("%+%+")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftJisToIso2022Jp(c.sjis), c.jis) << c.name;
}

TEST(ShiftJisToIso2022JpTest, DropsBytesWithoutCounterpart)
{
    // The byte after a dropped lead byte goes with it, even when it is an invalid trail byte: the
    // blank in 93 20 does not reach the output.
    const struct {
        const char* name;
        std::string sjis;
        std::string jis;
    } cases[] = {
        {"0x80, 0xA0 and 0xFD-0xFF alone",
         "a\x80"
         "b\xA0"
         "c\xFD\xFE\xFF"
         "d",
         "abcd"},
        {"a user-defined character with its trail byte",
         "a\xF0\x40"
         "b\xFC\xFC"
         "c",
         "abc"},
        {"a lead byte at the end", "a\x93", "a"},
        {"a lead byte with an invalid trail byte",
         "a\x93\x20"
         "b\x93\x7F"
         "c",
         "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftJisToIso2022Jp(c.sjis), c.jis) << c.name;
}

TEST(ShiftJisToIso2022JpTest, AgreesWithPythonsCodecsOnEveryCharacter)
{
    // Python lists every character of JIS X 0208 in Shift_JIS with its code,
    // and every half-width katakana (with a sound mark where the two make one
    // full-width character) with the code of its full-width form.
    const std::string table = test::RunPython(R"(
import unicodedata
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xF0)):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
        try:
            code = bytes([lead, trail]).decode('shift_jis').encode('iso2022_jp')
        except UnicodeError:
            continue
        print(bytes([lead, trail]).hex(), code[3:5].hex())
for base in range(0xA1, 0xE0):
    for mark in (b'', b'\xde', b'\xdf'):
        text = unicodedata.normalize('NFKC', (bytes([base]) + mark).decode('cp932'))
        if len(text) != 1:
            continue
        try:
            code = text.encode('iso2022_jp')
        except UnicodeError:
            continue
        print((bytes([base]) + mark).hex(), code[3:5].hex())
)");
    std::istringstream lines(table);
    std::string sjisHex, jisHex;
    int checked = 0;
    while (lines >> sjisHex >> jisHex) {
        EXPECT_EQ(ShiftJisToIso2022Jp(FromHex(sjisHex)), Jis(FromHex(jisHex))) << sjisHex;
        ++checked;
    }
    // 6879 characters of JIS X 0208, 61 half-width katakana and 26 pairs with a sound mark.
    EXPECT_GT(checked, 6879 + 61) << "the reference table is incomplete";
}
