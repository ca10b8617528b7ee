/*
 * Tests the two parameters that carry an attachment's file name: FileNameParameter for
 * Content-Disposition and NameParameter for Content-Type. Both return pieces that the caller puts
 * on header lines of their own. Fixed tables compare the pieces literally, and a long name is put
 * together again from its numbered pieces. The last test lays out a whole part header with
 * PartHeader and lets Python's email package read the name back from both parameters.
 */
#include "mail/MimeParameters.h"

#include "support/Python.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace sendolin;
using Pieces = std::vector<std::string>;

namespace {

// The header of an attachment part as the message writer lays it out.
std::string PartHeader(std::string_view fileName)
{
    std::string header = "Content-Type: application/octet-stream;\r\n";
    // The pieces of name are set apart by line folding alone. Those of filename are parameters of
    // their own (filename*0*, filename*1* and so on), so the loop further down puts a semicolon
    // between them, but none after the last.
    for (const std::string& piece : NameParameter(fileName))
        header += "        " + piece + "\r\n";
    header += "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n";
    const Pieces pieces = FileNameParameter(fileName);
    for (size_t i = 0; i < pieces.size(); ++i)
        header += "        " + pieces[i] + (i + 1 < pieces.size() ? ";" : "") + "\r\n";
    return header;
}

} // namespace

TEST(MimeParametersTest, APlainNameKeepsItsQuotedForm)
{
    EXPECT_EQ(FileNameParameter("Bericht 2024.pdf"), Pieces{"filename=\"Bericht 2024.pdf\""});
    EXPECT_EQ(NameParameter("Bericht 2024.pdf"), Pieces{"name=\"Bericht 2024.pdf\""});
    EXPECT_EQ(NameParameter("a(b)=c.txt"), Pieces{"name=\"a(b)=c.txt\""});
}

TEST(MimeParametersTest, OtherNamesArePercentEncodedUtf8)
{
    // The same character differs in the two forms: "ü" is the UTF-8 bytes C3 BC, hence %C3%BC in
    // filename*, but the single Latin-1 octet FC, hence =FC in name. Control characters turn into
    // one blank each, so CR LF gives two; a raw line break would start a new header line. A name
    // with nothing else unusual then keeps the plain quoted form.
    const struct {
        const char* name;
        std::string fileName;
        Pieces filename;
        Pieces nameParameter;
    } cases[] = {
        {"umlauts",
         "Prüfbericht Ärger.pdf",
         {"filename*=UTF-8''Pr%C3%BCfbericht%20%C3%84rger.pdf"},
         {"name=\"=?ISO-8859-1?Q?Pr=FCfbericht_=C4rger=2Epdf?=\""}},
        {"double quote", "a\"b.pdf", {"filename*=UTF-8''a%22b.pdf"}, {"name=\"=?ISO-8859-1?Q?a=22b=2Epdf?=\""}},
        {"backslash and semicolon", "a\\b;c", {"filename*=UTF-8''a%5Cb%3Bc"}, {"name=\"=?ISO-8859-1?Q?a=5Cb=3Bc?=\""}},
        {"emoji", "🎉.png", {"filename*=UTF-8''%F0%9F%8E%89.png"}, {"name=\"=?UTF-8?B?8J+OiS5wbmc=?=\""}},
        // A line break in a file name (Linux allows it) is a blank when read.
        {"control characters", "a\r\nBcc: x\x7F.txt", {"filename=\"a  Bcc: x .txt\""}, {"name=\"a  Bcc: x .txt\""}},
        {"control characters and an umlaut",
         "ä\nb\u0085.pdf",
         {"filename*=UTF-8''%C3%A4%20b%20.pdf"},
         {"name=\"=?ISO-8859-1?Q?=E4_b_=2Epdf?=\""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameParameter(c.fileName), c.filename) << c.name;
        EXPECT_EQ(NameParameter(c.fileName), c.nameParameter) << c.name;
    }
}

TEST(MimeParametersTest, ALongNameIsCutIntoContinuationsOfWholeCharacters)
{
    // Each "Отчёт " is 11 bytes, 56 characters percent-encoded.
    std::string fileName;
    // One "Отчёт " takes 11 * 3 = 33 characters once encoded, so the name has 4 * 33 + 6 = 138 and
    // needs at least three pieces of 69.
    for (int i = 0; i < 4; ++i)
        fileName += "Отчёт ";
    fileName += "Q1.pdf";
    const Pieces pieces = FileNameParameter(fileName);
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Only piece 0 names the charset; the later ones go on with the value under the next
        // number.
        const std::string start = "filename*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "");
        ASSERT_EQ(pieces[i].substr(0, start.size()), start) << pieces[i];
        // 8 blanks of indentation, 69 characters and the semicolon make 78, the line length the
        // next test checks.
        EXPECT_LE(pieces[i].size(), 69u) << pieces[i];
        // Continuation bytes in UTF-8 run from 0x80 to 0xBF, so a value starting with %8, %9, %A
        // or %B would show a cut inside a character.
        const std::string value = pieces[i].substr(start.size());
        // A piece begins with a whole character: a lead byte or ASCII.
        EXPECT_FALSE(value.starts_with("%8") || value.starts_with("%9") || value.starts_with("%A") ||
                     value.starts_with("%B"))
            << pieces[i];
        joined += value;
    }
    EXPECT_EQ(joined, "%D0%9E%D1%82%D1%87%D1%91%D1%82%20%D0%9E%D1%82%D1%87%D1%91%D1%82%20%D0%9E%D1%82%D1%87%D1%91"
                      "%D1%82%20%D0%9E%D1%82%D1%87%D1%91%D1%82%20Q1.pdf");
}

TEST(MimeParametersTest, ReadersFindTheExactNameInBothParameters)
{
    // The default policy reads filename* (RFC 2231); the compat32 policy,
    // like an old reader, takes the encoded words of name.
    const std::vector<std::string> names = {
        "Prüfbericht Ärger.pdf",
        "Rechnung „5“ – 100 €.pdf",
        "Zażółć gęślą jaźń; Příliš žluťoučký kůň \"úpěl\".txt",
        "Отчёт за квартал — Καλημέρα κόσμε — 日本語のファイル名 — 中文文件名 🎉🎂.xlsx",
        "a\\b.txt",
    };
    for (const char* locale : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
        test::ScopedLocale scoped(locale);
        for (const std::string& name : names) {
            // PartHeader ends with a line break, so the one added here makes the empty line that
            // separates the header from the body.
            const std::string message = PartHeader(name) + "\r\nAAAA\r\n";
            // RFC 5322 section 2.1.1: no line of the header beyond 78.
            for (size_t start = 0, end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2)
                EXPECT_LE(end - start, 78u) << message.substr(start, end - start);
            EXPECT_EQ(test::RunPython(R"(
import email, email.header, email.policy, sys
raw = sys.stdin.buffer.read()
part = email.message_from_bytes(raw, policy=email.policy.default)
old = email.message_from_bytes(raw)
name = str(email.header.make_header(email.header.decode_header(old.get_param('name'))))
sys.stdout.buffer.write((part.get_filename() + '\n' + name).encode('utf-8'))
)",
                                      message),
                      name + "\n" + name)
                << locale << ": " << name;
        }
    }
}
