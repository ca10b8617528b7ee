#include "html/HtmlCharset.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sendolin::html {
namespace {

struct CharsetCase {
    const char* name;
    std::string bytes;
    std::string text;
    bool converted;
};

void PrintTo(const CharsetCase& c, std::ostream* out)
{
    *out << c.name;
}

class HtmlCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(HtmlCharsetTest, TheTextIsReadInTheCharsetTheFileDeclares)
{
    const DecodedHtml decoded = DecodeHtml(GetParam().bytes, "bericht.html");
    EXPECT_EQ(decoded.text, GetParam().text);
    EXPECT_EQ(decoded.charsetConverted, GetParam().converted);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HtmlCharsetTest,
    ::testing::Values(
        CharsetCase{"Utf8WithoutDeclaration", "<p>Grüße</p>", "<p>Grüße</p>", false},
        CharsetCase{"Utf8ByteOrderMarkIsDropped", "\xEF\xBB\xBF<p>Grüße</p>", "<p>Grüße</p>", false},
        CharsetCase{"Utf16ByteOrderMarkWinsOverTheDeclaration", std::string("\xFF\xFE<\0p\0>\0\xFC\0", 10), "<p>ü",
                    false},
        CharsetCase{"Utf8Declared", "<meta charset=\"UTF-8\"><p>Grüße</p>", "<meta charset=\"UTF-8\"><p>Grüße</p>",
                    false},
        CharsetCase{"Windows1252Declared", "<meta charset=windows-1252><p>Gr\xFC\xDF\x65 \x80</p>",
                    "<meta charset=windows-1252><p>Grüße €</p>", true},
        CharsetCase{
            "Latin1InHttpEquivIsReadAsWindows1252",
            "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></head>\x93x\x94",
            "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></head>“x”", true},
        CharsetCase{"ADeclarationAfterTheFirst1024BytesIsNotLookedFor",
                    std::string(1100, ' ') + "<meta charset=windows-1252>Grüße",
                    std::string(1100, ' ') + "<meta charset=windows-1252>Grüße", false}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST(HtmlCharsetFailureTest, ACharsetThatCannotBeReadNamesTheFileAndTheCharset)
{
    try {
        DecodeHtml("<meta charset=\"koi8-r\"><p>x</p>", "/daten/bericht.html");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Die HTML-Datei „/daten/bericht.html“ ist im Zeichensatz „koi8-r“ geschrieben, den Sendolin nicht "
                  "lesen kann. Bitte speichern Sie sie als UTF-8.");
    }
}

} // namespace
} // namespace sendolin::html
