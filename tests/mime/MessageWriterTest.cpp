#include "mime/MessageWriter.h"

#include "coders/Base64Encoder.h"
#include "net/WorkProgress.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/PlatformErrors.h"
#include "support/MessageFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

namespace sendolin {
namespace {

using test::HeaderWire;
using test::RecordWriter;
using test::Wire;

const std::string Mixed = test::Boundary(MessageWriter::kMixedBoundary);
const std::string Related = test::Boundary(MessageWriter::kRelatedBoundary);
const std::string Alternative = test::Boundary(MessageWriter::kAlternativeBoundary);
const std::string Preamble = "This is a multi-part message in MIME format";

// 57 bytes "aaa..." in base64: one full line.
const std::string FullLineOfA = [] {
    std::string line;
    for (int i = 0; i < 19; ++i)
        line += "YWFh";
    return line;
}();

class MessageWriterTest : public ::testing::Test {
protected:
    MessageWriterTest()
    {
        // A fixed date makes the header block the same each time it is made.
        message.SetDate({2024, 5, 6, 7, 8, 9});
        message.From().SetText("Absender <absender@example.test>");
        message.To().Add().SetAddress("empfaenger@example.test");
        message.SetSubject("Bericht");
        message.SetContentType("text/plain");
        message.SetMessageId("<bericht@example.test>");
    }

    // A file of the given bytes in the test's folder; name may hold
    // backslashes and colons, which are ordinary characters here.
    std::string File(const std::string& name, std::string_view bytes)
    {
        const std::filesystem::path path = dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        return dir.Write(name, bytes);
    }

    test::WriterTranscript Write()
    {
        return RecordWriter([this](MessageWriter& client) { client.WriteMessage(message); });
    }

    test::TempDir dir;
    Message message;
};

TEST_F(MessageWriterTest, AttachmentMessageGoesOutByteForByte)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>(i);
    Attachment& attachment = message.Parts().AddAttachment(File("Bericht.pdf", bytes));
    message.SetBody({"Hallo", "."});

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/mixed; boundary=\"" + Mixed + "\"") +
                  Wire({"",
                        Preamble,
                        "",
                        "--" + Mixed,
                        "Content-Type: text/plain",
                        "Content-Transfer-Encoding: 7bit",
                        "",
                        "Hallo",
                        "..",
                        "",
                        "--" + Mixed,
                        "Content-Type: application/pdf;",
                        "        name=\"Bericht.pdf\"",
                        "Content-Transfer-Encoding: base64",
                        "Content-Disposition: attachment;",
                        "        filename=\"Bericht.pdf\"",
                        "",
                        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4",
                        "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiYw==",
                        "",
                        "--" + Mixed + "--"}));
    // The header above carries "MIME-Version: 1.0", since the message has a part.
    EXPECT_NE(transcript.received.find("\r\nMIME-Version: 1.0\r\n"), std::string::npos);

    // The defaults go out, but the message and its part stay as they were.
    EXPECT_EQ(attachment.ContentType(), "");
    EXPECT_EQ(attachment.ContentTransferEncoding(), "");
    EXPECT_EQ(attachment.ContentDisposition(), "");
    EXPECT_EQ(message.ContentType(), "text/plain");
    EXPECT_EQ(message.ContentTransferEncoding(), "");
}

// Body lines as they are stored, and as they must go out: dot-stuffed
// (RFC 5321, section 4.5.2), and split wherever a line holds CR or LF, so
// that nothing in the body can end the data early or pass as a command.
const std::vector<std::string> StoredBody = {
    "Hallo", ".", "..x", "Test.", "eins\r\n.\r\nMAIL FROM:<x@example.test>", "zwei\nzwei", "drei\rdrei", "", ".\r",
};
const std::vector<std::string> SentBody = {
    "Hallo", "..",   "...x", "Test.", "eins", "..", "MAIL FROM:<x@example.test>",
    "zwei",  "zwei", "drei", "drei",  "",     "..", "",
};

TEST_F(MessageWriterTest, PlainBodyIsDotStuffedAndSplitAtEveryLineBreak)
{
    message.SetBody(StoredBody);

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received, HeaderWire(message, "text/plain") + "\r\n" + Wire(SentBody));
    EXPECT_TRUE(test::OnlyCrLfLineEnds(transcript.received));
}

TEST_F(MessageWriterTest, BodyBeforeAttachmentsIsDotStuffedAndSplitAtEveryLineBreak)
{
    message.SetBody(StoredBody);
    message.Parts().AddAttachment(File("leer.bin", ""));

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    std::vector<std::string> part = {"Content-Transfer-Encoding: 7bit", ""};
    part.insert(part.end(), SentBody.begin(), SentBody.end());
    part.insert(part.end(), {"", "--" + Mixed});
    EXPECT_NE(transcript.received.find(Wire(part)), std::string::npos) << transcript.received;
    EXPECT_TRUE(test::OnlyCrLfLineEnds(transcript.received));
}

struct AttachmentSizeCase {
    const char* name;
    size_t size;
    std::vector<std::string> contentLines;
};

