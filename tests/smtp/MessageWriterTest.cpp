#include "smtp/MessageWriter.h"

#include "coders/Base64Encoder.h"
#include "SmtpFixtures.h"
#include "net/WorkProgress.h"
#include "platform/PlatformErrors.h"
#include "platform/Files.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sendolin {
namespace {

using test::HeaderWire;
using test::RecordWriter;
using test::Wire;

const std::string Mixed(MessageWriter::MixedBoundary);
const std::string Related(MessageWriter::RelatedBoundary);
const std::string Alternative(MessageWriter::AlternativeBoundary);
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
        message.Recipients().Add().SetAddress("empfaenger@example.test");
        message.SetSubject("Bericht");
        message.SetContentType("text/plain");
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
    Attachment& attachment = message.Parts().AddAttachment(File("C:\\Daten\\Bericht.pdf", bytes));
    message.SetBody({"Hallo", "."});

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/mixed; boundary=\"=_NextPart_2rfksadvnqw3nerasdf\"") +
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
                        "Content-Type: application/octet-stream;",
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

    // The defaults stay with the part.
    EXPECT_EQ(attachment.ContentType(), "application/octet-stream");
    EXPECT_EQ(attachment.ContentTransfer(), "base64");
    EXPECT_EQ(attachment.ContentDisposition(), "attachment");
    EXPECT_EQ(message.ContentType(), "text/plain");
}

// Body lines as they are stored, and as they must go out: dot-stuffed
// (RFC 5321, section 4.5.2), and split wherever a line holds CR or LF, so
// that nothing in the body can end the data early or pass as a command.
const std::vector<std::string> StoredBody = {
    "Hallo", ".", "..x", "Test.", "eins\r\n.\r\nMAIL FROM:<x@example.test>", "zwei\nzwei", "drei\rdrei", "", ".\r",
};
const std::vector<std::string> SentBody = {
    "Hallo", "..", "...x", "Test.", "eins", "..", "MAIL FROM:<x@example.test>", "zwei", "zwei", "drei", "drei", "",
    "..", "",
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

class MessageWriterAttachmentSizeTest : public MessageWriterTest, public ::testing::WithParamInterface<AttachmentSizeCase> {};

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
    EXPECT_NE(transcript.received.find(Wire({"        name=\"a b.txt\"", "Content-Transfer-Encoding: base64",
                                             "Content-Disposition: attachment;", "        filename=\"a b.txt\""})),
              std::string::npos)
        << transcript.received;
    // No folder name of the sender goes out.
    EXPECT_EQ(transcript.received.find(dir.Path().filename().string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, MessageWriterFileNameTest,
                         ::testing::Values(FileNameCase{"WindowsPath", "D:\\x\\a b.txt"},
                                           FileNameCase{"LinuxPath", "x/a b.txt"},
                                           FileNameCase{"DriveOnly", "C:a b.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PartTypeCase {
    const char* name;
    const char* contentType;
    const char* transfer;
    std::vector<std::string> expectedHeader;  // the part header up to its disposition
    const char* typeAfterwards;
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
    attachment.SetContentTransfer(GetParam().transfer);

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    std::vector<std::string> expected = {"--" + Mixed};
    expected.insert(expected.end(), GetParam().expectedHeader.begin(), GetParam().expectedHeader.end());
    // Whatever the case of its name, the transfer encoding is base64.
    expected.insert(expected.end(), {"Content-Disposition: attachment;", "        filename=\"t.bin\"", "", "YWJj"});
    EXPECT_NE(transcript.received.find(Wire(expected)), std::string::npos) << transcript.received;
    EXPECT_EQ(attachment.ContentType(), GetParam().typeAfterwards);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MessageWriterAttachmentTypeTest,
    ::testing::Values(
        PartTypeCase{"Defaults",
                     "",
                     "",
                     {"Content-Type: application/octet-stream;", "        name=\"t.bin\"",
                      "Content-Transfer-Encoding: base64"},
                     "application/octet-stream"},
        PartTypeCase{"OwnTypeKept",
                     "image/png",
                     "",
                     {"Content-Type: image/png;", "        name=\"t.bin\"", "Content-Transfer-Encoding: base64"},
                     "image/png"},
        PartTypeCase{"UpperCaseBase64KeepsTheEmptyType",
                     "",
                     "BASE64",
                     {"Content-Type: ;", "        name=\"t.bin\"", "Content-Transfer-Encoding: BASE64"},
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageWriterTest, TwoTextPartsMakeAnAlternativeBodyWithoutTheOwnBody)
{
    message.SetBody({"nicht senden"});
    TextPart& plain = message.Parts().AddText(
        {"Grüße = viel", ".punkt", std::string(75, 'a') + ".b", "zeile\r\n.\r\nRSET"});
    TextPart& html = message.Parts().AddText({"<p>x</p>", ".y"});
    html.SetContentType("text/html");
    html.SetContentTransfer("7bit");

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/alternative; boundary=\"=_NextPart_2rfksadvnqw3nerasdf\"") +
                  Wire({"",
                        Preamble,
                        "",
                        "--" + Mixed,
                        "Content-Type: text/plain",
                        "Content-Transfer-Encoding: quoted-printable",
                        "",
                        "Gr=FC=DFe =3D viel",
                        "..punkt",
                        // The soft line break puts the "." at the start of a
                        // line: it is stuffed there, after coding.
                        std::string(75, 'a') + "=",
                        "..b",
                        "zeile",
                        "..",
                        "RSET",
                        "",
                        "--" + Mixed,
                        "Content-Type: text/html",
                        "Content-Transfer-Encoding: 7bit",
                        "",
                        "<p>x</p>",
                        "..y",
                        "",
                        "--" + Mixed + "--"}));
    EXPECT_EQ(plain.ContentType(), "text/plain");
    EXPECT_EQ(plain.ContentTransfer(), "quoted-printable");
}

TEST_F(MessageWriterTest, ContentIdMakesARelatedBodyWithTheTextPartsFirst)
{
    Attachment& picture = message.Parts().AddAttachment(File("bild.png", "abc"));
    picture.SetContentType("image/png");
    picture.ExtraHeaders().WriteValue("Content-ID", "<bild@example.test>");
    for (const char* text : {"eins", "zwei"}) {
        TextPart& part = message.Parts().AddText({text});
        part.SetContentTransfer("7bit");
    }

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/related; type=\"multipart/alternative\"; "
                                  "boundary=\"=_NextPart_2relrfksadvnqw3nerasdf\"") +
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

TEST_F(MessageWriterTest, OneTextPartStopsAfterTheHeaderBlock)
{
    message.Parts().AddText({"allein"});

    const auto transcript = Write();

    ASSERT_TRUE(transcript.error);
    try {
        std::rethrow_exception(transcript.error);
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), "Ungültige Anzahl für Text. TIdText muß größer als 1 sein");
    }
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "multipart/alternative; boundary=\"=_NextPart_2rfksadvnqw3nerasdf\""));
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
    EXPECT_EQ(plain.received.find("MIME-Version"), std::string::npos);

    // CharSet is appended once, however often the message is written.
    message.SetCharSet("ISO-8859-1");
    ASSERT_FALSE(Write().error);
    const auto again = Write();
    ASSERT_FALSE(again.error);
    EXPECT_EQ(again.received, HeaderWire(message, "text/plain;ISO-8859-1") + Wire({"", "Hallo"}));
}

