/*
 * Checks how header texts, display names and address lists are turned into RFC 2047 encoded words.
 * Literal results pin down which words are encoded, in which charset, in Q or B, and where a long
 * run is cut. Other tests hand the result to Python, which decodes single encoded words and whole
 * fields. The locale takes part in the choice of charset, so tests that depend on it hold a scoped
 * locale while they encode. Encoded words of one run are joined by CR LF TAB, and the splitting
 * helper relies on that.
 */
#include "mail/HeaderEncoding.h"

#include "mail/HeaderFields.h"
#include "support/Python.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace sendolin;

namespace {

std::string Repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Cuts at each CR LF TAB and steps over its three characters. The last piece runs to the end of
// the text, and an empty text gives no pieces. Plain words and blanks stay inside a piece, so a
// piece is a single encoded word only where the whole text is one run.
std::vector<std::string> EncodedWords(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n\t", start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 3;
    }
    return words;
}

// Python's email package reads the field back from the header lines as the
// header list folds them; every encoded word must also be at most 75
// characters long and decode strictly on its own. Field is "Subject" or "To"
// (then the display name of its first address is read).
std::string ReadBackWithPython(std::string_view field, const std::string& value)
{
    HeaderFields header;
    header.WriteValue(field, value);
    std::string message;
    for (const std::string& line : header.Lines())
        message += line + "\r\n";
    // The encoded words are checked in the raw bytes before the message is parsed. The email
    // package is lenient and notes defects instead of raising them, so it could hide a word that
    // is too long or cut inside a character.
    return test::RunPython(R"(
import base64, binascii, email, email.policy, re, sys
raw = sys.stdin.buffer.read()
for charset, letter, text in re.findall(rb'=\?([^?]+)\?([QB])\?([^?]*)\?=', raw):
    word = b'=?%s?%s?%s?=' % (charset, letter, text)
    assert len(word) <= 75, word
    data = base64.b64decode(text, validate=True) if letter == b'B' else binascii.a2b_qp(text, header=True)
    data.decode(charset.decode(), 'strict')
message = email.message_from_bytes(raw, policy=email.policy.default)
if 'Subject' in message:
    # Python keeps the folding blank when the first line holds only the
    # field name; readers drop it.
    out = message['Subject'].lstrip(' ')
else:
    out = message['To'].addresses[0].display_name
sys.stdout.buffer.write(out.encode('utf-8'))
)",
                           message + "\r\n");
}

} // namespace