void PrintTo(const AttachmentSizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageWriterAttachmentSizeTest : public MessageWriterTest,
                                        public ::testing::WithParamInterface<AttachmentSizeCase> {};

TEST_P(MessageWriterAttachmentSizeTest, ContentLinesFollowFromTheSize)
{
    message.Parts().AddAttachment(File("a.bin", std::string(GetParam().size, 'a')));

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    std::vector<std::string> tail = {"        filename=\"a.bin\"", ""};
    tail.insert(tail.end(), GetParam().contentLines.begin(), GetParam().contentLines.end());
    tail.insert(tail.end(), {"", "--" + Mixed + "--"});
    const std::string expectedTail = Wire(tail);
    ASSERT_GE(transcript.received.size(), expectedTail.size());
    EXPECT_EQ(transcript.received.substr(transcript.received.size() - expectedTail.size()), expectedTail);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MessageWriterAttachmentSizeTest,
                         ::testing::Values(AttachmentSizeCase{"Empty", 0, {}},
                                           AttachmentSizeCase{"OneFullLine", 57, {FullLineOfA}},
                                           AttachmentSizeCase{"OneByteMore", 58, {FullLineOfA, "YQ=="}},
                                           AttachmentSizeCase{"TwoFullLines", 114, {FullLineOfA, FullLineOfA}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileNameCase {
    const char* name;
    const char* relativePath;
    const char* announced; // as it stands in the quoted name parameters
};

void PrintTo(const FileNameCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageWriterFileNameTest : public MessageWriterTest, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(MessageWriterFileNameTest, OnlyTheLastPathComponentIsAnnounced)
{
    message.Parts().AddAttachment(File(GetParam().relativePath, "x"));

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    const std::string announced = GetParam().announced;
    EXPECT_NE(transcript.received.find(
                  Wire({"        name=\"" + announced + "\"", "Content-Transfer-Encoding: base64",
                        "Content-Disposition: attachment;", "        filename=\"" + announced + "\""})),
              std::string::npos)
        << transcript.received;
    // No folder name of the sender goes out.
    EXPECT_EQ(transcript.received.find(dir.Path().filename().string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, MessageWriterFileNameTest,
                         ::testing::Values(FileNameCase{"InTheFolder", "a b.txt", "a b.txt"},
                                           FileNameCase{"InASubfolder", "x/a b.txt", "a b.txt"},
                                           // ":" is a character of a file name here.
                                           FileNameCase{"ColonInTheName", "x/Angebot: v2.txt", "Angebot: v2.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PartTypeCase {
    const char* name;
    const char* contentType;
    const char* transfer;
    std::vector<std::string> expectedHeader; // the part header up to its disposition
};

void PrintTo(const PartTypeCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageWriterAttachmentTypeTest : public MessageWriterTest, public ::testing::WithParamInterface<PartTypeCase> {};

TEST_P(MessageWriterAttachmentTypeTest, ContentTypeAndTransferAreKeptOrDefaulted)
{
    Attachment& attachment = message.Parts().AddAttachment(File("t.bin", "abc"));
    attachment.SetContentType(GetParam().contentType);
    attachment.SetContentTransferEncoding(GetParam().transfer);

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    std::vector<std::string> expected = {"--" + Mixed};
    expected.insert(expected.end(), GetParam().expectedHeader.begin(), GetParam().expectedHeader.end());
    // Whatever the case of its name, the transfer encoding is base64.
    expected.insert(expected.end(), {"Content-Disposition: attachment;", "        filename=\"t.bin\"", "", "YWJj"});
    EXPECT_NE(transcript.received.find(Wire(expected)), std::string::npos) << transcript.received;
    EXPECT_EQ(attachment.ContentType(), GetParam().contentType);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MessageWriterAttachmentTypeTest,
    ::testing::Values(PartTypeCase{"Defaults",
                                   "",
                                   "",
                                   {"Content-Type: application/octet-stream;", "        name=\"t.bin\"",
                                    "Content-Transfer-Encoding: base64"}},
                      PartTypeCase{"OwnTypeKept",
                                   "image/png",
                                   "",
                                   {"Content-Type: image/png;", "        name=\"t.bin\"",
                                    "Content-Transfer-Encoding: base64"}},
                      PartTypeCase{"UpperCaseBase64KeepsTheEmptyType",
                                   "",
                                   "BASE64",
                                   {"Content-Type: ;", "        name=\"t.bin\"", "Content-Transfer-Encoding: BASE64"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageWriterTest, TwoTextPartsMakeAnAlternativeBodyWithoutTheOwnBody)
{
    message.SetBody({"nicht senden"});
    TextPart& plain =
        message.Parts().AddText({"Grüße = viel", ".punkt", std::string(75, 'a') + ".b", "zeile\r\n.\r\nRSET"});
    TextPart& html = message.Parts().AddText({"<p>x</p>", ".y"});
    html.SetContentType("text/html");
    html.SetContentTransferEncoding("7bit");

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/alternative; boundary=\"" + Mixed + "\"") +
                  Wire({"", Preamble, "", "--" + Mixed, "Content-Type: text/plain",
                        "Content-Transfer-Encoding: quoted-printable", "", "Gr=FC=DFe =3D viel", "..punkt",
                        // The soft line break puts the "." at the start of a
                        // line: it is stuffed there, after coding.
                        std::string(75, 'a') + "=", "..b", "zeile", "..", "RSET", "", "--" + Mixed,
                        "Content-Type: text/html", "Content-Transfer-Encoding: 7bit", "", "<p>x</p>", "..y", "",
                        "--" + Mixed + "--"}));
    EXPECT_EQ(plain.ContentType(), "");
    EXPECT_EQ(plain.ContentTransferEncoding(), "");
}

TEST_F(MessageWriterTest, ContentIdMakesARelatedBodyWithTheTextPartsFirst)
{
    Attachment& picture = message.Parts().AddAttachment(File("bild.png", "abc"));
    picture.SetContentType("image/png");
    picture.ExtraHeaders().WriteValue("Content-ID", "<bild@example.test>");
    for (const char* text : {"eins", "zwei"}) {
        TextPart& part = message.Parts().AddText({text});
        part.SetContentTransferEncoding("7bit");
    }

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/related; type=\"multipart/alternative\"; boundary=\"" + Related + "\"") +
                  Wire({"",
                        Preamble,
                        "",
                        "--" + Related,
                        "Content-Type: multipart/alternative; ",
                        "        boundary=\"" + Alternative + "\"",
                        "",
                        "--" + Alternative,
                        "Content-Type: text/plain",
                        "Content-Transfer-Encoding: 7bit",
                        "",
                        "eins",
                        "",
                        "--" + Alternative,
                        "Content-Type: text/plain",
                        "Content-Transfer-Encoding: 7bit",
                        "",
                        "zwei",
                        "",
                        "--" + Alternative + "--",
                        "",
                        "--" + Related,
                        "Content-Type: image/png;",
                        "        name=\"bild.png\"",
                        "Content-Transfer-Encoding: base64",
                        "Content-Disposition: attachment;",
                        "        filename=\"bild.png\"",
                        "Content-ID: <bild@example.test>",
                        "",
                        "YWJj",
                        "",
                        "--" + Related + "--"}));
}

// The text first, then the HTML with the images it shows, and the
// attachments beside both.
TEST_F(MessageWriterTest, AnHtmlBodyIsTheLastAlternativeWithItsImagesInARelatedPart)
{
    Attachment& logo = message.InlineParts().AddAttachment(File("logo.png", "abc"));
    logo.SetContentType("image/png");
    logo.SetContentDisposition("inline");
    logo.ExtraHeaders().Add("Content-ID: <logo.png>");
    message.Parts().AddAttachment(File("Bericht.pdf", "%PDF"));
    message.SetBody({"Grüße aus dem langen ", "Absatz", ".Punkt"});
    message.SetFlowedBody(true);
    message.Html() = {"<p>Grüße</p>", "<img src=\"cid:logo.png\">", ".Punkt"};

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received, HeaderWire(message, "multipart/mixed; boundary=\"" + Mixed + "\"") +
                                       Wire({"",
                                             Preamble,
                                             "",
                                             "--" + Mixed,
                                             "Content-Type: multipart/alternative;",
                                             "        boundary=\"" + Alternative + "\"",
                                             "",
                                             "--" + Alternative,
                                             "Content-Type: text/plain; charset=ISO-8859-1; format=flowed",
                                             "Content-Transfer-Encoding: quoted-printable",
                                             "",
                                             "Gr=FC=DFe aus dem langen=20",
                                             "Absatz",
                                             "..Punkt",
                                             "",
                                             "--" + Alternative,
                                             "Content-Type: multipart/related; type=\"text/html\";",
                                             "        boundary=\"" + Related + "\"",
                                             "",
                                             "--" + Related,
                                             "Content-Type: text/html; charset=UTF-8",
                                             "Content-Transfer-Encoding: quoted-printable",
                                             "",
                                             "<p>Gr=C3=BC=C3=9Fe</p>",
                                             "<img src=3D=22cid:logo.png=22>",
                                             "..Punkt",
                                             "",
                                             "--" + Related,
                                             "Content-Type: image/png;",
                                             "        name=\"logo.png\"",
                                             "Content-Transfer-Encoding: base64",
                                             "Content-Disposition: inline;",
                                             "        filename=\"logo.png\"",
                                             "Content-ID: <logo.png>",
                                             "",
                                             "YWJj",
                                             "",
                                             "--" + Related + "--",
                                             "--" + Alternative + "--",
                                             "",
                                             "--" + Mixed,
                                             "Content-Type: application/pdf;",
                                             "        name=\"Bericht.pdf\"",
                                             "Content-Transfer-Encoding: base64",
                                             "Content-Disposition: attachment;",
                                             "        filename=\"Bericht.pdf\"",
                                             "",
                                             "JVBERg==",
                                             "",
                                             "--" + Mixed + "--"}));

    // Without attachments and images the alternative is the whole body.
    message.Parts().Clear();
    message.InlineParts().Clear();
    message.SetFlowedBody(false);
    message.SetBody({"Text"});
    message.Html() = {"<p>Text</p>"};
    const auto plain = Write();
    ASSERT_FALSE(plain.error);
    EXPECT_EQ(plain.received, HeaderWire(message, "multipart/alternative; boundary=\"" + Alternative + "\"") +
                                  Wire({"", Preamble, "", "--" + Alternative, "Content-Type: text/plain",
                                        "Content-Transfer-Encoding: 7bit", "", "Text", "", "--" + Alternative,
                                        "Content-Type: text/html", "Content-Transfer-Encoding: 7bit", "", "<p>Text</p>",
                                        "", "--" + Alternative + "--"}));
}

TEST_F(MessageWriterTest, OneTextPartStopsAfterTheHeaderBlock)
{
    message.Parts().AddText({"allein"});

    const auto transcript = Write();

    ASSERT_TRUE(transcript.error);
    try {
        std::rethrow_exception(transcript.error);
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), "Ungültige Anzahl für Text. Es müssen mindestens zwei Textteile vorhanden sein");
    }
    EXPECT_EQ(transcript.received, HeaderWire(message, "multipart/alternative; boundary=\"" + Mixed + "\""));
    EXPECT_EQ(message.ContentType(), "text/plain");
}

TEST_F(MessageWriterTest, LaterWritesStartFromTheMessagesOwnContentType)
{
    message.SetBody({"Hallo"});
    message.Parts().AddAttachment(File("a.bin", "a"));
    ASSERT_FALSE(Write().error);

    // The user removed the attachment: the message is plain again.
    message.Parts().Delete(0);
    const auto plain = Write();
    ASSERT_FALSE(plain.error);
    EXPECT_EQ(plain.received, HeaderWire(message, "text/plain") + Wire({"", "Hallo"}));
    EXPECT_EQ(plain.received.find("multipart"), std::string::npos);
}

TEST_F(MessageWriterTest, JapaneseBodyIsConvertedBeforeItIsDotStuffed)
{
    const test::ScopedLocale japanese("ja_JP");
    // HIRAGANA LETTER A is 0x2422 in JIS X 0208.
    message.SetBody({".あ", "あ\r\n."});

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    message.SetContentTransferEncoding("7bit");
    EXPECT_EQ(transcript.received, HeaderWire(message, "text/plain; charset=ISO-2022-JP") +
                                       Wire({"", "..\x1b$B$\"\x1b(B", "\x1b$B$\"\x1b(B", ".."}));
}

// The message's own body, plain and as the first part before an attachment:
// 8bit only for a transport that takes it and lines that fit into 998
// octets (counted in the charset they go out in), quoted-printable
// otherwise; ASCII with short lines stays 7bit.
struct BodyCodingCase {
    const char* name;
    std::vector<std::string> body;
    BodyTransport transport;
    const char* contentType;
    const char* transferEncoding; // "" for none (a plain message says nothing)
};

void PrintTo(const BodyCodingCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kLatin1Umlaut = "\xC3\xBC"; // one octet in ISO-8859-1, two in UTF-8

class MessageWriterBodyCodingTest : public MessageWriterTest, public ::testing::WithParamInterface<BodyCodingCase> {};

// The lines of text between its header block (or part header) and what follows.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST_P(MessageWriterBodyCodingTest, TransferEncodingFitsTheTransportAndTheLineLength)
{
    const BodyCodingCase& param = GetParam();
    message.SetBody(param.body);
    const std::string transfer = param.transferEncoding;
    for (const bool asPart : {false, true}) {
        SCOPED_TRACE(asPart ? "as a part" : "plain");
        if (asPart)
            message.Parts().AddAttachment(File("a.bin", "a"));

        const auto transcript = test::RecordWriter([&](MessageWriter& writer) {
            writer.SetTransport(param.transport);
            writer.WriteMessage(message);
        });

        ASSERT_FALSE(transcript.error);
        const std::vector<std::string> lines = LinesOf(transcript.received);
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 998u);
        const std::vector<std::string> label = {"Content-Type: " + std::string(param.contentType),
                                                "Content-Transfer-Encoding: " +
                                                    (transfer.empty() ? std::string("7bit") : transfer)};
        if (asPart) {
            EXPECT_NE(transcript.received.find(Wire(label)), std::string::npos) << transcript.received;
        } else {
            EXPECT_NE(transcript.received.find("\r\n" + label[0] + "\r\nMIME-Version: 1.0\r\n"), std::string::npos);
            if (transfer.empty())
                EXPECT_EQ(transcript.received.find("Content-Transfer-Encoding:"), std::string::npos);
            else
                EXPECT_NE(transcript.received.find("\r\nContent-Transfer-Encoding: " + transfer + "\r\n"),
                          std::string::npos);
        }
        if (transfer == "quoted-printable") {
            const size_t start = transcript.received.find("quoted-printable\r\n\r\n") + 20;
            const size_t end = asPart ? transcript.received.find("\r\n\r\n--", start) : std::string::npos;
            for (const std::string& line : LinesOf(transcript.received.substr(start, end - start)))
                EXPECT_LE(line.size(), 76u) << "soft line breaks keep quoted-printable lines short";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageWriterBodyCodingTest,
    ::testing::Values(
        BodyCodingCase{"Ascii998", {std::string(998, 'a')}, BodyTransport::SevenBit, "text/plain", ""},
        // RFC 2045, section 2.7: NUL and the other control characters but
        // TAB, CR, LF and FF go out quoted-printable, whatever the transport.
        BodyCodingCase{"Nul", {std::string("a\0b", 3)}, BodyTransport::EightBit, "text/plain", "quoted-printable"},
        BodyCodingCase{"Escape", {"a\x1B[2Jb"}, BodyTransport::EightBit, "text/plain", "quoted-printable"},
        BodyCodingCase{"Delete",
                       {"a\x7F"
                        "b"},
                       BodyTransport::SevenBit,
                       "text/plain",
                       "quoted-printable"},
        BodyCodingCase{"UmlautAndNul",
                       {kLatin1Umlaut + std::string("\0", 1)},
                       BodyTransport::EightBit,
                       "text/plain; charset=ISO-8859-1",
                       "quoted-printable"},
        BodyCodingCase{"TabAndFormFeed", {"a\tb\fc"}, BodyTransport::SevenBit, "text/plain", ""},
        BodyCodingCase{
            "Ascii999", {"kurz", std::string(999, 'a')}, BodyTransport::EightBit, "text/plain", "quoted-printable"},
        BodyCodingCase{
            "Ascii5000", {std::string(5000, 'a')}, BodyTransport::SevenBit, "text/plain", "quoted-printable"},
        BodyCodingCase{"AsciiLongAfterALineBreakInside",
                       {"a\n" + std::string(999, 'a')},
                       BodyTransport::EightBit,
                       "text/plain",
                       "quoted-printable"},
        BodyCodingCase{"UmlautsEightBit",
                       {"Gr" + kLatin1Umlaut +
                        "\xC3\x9F"
                        "e"},
                       BodyTransport::EightBit,
                       "text/plain; charset=ISO-8859-1",
                       "8bit"},
        BodyCodingCase{"UmlautsSevenBit",
                       {"Gr" + kLatin1Umlaut +
                        "\xC3\x9F"
                        "e"},
                       BodyTransport::SevenBit,
                       "text/plain; charset=ISO-8859-1",
                       "quoted-printable"},
        BodyCodingCase{"Umlauts998OctetsEightBit",
                       {std::string(997, 'a') + kLatin1Umlaut},
                       BodyTransport::EightBit,
                       "text/plain; charset=ISO-8859-1",
                       "8bit"},
        BodyCodingCase{"Umlauts999OctetsEightBit",
                       {std::string(998, 'a') + kLatin1Umlaut},
                       BodyTransport::EightBit,
                       "text/plain; charset=ISO-8859-1",
                       "quoted-printable"},
        BodyCodingCase{"Umlauts5000EightBit",
                       {std::string(5000, 'a') + kLatin1Umlaut},
                       BodyTransport::EightBit,
                       "text/plain; charset=ISO-8859-1",
                       "quoted-printable"},
        BodyCodingCase{
            "EuroSignEightBit", {"100 \xE2\x82\xAC"}, BodyTransport::EightBit, "text/plain; charset=UTF-8", "8bit"},
        BodyCodingCase{"EuroSignSevenBit",
                       {"100 \xE2\x82\xAC"},
                       BodyTransport::SevenBit,
                       "text/plain; charset=UTF-8",
                       "quoted-printable"}),
    [](const auto& info) { return std::string(info.param.name); });

// Quoted-printable keeps every byte: the coded lines of a body decode to the
// body in its charset.
TEST_F(MessageWriterTest, AQuotedPrintableBodyIsTheTextCoded)
{
    message.SetBody({"Gr" + kLatin1Umlaut +
                         "\xC3\x9F"
                         "e = viel",
                     ".", std::string(80, 'a')});

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    message.SetContentType("text/plain; charset=ISO-8859-1");
    message.SetContentTransferEncoding("quoted-printable");
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "text/plain; charset=ISO-8859-1") +
                  Wire({"", "Gr=FC=DFe =3D viel", "..", std::string(75, 'a') + "=", std::string(5, 'a')}));
}

// A text line that holds a boundary would end its part early (RFC 2046,
// section 5.1.1): the random part is drawn again until no line holds any
// of the message's boundaries.
struct BoundaryCase {
    const char* name;
    std::function<void(Message&)> compose;
    char chosen; // the letter of the random part the message gets
};

void PrintTo(const BoundaryCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageWriterBoundaryTest : public MessageWriterTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(MessageWriterBoundaryTest, NoTextLineHoldsABoundaryOfItsMessage)
{
    GetParam().compose(message);
    message.Parts().AddAttachment(File("a.bin", "a"));

    // "a" first, then "b", then "c".
    const auto transcript =
        test::RecordWriter([&](MessageWriter& writer) { writer.WriteMessage(message); }, test::RepeatedLetters("abc"));

    ASSERT_FALSE(transcript.error);
    const std::string mixed = test::Boundary(MessageWriter::kMixedBoundary, GetParam().chosen);
    // The header field may be folded before "boundary=".
    std::string unfolded = transcript.received;
    for (size_t fold = unfolded.find("\r\n "); fold != std::string::npos; fold = unfolded.find("\r\n ", fold))
        unfolded.erase(fold, 2);
    EXPECT_NE(unfolded.find("Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n"), std::string::npos);
    EXPECT_TRUE(transcript.received.ends_with("\r\n--" + mixed + "--\r\n"));
    // The text lines go out whole, between the delimiters of the chosen boundary.
    for (const std::string& line : message.Body())
        EXPECT_NE(transcript.received.find("\r\n" + line + "\r\n"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MessageWriterBoundaryTest,
    ::testing::Values(
        BoundaryCase{"NoBoundaryInTheText", [](Message& m) { m.SetBody({"Hallo"}); }, 'a'},
        BoundaryCase{"AnotherMessagesBoundary",
                     [](Message& m) { m.SetBody({"--" + test::Boundary(MessageWriter::kMixedBoundary, 'z')}); }, 'a'},
        BoundaryCase{"TheFixedPartAlone",
                     [](Message& m) { m.SetBody({"--" + std::string(MessageWriter::kMixedBoundary)}); }, 'a'},
        BoundaryCase{"MixedDelimiterLine",
                     [](Message& m) {
                         m.SetBody({"vorher", "--" + test::Boundary(MessageWriter::kMixedBoundary, 'a'), "nachher"});
                     },
                     'b'},
        BoundaryCase{"InsideALine",
                     [](Message& m) {
                         m.SetBody({"siehe " + test::Boundary(MessageWriter::kMixedBoundary, 'a') + " oben"});
                     },
                     'b'},
        BoundaryCase{"AlternativeAndThenMixed",
                     [](Message& m) {
                         m.SetBody({"--" + test::Boundary(MessageWriter::kAlternativeBoundary, 'a'),
                                    "--" + test::Boundary(MessageWriter::kMixedBoundary, 'b') + "--"});
                     },
                     'c'},
        BoundaryCase{"InATextPart",
                     [](Message& m) {
                         m.Parts().AddText({"--" + test::Boundary(MessageWriter::kAlternativeBoundary, 'a')});
                         m.Parts().AddText({"zwei"});
                     },
                     'b'}),
    [](const auto& info) { return std::string(info.param.name); });

// Without one of its own, every write gives the message a Message-ID from the
// system's random source, in the sender's domain (RFC 5322, section 3.6.4).
TEST_F(MessageWriterTest, EveryWriteGetsAMessageIdOfItsOwn)
{
    message.SetMessageId("");
    message.From().SetText("Absender <absender@Example.TEST>");
    WorkProgress progress;
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        std::string text;
        MessageWriter writer([&](std::string_view bytes) { text.append(bytes); }, progress);
        writer.WriteMessage(message);
        std::smatch id;
        ASSERT_TRUE(std::regex_search(text, id, std::regex("\r\nMessage-ID: (<[a-z0-9]{24}@Example\\.TEST>)\r\n")))
            << text;
        ids.insert(id[1].str());
        EXPECT_EQ(message.MessageId(), "") << "the message keeps none";
    }
    EXPECT_EQ(ids.size(), 20u);

    message.SetMessageId("<eigene@example.test>");
    const auto own = Write();
    EXPECT_NE(own.received.find("\r\nMessage-ID: <eigene@example.test>\r\n"), std::string::npos);
}

// The measure is the message as written, attachments counted by their size:
// SIZE (RFC 1870) is then exact for every file that reads as large as it is.
TEST_F(MessageWriterTest, TheMeasureIsTheSizeOfTheWrittenMessage)
{
    message.SetBody({"Gr" + kLatin1Umlaut +
                         "\xC3\x9F"
                         "e",
                     std::string(900, 'a'), ".", ""});
    for (const size_t size : {0, 1, 56, 57, 58, 1000})
        message.Parts().AddAttachment(File("datei" + std::to_string(size) + ".txt", std::string(size, '\n')));
    // Lines that end in LF and a last line without an end: CR LF for each.
    message.Parts().AddAttachment(File("m.eml", "Subject: x\n\nGr\xC3\xBC\xC3\x9F"
                                                "e\r\nzwei\nohne Ende"));
    // An HTML body with an image of its own.
    message.Html() = {"<p>Gr\xC3\xBC\xC3\x9F"
                      "e</p>",
                      "<img src=\"cid:a\">" + std::string(1000, 'x')};
    message.InlineParts().AddAttachment(File("bild.png", std::string(58, 'b'))).ExtraHeaders().Add("Content-ID: <a>");
    for (const BodyTransport transport : {BodyTransport::SevenBit, BodyTransport::EightBit}) {
        WorkProgress progress;
        std::vector<std::string> statuses;
        progress.OnStatus = [&](ConnectionStatus, const std::string& text) { statuses.push_back(text); };
        std::string text;
        MessageWriter writer([&](std::string_view bytes) { text.append(bytes); }, progress, test::RepeatedLetters());
        writer.SetTransport(transport);

        const MessageMeasure measure = writer.MeasureMessage(message);

        EXPECT_TRUE(statuses.empty()) << "measuring reports nothing";
        EXPECT_TRUE(text.empty()) << "measuring writes nothing";
        writer.WriteMessage(message);
        EXPECT_EQ(measure.size, static_cast<int64_t>(text.size()));
        EXPECT_EQ(measure.eightBit, transport == BodyTransport::EightBit);
        EXPECT_EQ(std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                  measure.eightBit);
    }
}

// Without SIZE the client asks only whether the message is 8-bit, and the
// writer then skips the text that quoted-printable or base64 carries; the
// answer must still be what the written message holds.
struct EightBitCase {
    const char* name;
    std::function<void(Message&, const std::function<std::string(std::string, std::string)>&)> compose;
};

void PrintTo(const EightBitCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageWriterMeasureEightBitTest : public MessageWriterTest,
                                         public ::testing::WithParamInterface<EightBitCase> {};

TEST_P(MessageWriterMeasureEightBitTest, AnswersWhatTheWrittenMessageHolds)
{
    GetParam().compose(message, [this](std::string name, std::string bytes) { return File(name, bytes); });
    for (const BodyTransport transport : {BodyTransport::SevenBit, BodyTransport::EightBit}) {
        WorkProgress progress;
        std::string text;
        MessageWriter writer([&](std::string_view bytes) { text.append(bytes); }, progress, test::RepeatedLetters());
        writer.SetTransport(transport);

        const bool eightBit = writer.MeasureEightBit(message).eightBit;

        EXPECT_TRUE(text.empty()) << "looking writes nothing";
        writer.WriteMessage(message);
        EXPECT_EQ(eightBit,
                  std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << (transport == BodyTransport::EightBit ? "8-bit transport" : "7-bit transport");
    }
}

const std::string kUmlautLine = "Gr"
                                "\xC3\xBC"
                                "\xC3\x9F"
                                "e";

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageWriterMeasureEightBitTest,
    ::testing::Values(
        EightBitCase{"AsciiBody",
                     [](Message& m, auto&) {
                         m.SetBody({"Hallo", "."});
                     }},
        EightBitCase{"AttachedMessageWithUmlauts",
                     [](Message& m, auto& file) {
                         m.Parts().AddAttachment(file("m.eml", "Subject: x\n\nGr"
                                                               "\xC3\xBC"
                                                               "\n"));
                     }},
        EightBitCase{"UmlautsInATextAttachment",
                     [](Message& m, auto& file) {
                         m.Parts().AddAttachment(file("t.txt", "Gr"
                                                               "\xC3\xBC"
                                                               "\n"));
                     }},
        EightBitCase{"UmlautBody", [](Message& m, auto&) { m.SetBody({kUmlautLine}); }},
        EightBitCase{"UmlautBodyWithOverlongLine",
                     [](Message& m, auto&) { m.SetBody({kUmlautLine + std::string(1200, 'a')}); }},
        // Whether the own body fits is found without converting it: the
        // umlaut takes two bytes in UTF-8 and one octet in ISO-8859-1.
        EightBitCase{"UmlautAsOctet998", [](Message& m, auto&) { m.SetBody({std::string(997, 'a') + "\xC3\xBC"}); }},
        EightBitCase{"UmlautAsOctet999", [](Message& m, auto&) { m.SetBody({std::string(998, 'a') + "\xC3\xBC"}); }},
        // A line of more bytes than an SMTP line holds that fits in ISO-8859-1.
        EightBitCase{"SixHundredUmlauts",
                     [](Message& m, auto&) {
                         std::string line;
                         for (int i = 0; i < 600; ++i)
                             line += "\xC3\xBC";
                         m.SetBody({line});
                     }},
        EightBitCase{"EuroSignAsByte998",
                     [](Message& m, auto&) { m.SetBody({std::string(995, 'a') + "\xE2\x82\xAC"}); }},
        EightBitCase{"EuroSignAsByte999",
                     [](Message& m, auto&) { m.SetBody({std::string(996, 'a') + "\xE2\x82\xAC"}); }},
        EightBitCase{"OverlongUmlautLineSetTo8bit",
                     [](Message& m, auto&) {
                         m.SetBody({kUmlautLine + std::string(1200, 'a')});
                         m.SetContentTransferEncoding("8bit");
                     }},
        EightBitCase{"OverlongUmlautLineOfAnotherType",
                     [](Message& m, auto&) {
                         m.SetBody({kUmlautLine + std::string(1200, 'a')});
                         m.SetContentType("text/html");
                     }},
        EightBitCase{"UmlautBodyBesideAttachment",
                     [](Message& m, auto& file) {
                         m.SetBody({kUmlautLine});
                         m.Parts().AddAttachment(file("Zahlen.bin", std::string(300, '\xFF')));
                     }},
        EightBitCase{"UmlautTextPartsQuotedPrintable",
                     [](Message& m, auto&) {
                         m.Parts().AddText({kUmlautLine});
                         m.Parts().AddText({"zwei"});
                     }},
        EightBitCase{"UmlautTextPartSentAs8bit",
                     [](Message& m, auto&) {
                         m.Parts().AddText({kUmlautLine}).SetContentTransferEncoding("8bit");
                         m.Parts().AddText({"zwei"});
                     }},
        EightBitCase{"UmlautTextPartInBase64",
                     [](Message& m, auto&) {
                         m.Parts().AddText({kUmlautLine}).SetContentTransferEncoding("base64");
                         m.Parts().AddText({"zwei"});
                     }},
        EightBitCase{"UmlautSubjectOnly", [](Message& m, auto&) { m.SetSubject(kUmlautLine); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageWriterTest, MissingAttachmentFailsAfterItsDelimiter)
{
    const std::string missing = (dir.Path() / "fehlt.pdf").string();
    message.Parts().AddAttachment(missing);
    message.SetBody({"Hallo"});

    const auto transcript = Write();

    ASSERT_TRUE(transcript.error);
    try {
        std::rethrow_exception(transcript.error);
    } catch (const platform::FileOpenError& error) {
        EXPECT_EQ(error.Message(), ("Datei " + missing + " kann nicht geöffnet werden"));
    }
    const std::string lastLines = Wire({"Hallo", "", "--" + Mixed});
    ASSERT_GE(transcript.received.size(), lastLines.size());
    EXPECT_EQ(transcript.received.substr(transcript.received.size() - lastLines.size()), lastLines);
}

// The attachment is coded while it goes out, a block at a time: a sink that
// breaks, as a connection does, ends the write long before the file is
// coded.
TEST_F(MessageWriterTest, ASinkThatFailsWhileTheAttachmentStreamsEndsTheWrite)
{
    message.Parts().AddAttachment(File("gross.bin", std::string(8 << 20, 'x')));
    WorkProgress progress;
    size_t taken = 0;
    MessageWriter writer(
        [&](std::string_view text) {
            taken += text.size();
            if (taken > 100000)
                throw Error("broken");
        },
        progress, test::RepeatedLetters());

    EXPECT_THROW(writer.WriteMessage(message), Error);
    EXPECT_LT(taken, size_t{1} << 20) << "far less than the coded file of 11 MB";
}

// The writer makes the message text and nothing more: a sink that stores it
// (a sent copy as a file, say) gets it without the dot-stuffing and the
// line-end repairs of message data.
TEST_F(MessageWriterTest, AStringSinkGetsTheMessageTextAsItIs)
{
    message.SetBody({".", "eins\nzwei", "Ende"});
    message.Parts().AddAttachment(File("punkt.txt", ".\n"));
    WorkProgress progress;
    std::vector<std::string> statuses;
    progress.OnStatus = [&](ConnectionStatus, const std::string& text) { statuses.push_back(text); };
    std::string text;
    MessageWriter writer([&](std::string_view bytes) { text.append(bytes); }, progress, test::RepeatedLetters());

    writer.WriteMessage(message);

    EXPECT_EQ(text, HeaderWire(message, "multipart/mixed; boundary=\"" + Mixed + "\"") +
                        Wire({"",
                              Preamble,
                              "",
                              "--" + Mixed,
                              "Content-Type: text/plain",
                              "Content-Transfer-Encoding: 7bit",
                              "",
                              ".",
                              "eins\nzwei",
                              "Ende",
                              "",
                              "--" + Mixed,
                              "Content-Type: text/plain;",
                              "        name=\"punkt.txt\"",
                              "Content-Transfer-Encoding: base64",
                              "Content-Disposition: attachment;",
                              "        filename=\"punkt.txt\"",
                              "",
                              "Lgo=",
                              "",
                              "--" + Mixed + "--"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Anlage wird codiert"}));
}

// Files of /proc report the size 0: the attachment is coded to the end of
// what reading gives, not to the size the file reports.
TEST_F(MessageWriterTest, AnAttachmentIsCodedToItsEndWhateverSizeItReports)
{
    const std::string content = platform::ReadWholeFile("/proc/version");
    ASSERT_GT(content.size(), 57u);
    message.Parts().AddAttachment("/proc/version");

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_NE(transcript.received.find("\r\n" + EncodeTextBase64(content.substr(0, 57)) + "\r\n"), std::string::npos);
    const size_t last = content.size() / 57 * 57;
    EXPECT_NE(transcript.received.find("\r\n" + EncodeTextBase64(content.substr(last)) + "\r\n"), std::string::npos);
}

// /proc/self/mem opens, but its first page cannot be read: an attachment that
// fails once it is being read.
TEST_F(MessageWriterTest, AnAttachmentThatCannotBeReadNamesTheFile)
{
    message.Parts().AddAttachment("/proc/self/mem");

    const auto transcript = Write();

    ASSERT_TRUE(transcript.error);
    try {
        std::rethrow_exception(transcript.error);
    } catch (const platform::FileReadError& error) {
        EXPECT_EQ(error.Message(), "Datei /proc/self/mem kann nicht gelesen werden");
    }
}

// How an attachment goes out by its name and bytes: a message file as the
// lines it holds (RFC 2046, section 5.2.1, allows no coding), unless it
// cannot; a text with the charset of its bytes; anything else in base64.
struct AttachmentFormCase {
    const char* name;
    const char* fileName;
    std::string content;
    BodyTransport transport;
    std::vector<std::string> part; // from Content-Type to the line after the content
};

void PrintTo(const AttachmentFormCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageWriterAttachmentFormTest : public MessageWriterTest,
                                        public ::testing::WithParamInterface<AttachmentFormCase> {};

TEST_P(MessageWriterAttachmentFormTest, TypeAndTransferFollowTheBytes)
{
    const AttachmentFormCase& param = GetParam();
    message.Parts().AddAttachment(File(param.fileName, param.content));

    const auto transcript = test::RecordWriter([&](MessageWriter& writer) {
        writer.SetTransport(param.transport);
        writer.WriteMessage(message);
    });

    ASSERT_FALSE(transcript.error);
    const std::string expected = Wire(param.part) + "--" + Mixed + "--\r\n";
    EXPECT_TRUE(transcript.received.ends_with(expected)) << transcript.received;
}

std::vector<std::string> PartOf(const std::string& type, const std::string& name, const std::string& transfer,
                                std::vector<std::string> content)
{
    std::vector<std::string> lines = {"Content-Type: " + type + ";",
                                      "        name=\"" + name + "\"",
                                      "Content-Transfer-Encoding: " + transfer,
                                      "Content-Disposition: attachment;",
                                      "        filename=\"" + name + "\"",
                                      ""};
    lines.insert(lines.end(), content.begin(), content.end());
    lines.emplace_back();
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MessageWriterAttachmentFormTest,
    ::testing::Values(
        AttachmentFormCase{"MessageWithLineFeeds", "m.eml", "Subject: x\n\n.punkt\nEnde", BodyTransport::SevenBit,
                           PartOf("message/rfc822", "m.eml", "7bit", {"Subject: x", "", "..punkt", "Ende"})},
        AttachmentFormCase{"MessageWithCrLf", "M.EML", "Subject: x\r\n\r\nEnde\r\n", BodyTransport::SevenBit,
                           PartOf("message/rfc822", "M.EML", "7bit", {"Subject: x", "", "Ende"})},
        AttachmentFormCase{"EightBitMessageOverEightBit", "m.eml", "Subject: x\n\nK\xC3\xB6ln\n",
                           BodyTransport::EightBit,
                           PartOf("message/rfc822", "m.eml", "8bit", {"Subject: x", "", "K\xC3\xB6ln"})},
        AttachmentFormCase{"EightBitMessageOverSevenBit", "m.eml", "K\xC3\xB6ln", BodyTransport::SevenBit,
                           PartOf("application/octet-stream", "m.eml", "base64", {"S8O2bG4="})},
        AttachmentFormCase{"MessageWithANul", "m.eml", std::string("a\0b", 3), BodyTransport::EightBit,
                           PartOf("application/octet-stream", "m.eml", "base64", {"YQBi"})},
        AttachmentFormCase{"MessageWithABareCr", "m.eml", "a\rb\n", BodyTransport::EightBit,
                           PartOf("application/octet-stream", "m.eml", "base64", {"YQ1iCg=="})},
        AttachmentFormCase{"MessageWithALineOf999", "m.eml", std::string(999, 'a'), BodyTransport::EightBit,
                           PartOf("application/octet-stream", "m.eml", "base64",
                                  [] {
                                      // 17 lines of 57 bytes, and 30 bytes.
                                      std::vector<std::string> lines(17, FullLineOfA);
                                      lines.push_back(FullLineOfA.substr(0, 40));
                                      return lines;
                                  }())},
        AttachmentFormCase{"AsciiText", "t.txt", "Koeln\n", BodyTransport::EightBit,
                           PartOf("text/plain", "t.txt", "base64", {"S29lbG4K"})},
        AttachmentFormCase{"Utf8Text", "t.csv", "K\xC3\xB6ln", BodyTransport::EightBit,
                           PartOf("text/csv; charset=UTF-8", "t.csv", "base64", {"S8O2bG4="})},
        AttachmentFormCase{"Windows1252Text", "t.txt", "K\xF6ln", BodyTransport::EightBit,
                           PartOf("text/plain; charset=windows-1252", "t.txt", "base64", {"S/Zsbg=="})}),
    [](const auto& info) { return std::string(info.param.name); });

// RFC 1870: the size declared before MAIL is the size sent. A file that has
// grown or shrunk since it was measured ends the message with an error that
// names it, and no byte beyond the measured size goes out.
TEST_F(MessageWriterTest, AnAttachmentThatChangedItsSizeSinceTheMeasureEndsTheWrite)
{
    for (const bool grows : {true, false}) {
        SCOPED_TRACE(grows ? "grows" : "shrinks");
        const std::string path = File(grows ? "wächst.bin" : "schrumpft.eml", std::string(100, 'a'));
        message.Parts().Clear();
        message.Parts().AddAttachment(path);
        WorkProgress progress;
        std::string text;
        MessageWriter writer([&](std::string_view bytes) { text.append(bytes); }, progress, test::RepeatedLetters());
        const MessageMeasure measure = writer.MeasureMessage(message);
        ASSERT_EQ(measure.attachmentSizes, std::vector<int64_t>{100});
        File(grows ? "wächst.bin" : "schrumpft.eml", std::string(grows ? 101 : 99, 'b'));

        try {
            writer.WriteMessage(message, measure);
            FAIL() << "written";
        } catch (const Error& error) {
            EXPECT_EQ(error.Message(), "Die Datei " + path +
                                           " hat ihre Größe während des Sendens geändert; die Nachricht wurde "
                                           "nicht gesendet.");
        }
        EXPECT_EQ(text.find("YmJi"), std::string::npos) << "no byte of the changed file goes out";
        EXPECT_EQ(text.find("bbb"), std::string::npos) << "no byte of the changed file goes out";
    }
}

} // namespace
} // namespace sendolin
