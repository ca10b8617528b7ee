#include "mail/HeaderEncoding.h"

#include "support/Python.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace sendolin;

namespace {

const HeaderCharset kLatin1{"ISO-8859-1", 'Q', false};

std::string Repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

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

} // namespace

TEST(HeaderEncodingTest, ChooseHeaderCharsetFollowsTheLanguageOfTheUsersLocale)
{
    const struct {
        const char* locale;
        const char* charset;
        char encoding;
        bool convert;
    } cases[] = {
        {"de_DE.UTF-8", "ISO-8859-1", 'Q', false},
        {"zh_CN.GB2312", "GB2312", 'B', false},
        {"zh_TW", "Big5", 'B', false},
        {"ja_JP.UTF-8", "ISO-2022-JP", 'B', true},
        {"ko_KR", "EUC-KR", 'B', false},
    };
    for (const auto& c : cases) {
        test::ScopedLocale locale(c.locale);
        const HeaderCharset chosen = ChooseHeaderCharset();
        EXPECT_EQ(chosen.Name, c.charset) << c.locale;
        EXPECT_EQ(chosen.Encoding, c.encoding) << c.locale;
        EXPECT_EQ(chosen.ConvertJapanese, c.convert) << c.locale;
    }
}

TEST(HeaderEncodingTest, EncodeHeaderTextQEncodesOnlyTheWordsThatNeedIt)
{
    const struct {
        const char* name;
        const char* text;
        const char* specials;
        const char* encoded;
    } cases[] = {
        {"ASCII unchanged", "Re: (Info) a=b? x_y", "", "Re: (Info) a=b? x_y"},
        {"plain words keep their blanks", "Hallo  Gr\xFC\xDF" "e Welt", "", "Hallo  =?ISO-8859-1?Q?Gr=FC=DFe?= Welt"},
        {"neighbours form one run", "Sch\xF6ne Gr\xFC\xDF" "e!", "", "=?ISO-8859-1?Q?Sch=F6ne_Gr=FC=DFe!?="},
        {"=, ? and _ quoted inside a run", "a=b? \xE4=?_ x_y", "", "a=b? =?ISO-8859-1?Q?=E4=3D=3F=5F?= x_y"},
        {"leading and trailing blanks", "  \xE4  ", "", "  =?ISO-8859-1?Q?=E4?=  "},
        {"a TAB inside a run", "\xE4\t\xF6", "", "=?ISO-8859-1?Q?=E4=09=F6?="},
        {"control bytes", "a\x01" "b \x7F", "", "=?ISO-8859-1?Q?a=01b_=7F?="},
        {"specials need encoding", "M\xFCller, Hans (Chef)", "(),", "=?ISO-8859-1?Q?M=FCller=2C?= Hans =?ISO-8859-1?Q?=28Chef=29?="},
        {"empty text", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeHeaderText(c.text, c.specials, kLatin1), c.encoded) << c.name;
}

TEST(HeaderEncodingTest, EncodeHeaderTextSplitsALongRunIntoEncodedWordsOfAtMost75Characters)
{
    // 17 = "=?ISO-8859-1?Q?" and "?=": nineteen "=E4" fit (74), the twentieth not.
    EXPECT_EQ(EncodeHeaderText(Repeat("\xE4", 30), "", kLatin1),
              "=?ISO-8859-1?Q?" + Repeat("=E4", 19) + "?=\r\n\t=?ISO-8859-1?Q?" + Repeat("=E4", 11) + "?=");
    // Exactly 75 characters, then the next byte starts a new word.
    const std::string encoded = EncodeHeaderText("\xE4" + Repeat("a", 57), "", kLatin1);
    EXPECT_EQ(encoded, "=?ISO-8859-1?Q?=E4" + Repeat("a", 55) + "?=\r\n\t=?ISO-8859-1?Q?aa?=");
    EXPECT_EQ(EncodedWords(encoded).front().size(), 75u);
}

TEST(HeaderEncodingTest, EncodeHeaderTextBSplitsOnlyBetweenGroupsOfThreeBytes)
{
    const HeaderCharset gb2312{"GB2312", 'B', false};
    // "=?GB2312?B?" and "?=" leave room for fifteen groups (45 bytes) per word.
    EXPECT_EQ(EncodeHeaderText(Repeat("\xFF", 47), "", gb2312),
              "=?GB2312?B?" + Repeat("/", 60) + "?=\r\n\t=?GB2312?B?//8=?=");
    EXPECT_EQ(EncodeHeaderText("ab \xC4\xE3\xBA\xC3 cd", "", gb2312), "ab =?GB2312?B?xOO6ww==?= cd");
    EXPECT_EQ(EncodeHeaderText("\xC4\xE3\xBA", "", gb2312), "=?GB2312?B?xOO6?=");
    EXPECT_EQ(EncodeHeaderText("\xC4", "", gb2312), "=?GB2312?B?xA==?=");

    // 200 bytes: four words of 45 bytes and one of 20 (six groups and a pair).
    std::vector<size_t> sizes;
    for (const std::string& word : EncodedWords(EncodeHeaderText(Repeat("\xC4\xE3", 100), "", gb2312)))
        sizes.push_back(word.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{73, 73, 73, 73, 41}));
}