TEST_F(MessageWriterTest, JapaneseBodyIsConvertedBeforeItIsDotStuffed)
{
    const test::ScopedLocale japanese("ja_JP");
    // HIRAGANA LETTER A is 0x2422 in JIS X 0208.
    message.SetBody({".あ", "あ\r\n."});

    const auto transcript = Write();

    ASSERT_FALSE(transcript.error);
    message.SetContentTransferEncoding("7bit");
    EXPECT_EQ(transcript.received,
              HeaderWire(message, "text/plain; charset=ISO-2022-JP") +
                  Wire({"", "..\x1b$B$\"\x1b(B", "\x1b$B$\"\x1b(B", ".."}));
}

TEST_F(MessageWriterTest, EightBitBodyTextIsLabelledWithItsCharset)
{
    message.SetBody({"Grüße"});
    const auto plain = Write();
    ASSERT_FALSE(plain.error);
    EXPECT_EQ(message.ContentType(), "text/plain") << "the message keeps its own fields";
    EXPECT_EQ(message.ContentTransferEncoding(), "");
    message.SetContentTransferEncoding("8bit");
    EXPECT_EQ(plain.received, HeaderWire(message, "text/plain; charset=ISO-8859-1") + Wire({"", "Gr\xFC\xDF" "e"}));
    message.SetContentTransferEncoding("");

    message.Parts().AddAttachment(File("a.bin", "a"));
    const auto withAttachment = Write();
    ASSERT_FALSE(withAttachment.error);
    EXPECT_NE(withAttachment.received.find(Wire({"--" + Mixed, "Content-Type: text/plain; charset=ISO-8859-1",
                                                 "Content-Transfer-Encoding: 8bit", "", "Gr\xFC\xDF" "e"})),
              std::string::npos)
        << withAttachment.received;
}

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
        progress);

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
    MessageWriter writer([&](std::string_view bytes) { text.append(bytes); }, progress);

    writer.WriteMessage(message);

    EXPECT_EQ(text, HeaderWire(message, "multipart/mixed; boundary=\"=_NextPart_2rfksadvnqw3nerasdf\"") +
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
                              "Content-Type: application/octet-stream;",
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

} // namespace
} // namespace sendolin