// Only words that need it are encoded, and neighbours that both need it share one run. In "Schöne
// Grüße!" the blank between them therefore goes out as _, while in "Hallo  Grüße Welt" the blanks
// next to plain words stay as they are.
TEST(HeaderEncodingTest, Latin1TextIsQEncodedWordByWord)
{
    const struct {
        const char* name;
        std::string text;
        // ASCII characters that force a word into encoding. With "(),", the word "(Chef)" is
        // encoded although it has no umlaut, and the comma after Müller becomes =2C.
        const char* specials;
        std::string encoded;
    } cases[] = {
        {"ASCII unchanged", "Re: (Info) a=b? x_y", "", "Re: (Info) a=b? x_y"},
        {"plain words keep their blanks", "Hallo  Grüße Welt", "", "Hallo  =?ISO-8859-1?Q?Gr=FC=DFe?= Welt"},
        {"neighbours form one run", "Schöne Grüße!", "", "=?ISO-8859-1?Q?Sch=F6ne_Gr=FC=DFe!?="},
        {"=, ? and _ quoted inside a run", "a=b? ä=?_ x_y", "", "a=b? =?ISO-8859-1?Q?=E4=3D=3F=5F?= x_y"},
        {"leading and trailing blanks", "  ä  ", "", "  =?ISO-8859-1?Q?=E4?=  "},
        {"a TAB inside a run", "ä\tö", "", "=?ISO-8859-1?Q?=E4=09=F6?="},
        {"control characters become blanks",
         "a\x01"
         "b\r\nc \x7F\u0085\x1B\tä",
         "", "a b  c    \t=?ISO-8859-1?Q?=E4?="},
        {"a word of 75 characters stays plain", "Re: " + Repeat("x", 75), "", "Re: " + Repeat("x", 75)},
        {"a longer word is too long to fold", "Re: " + Repeat("x", 76), "",
         "Re: =?ISO-8859-1?Q?" + Repeat("x", 58) + "?=\r\n\t=?ISO-8859-1?Q?" + Repeat("x", 18) + "?="},
        {"specials need encoding", "Müller, Hans (Chef)", "(),",
         "=?ISO-8859-1?Q?M=FCller=2C?= Hans =?ISO-8859-1?Q?=28Chef=29?="},
        {"empty text", "", "", ""},
        {"the form of an encoded word", "=?UTF-8?B?SGFjaw==?= echt", "",
         "=?ISO-8859-1?Q?=3D=3FUTF-8=3FB=3FSGFjaw=3D=3D=3F=3D?= echt"},
        {"the form inside a word", "x=?a?Q?b?=y", "", "=?ISO-8859-1?Q?x=3D=3Fa=3FQ=3Fb=3F=3Dy?="},
        {"=? without ?= stays", "a=?b c?d", "", "a=?b c?d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeHeaderText(c.text, c.specials), c.encoded) << c.name;
}

TEST(HeaderEncodingTest, SplitsALongRunIntoEncodedWordsOfAtMost75Characters)
{
    // 17 = "=?ISO-8859-1?Q?" and "?=": nineteen "=E4" fit (74), the twentieth not.
    EXPECT_EQ(EncodeHeaderText(Repeat("ä", 30), ""),
              "=?ISO-8859-1?Q?" + Repeat("=E4", 19) + "?=\r\n\t=?ISO-8859-1?Q?" + Repeat("=E4", 11) + "?=");
    // Exactly 75 characters, then the next byte starts a new word.
    const std::string encoded = EncodeHeaderText("ä" + Repeat("a", 57), "");
    // The frame takes 17 characters, =E4 takes 3, and 55 letters fill the word to 75. The last two
    // of the 57 letters start the next one.
    EXPECT_EQ(encoded, "=?ISO-8859-1?Q?=E4" + Repeat("a", 55) + "?=\r\n\t=?ISO-8859-1?Q?aa?=");
    EXPECT_EQ(EncodedWords(encoded).front().size(), 75u);
}

TEST(HeaderEncodingTest, Utf8WordsHoldWholeCharacters)
{
    // "=?UTF-8?Q?" and "?=" leave 63 characters. After sixty letters "=C5"
    // would still fit, but "Ł" is "=C5=81" and goes whole into the next word.
    EXPECT_EQ(EncodeHeaderText(Repeat("a", 60) + "Łb", ""),
              "=?UTF-8?Q?" + Repeat("a", 60) + "?=\r\n\t=?UTF-8?Q?=C5=81b?=");
    // In B, 45 bytes fit: "x" and fourteen three-byte characters (43); a
    // fifteenth would be cut after its second byte.
    const std::string b = EncodeHeaderText("x" + Repeat("日", 20), "");
    // The frame takes 12 characters here and leaves 63, of which Base64 can use 60, as it comes in
    // groups of four. Those hold 45 bytes. Fourteen of the twenty characters go into the first
    // word and six into the second.
    EXPECT_EQ(b, "=?UTF-8?B?eOaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpeaXpQ==?=\r\n\t"
                 "=?UTF-8?B?5pel5pel5pel5pel5pel5pel?=");
}

TEST(HeaderEncodingTest, Utf8TakesTheShorterOfQAndB)
{
    // Gruß alone would be shorter in B, with 8 characters against 9. Over both encoded words Q and
    // B come to 20 each, and the result is Q.
    EXPECT_EQ(EncodeHeaderText("Gruß an Łukasz", ""), "=?UTF-8?Q?Gru=C3=9F?= an =?UTF-8?Q?=C5=81ukasz?=")
        << "one charset for the whole text";
    // Q needs 11 characters for Łukasz; its 7 bytes take 12 in Base64.
    EXPECT_EQ(EncodeHeaderText("an Łukasz", ""), "an =?UTF-8?Q?=C5=81ukasz?=");
    // The euro sign has three bytes: nine characters in Q but four in B.
    EXPECT_EQ(EncodeHeaderText("Rechnung 100 €", ""), "Rechnung 100 =?UTF-8?B?4oKs?=");
    EXPECT_EQ(EncodeHeaderText("Отчёт", ""), "=?UTF-8?B?0J7RgtGH0ZHRgg==?=");
}

TEST(HeaderEncodingTest, TheLocalesCharsetHoldsWholeCharactersInB)
{
    // The text comes in as UTF-8 and is converted to the charset of the locale, so the locale must
    // be set before the first call and last for all of them.
    test::ScopedLocale chinese("zh_CN");
    // 22 characters of two bytes fill 44 of the 45 bytes of a word; the
    // 23rd starts the next word instead of being split.
    EXPECT_EQ(EncodeHeaderText(Repeat("中", 22) + "文", ""),
              "=?GB2312?B?" + Repeat("1tDW0NbQ", 7) + "1tA=?=\r\n\t=?GB2312?B?zsQ=?=");
    EXPECT_EQ(EncodeHeaderText("ab 中 cd", ""), "ab =?GB2312?B?1tA=?= cd");
    // GB2312 has no emoji: the text goes out in UTF-8.
    EXPECT_EQ(EncodeHeaderText("中🎉", ""), "=?UTF-8?B?5Lit8J+OiQ==?=");
}

TEST(HeaderEncodingTest, EveryIso2022JpWordDecodesOnItsOwn)
{
    // RFC 2047 section 5: each encoded word holds whole characters; in
    // ISO-2022-JP each also begins and ends in ASCII. Half-width katakana go
    // out as their full-width forms, as Japanese mail has them.
    test::ScopedLocale japanese("ja_JP.UTF-8");
    // The text has no blank, so it is one run that has to be cut between characters. The letter a
    // in the middle makes the encoder leave the two-byte set and enter it again.
    const std::string encoded = EncodeHeaderText(Repeat("日本", 12) + "a" + Repeat("日本", 12) + "ｶﾞ", "");
    std::string words;
    // Each word is decoded by a call of its own, which starts in ASCII. A word that relied on the
    // state left by the one before would not read back correctly.
    for (const std::string& word : EncodedWords(encoded)) {
        EXPECT_LE(word.size(), 75u);
        words += word + "\n";
    }
    EXPECT_EQ(test::RunPython(R"(
import base64, sys
for word in sys.stdin.read().split():
    prefix, suffix = '=?ISO-2022-JP?B?', '?='
    assert word.startswith(prefix) and word.endswith(suffix), word
    text = base64.b64decode(word[len(prefix):-len(suffix)]).decode('iso2022_jp')
    sys.stdout.buffer.write(text.encode('utf-8'))
)",
                              words),
              Repeat("日本", 12) + "a" + Repeat("日本", 12) + "ガ");
    // At least three words, so that one of them neither begins nor ends the text and must switch
    // into the two-byte set and back by itself.
    EXPECT_GT(EncodedWords(encoded).size(), 2u);
}

struct ScriptCase {
    const char* name;
    const char* locale;
    std::string text;
    const char* charset; // of the encoded words
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderEncodingScriptTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(HeaderEncodingScriptTest, ReadsBackExactlyInTheNarrowestCharset)
{
    const ScriptCase& c = GetParam();
    // Must exist before the text is encoded, or the charset would be that of the locale the test
    // run was started with.
    test::ScopedLocale locale(c.locale);
    const std::string subject = EncodeHeaderText(c.text, "");
    // One encoded word in the expected charset is enough here; the exact text is left to the
    // reading back.
    EXPECT_NE(subject.find(std::string("=?") + c.charset + "?"), std::string::npos) << subject;
    EXPECT_EQ(ReadBackWithPython("Subject", subject), c.text);
}

// The charsets follow three steps. Text that fits ISO-8859-1 gets it, under a Japanese locale too;
// other text takes the charset of the locale if that has all its characters, as with Russian in
// ISO-2022-JP; the rest goes out in UTF-8. The euro sign and the German quotation marks are not in
// ISO-8859-1, which sends that case to UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Scripts, HeaderEncodingScriptTest,
    testing::Values(
        ScriptCase{"German", "de_DE.UTF-8", "Grüße von Jörg Weiß, Prüfbericht Ärger", "ISO-8859-1"},
        ScriptCase{"EuroAndQuotes", "de_DE.UTF-8", "Rechnung „5“ – 100 € — „Angebot“ ‚x‘", "UTF-8"},
        ScriptCase{"Polish", "de_DE.UTF-8", "Zażółć gęślą jaźń, Łódź", "UTF-8"},
        ScriptCase{"Czech", "de_DE.UTF-8", "Příliš žluťoučký kůň úpěl ďábelské ódy", "UTF-8"},
        ScriptCase{"Russian", "de_DE.UTF-8", "Отчёт за квартал: «итоги»", "UTF-8"},
        ScriptCase{"Greek", "de_DE.UTF-8", "Καλημέρα κόσμε, ΑΒΓΔ", "UTF-8"},
        ScriptCase{"Japanese", "de_DE.UTF-8", "日本語の件名です。よろしくお願いします", "UTF-8"},
        ScriptCase{"Chinese", "de_DE.UTF-8", "中文主题：季度报告", "UTF-8"},
        ScriptCase{"Emoji", "de_DE.UTF-8", "Party 🎉🎂 heute 👍🏽", "UTF-8"},
        ScriptCase{"AllMixedAndLong", "de_DE.UTF-8",
                   "Grüße „Отчёт“ Łódź Příliš Καλημέρα 日本語 中文 🎉 — eine recht lange Zeile, die gefaltet wird",
                   "UTF-8"},
        ScriptCase{"JapaneseUnderJapaneseLocale", "ja_JP.UTF-8", "日本語の件名です。よろしくお願いします",
                   "ISO-2022-JP"},
        ScriptCase{"RussianUnderJapaneseLocale", "ja_JP.UTF-8", "Отчёт", "ISO-2022-JP"},
        ScriptCase{"GermanUnderJapaneseLocale", "ja_JP.UTF-8", "Grüße", "ISO-8859-1"},
        ScriptCase{"EmojiUnderJapaneseLocale", "ja_JP.UTF-8", "日本 🎉", "UTF-8"},
        ScriptCase{"ChineseUnderChineseLocale", "zh_CN.UTF-8", "中文主题：季度报告", "GB2312"},
        ScriptCase{"ChineseUnderTaiwaneseLocale", "zh_TW.UTF-8", "中文主題", "Big5"},
        ScriptCase{"KoreanUnderKoreanLocale", "ko_KR.UTF-8", "한국어 제목", "EUC-KR"}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(HeaderEncodingTest, DisplayNamesReadBackExactly)
{
    // Names that fit into one encoded word. Python's address parser keeps
    // the blank between two encoded words of a display name, which RFC 2047
    // section 6.2 says a reader drops; longer names are right for readers
    // that follow it.
    const std::vector<std::string> names = {
        "Jörg Weiß",      "„Chef“ – 100 €", "Łódź, Zażółć", "Příliš žluťoučký", "Отчёт «итоги»",
        "Καλημέρα κόσμε", "日本語の名前",   "中文名字",     "Party 🎉",          "Dr. Müller (Büro)",
    };
    // The same names under both locales, so that the Japanese one goes out once in UTF-8 and once
    // in ISO-2022-JP.
    for (const char* locale : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
        test::ScopedLocale scoped(locale);
        for (const std::string& name : names) {
            MailAddress to;
            to.SetName(name);
            to.SetAddress("an@example.com");
            EXPECT_EQ(ReadBackWithPython("To", EncodeAddressItem(to)), name) << locale;
        }
    }
}

TEST(HeaderEncodingTest, QuotedWordsEncodeTheWholeTextInWordsOfTheGivenLength)
{
    using Words = std::vector<std::string>;
    // The whole text is one run: the plain part ".pdf" is encoded along with the rest, with its
    // dot as =2E, where EncodeHeaderText would leave plain words alone.
    EXPECT_EQ(EncodeQuotedWords("Prüfbericht Ärger.pdf", 75), Words{"=?ISO-8859-1?Q?Pr=FCfbericht_=C4rger=2Epdf?="});
    EXPECT_EQ(EncodeQuotedWords("a\"b\\c;ä", 75), Words{"=?ISO-8859-1?Q?a=22b=5Cc=3B=E4?="});
    // The length covers the frame too. Of 40 characters the frame for UTF-8 takes 12, which leaves
    // 28, or seven Base64 groups for 21 bytes.
    for (const size_t length : {40u, 63u, 75u}) {
        const Words words = EncodeQuotedWords(Repeat("Отчёт ", 10) + ".pdf", length);
        // A single word would mean that the limit was not put to use by this text.
        EXPECT_GT(words.size(), 1u);
        for (const std::string& word : words) {
            EXPECT_LE(word.size(), length) << word;
            EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
        }
    }
}

// A name made only of ASCII goes into quotes, with a backslash before each quote and backslash,
// unless it has a word too long to fold or looks like an encoded word. Encoded names have no
// quotes, so characters that would need them are encoded instead: the dot makes "Dr." part of the
// run with Jörg, giving Dr=2E_J=F6rg, while Mayer stays plain.
TEST(HeaderEncodingTest, AddressItemQuotesAnASCIINameAndEncodesAnyOther)
{
    const struct {
        const char* name;
        const char* address;
        const char* text;
    } cases[] = {
        {"", "hans@example.com", "hans@example.com"},
        {"Hans", "hans@example.com", "\"Hans\" <hans@example.com>"},
        {"Muster, Hans Jr.", "h@x.de", "\"Muster, Hans Jr.\" <h@x.de>"},
        {"a\\b\"c", "h@x.de", "\"a\\\\b\\\"c\" <h@x.de>"},
        {"Hans", "", "\"Hans\" <>"},
        {"Müller, Hans", "h@x.de", "=?ISO-8859-1?Q?M=FCller=2C?= Hans <h@x.de>"},
        {"Dr. Jörg Mayer", "j@x.de", "=?ISO-8859-1?Q?Dr=2E_J=F6rg?= Mayer <j@x.de>"},
        {"Łukasz Nowak", "l@x.pl", "=?UTF-8?Q?=C5=81ukasz?= Nowak <l@x.pl>"},
        {"Отчёт, Łódź", "o@x.ru", "=?UTF-8?B?0J7RgtGH0ZHRgiwgxYHDs2TFug==?= <o@x.ru>"},
        // Readers decode encoded words even inside quotes.
        {"=?UTF-8?B?SGFjaw==?=", "h@x.de", "=?ISO-8859-1?Q?=3D=3FUTF-8=3FB=3FSGFjaw=3D=3D=3F=3D?= <h@x.de>"},
        {"Max\r\nBcc: evil@attacker.example", "m@x.de", "\"Max  Bcc: evil@attacker.example\" <m@x.de>"},
        {"Max", "max@bücher.example", "\"Max\" <max@xn--bcher-kva.example>"},
        {"", "max@bücher.example", "max@xn--bcher-kva.example"},
        {"Q\"uote Mit Einem Wort, Das Zu Lang Ist: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "q@x.de",
         "=?ISO-8859-1?Q?Q=22uote?= Mit Einem =?ISO-8859-1?Q?Wort=2C?= Das Zu Lang "
         "=?ISO-8859-1?Q?Ist=3A_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa?=\r\n\t"
         "=?ISO-8859-1?Q?aaaaaaaaaaaaaaaaaaaaaaaaaa?= <q@x.de>"},
    };
    for (const auto& c : cases) {
        MailAddress item;
        item.SetName(c.name);
        item.SetAddress(c.address);
        // In the address a domain with non-ASCII letters goes out in its xn-- form, with or
        // without a name in front.
        EXPECT_EQ(EncodeAddressItem(item), c.text) << c.name;
    }
}

TEST(HeaderEncodingTest, AddressListJoinsTheItemsWithACommaAndABlank)
{
    AddressList list;
    EXPECT_EQ(EncodeAddressList(list), "");
    // The text is parsed and written anew, not passed through: Eva comes in without quotes and
    // goes out with them.
    list.SetAddressesText("Eva <eva@x.de>, hans@y.de");
    EXPECT_EQ(EncodeAddressList(list), "\"Eva\" <eva@x.de>, hans@y.de");
}