TEST(HeaderEncodingTest, EncodeHeaderTextBKeepsADoubleByteCharacterInOneEncodedWord)
{
    const HeaderCharset gb2312{"GB2312", 'B', false};
    const std::string text = Repeat("\xC4\xE3", 23);  // 46 bytes
    // On a single-byte system every byte is a character: 45 bytes, then 1.
    EXPECT_EQ(EncodeHeaderText(text, "", gb2312),
              "=?GB2312?B?" + Repeat("xOPE48Tj", 7) + "xOPE?=\r\n\t=?GB2312?B?4w==?=");
    // In code page 936 the 23rd character does not fit whole: 44 bytes, then 2.
    test::ScopedLocale chinese("zh_CN");
    EXPECT_EQ(EncodeHeaderText(text, "", gb2312),
              "=?GB2312?B?" + Repeat("xOPE48Tj", 7) + "xOM=?=\r\n\t=?GB2312?B?xOM=?=");
}

TEST(HeaderEncodingTest, EncodeHeaderTextEveryIso2022JpWordDecodesOnItsOwn)
{
    // RFC 2047 section 5: each encoded word holds whole characters; in
    // ISO-2022-JP each also begins and ends in ASCII. Python decodes the
    // words one by one.
    const HeaderCharset japanese{"ISO-2022-JP", 'B', true};
    const std::string nihon = "\x93\xFA\x96\x7B";  // two kanji in Shift_JIS
    const std::string encoded = EncodeHeaderText(Repeat(nihon, 12) + "a" + Repeat(nihon, 12) + "\xB6\xDE", "", japanese);
    std::string words;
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
)", words), Repeat("日本", 12) + "a" + Repeat("日本", 12) + "ガ");
    EXPECT_GT(EncodedWords(encoded).size(), 2u);
}

TEST(HeaderEncodingTest, EncodeAddressItemQuotesAnASCIINameAndEncodesAnyOther)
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
        {"M\xFCller, Hans", "h@x.de", "=?ISO-8859-1?Q?M=FCller=2C?= Hans <h@x.de>"},
        {"Dr. J\xF6rg Mayer", "j@x.de", "=?ISO-8859-1?Q?Dr=2E_J=F6rg?= Mayer <j@x.de>"},
    };
    for (const auto& c : cases) {
        MailAddress item;
        item.SetName(c.name);
        item.SetAddress(c.address);
        EXPECT_EQ(EncodeAddressItem(item, kLatin1), c.text) << c.name;
    }
}

TEST(HeaderEncodingTest, EncodeAddressListJoinsTheItemsWithACommaAndABlank)
{
    AddressList list;
    EXPECT_EQ(EncodeAddressList(list, kLatin1), "");
    list.SetAddressesText("Eva <eva@x.de>, hans@y.de");
    EXPECT_EQ(EncodeAddressList(list, kLatin1), "\"Eva\" <eva@x.de>, hans@y.de");
}
