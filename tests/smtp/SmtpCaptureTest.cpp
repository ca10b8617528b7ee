// Deliveries to a real SMTP server, read back with Python's email package:
// what arrives must parse as the mail that was composed.

#include "smtp/SmtpClient.h"

#include "CaptureServer.h"
#include "OpensslCertificates.h"
#include "SmtpFixtures.h"
#include "mail/Message.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "net/TlsError.h"
#include "platform/Files.h"
#include "smtp/SmtpReplyError.h"
#include "support/Python.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>

namespace sendolin {
namespace {

// Prints, in UTF-8, what the first delivered message says: subject,
// addresses (display name|address), envelope, the lines of the body part,
// and length and SHA-256 of every attachment and of every original file
// named on the lines after the mail folder.
constexpr const char* ReadBackScript = R"PY(
import email, hashlib, json, os, sys
from email import policy

lines = sys.stdin.read().splitlines()
folder, originals = lines[0], lines[1:]
with open(os.path.join(folder, "1.eml"), "rb") as f:
    msg = email.message_from_binary_file(f, policy=policy.default)
with open(os.path.join(folder, "1.json")) as f:
    envelope = json.load(f)

def addresses(name):
    header = msg[name]
    if header is None:
        return "-"
    return ", ".join(f"{a.display_name}|{a.addr_spec}" for a in header.addresses)

def digest(data):
    return f"{len(data)} {hashlib.sha256(data).hexdigest()}"

out = [f"subject: {msg['subject']}"]
for name in ("from", "to", "cc", "bcc"):
    out.append(f"{name}: {addresses(name)}")
out.append(f"envelope: {envelope['mail_from']} -> {', '.join(envelope['rcpt_tos'])}")
body = next(p for p in msg.walk() if not p.is_multipart() and p.get_content_type() == "text/plain"
            and p.get_filename() is None)
text = body.get_payload(decode=True).decode(body.get_content_charset("us-ascii")).replace("\r\n", "\n")
out += [f"body: {line}" for line in text.removesuffix("\n").split("\n")]
for part in msg.iter_attachments():
    out.append(f"attachment: {part.get_filename()} {digest(part.get_payload(decode=True))}")
for path in originals:
    with open(path, "rb") as f:
        out.append(f"original: {os.path.basename(path)} {digest(f.read())}")
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
)PY";

// Splits at "\n", which getline drops. An empty line in the middle is kept, while the newline at
// the very end adds no element: "a\n\nb\n" gives "a", "", "b". A "\r" would stay in the line and
// make a comparison fail.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that begin with prefix, without it.
std::vector<std::string> Tagged(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> tagged;
    // The order of the lines is kept, and a line that is nothing but the prefix gives an empty
    // string, so empty body lines are not lost. The prefixes are passed with colon and blank:
    // "body: " therefore does not pick up "body encoding: ".
    for (const std::string& line : lines)
        if (line.starts_with(prefix))
            tagged.push_back(line.substr(prefix.size()));
    return tagged;
}

// Holds a composed message and an unconnected client, made anew for each test. A test adds body,
// attachments and server options, calls Deliver, and then judges the result by what the server
// stored, mostly through one of the Python scripts.
class SmtpClientCaptureTest : public ::testing::Test {
protected:
    SmtpClientCaptureTest()
    {
        // The umlauts in display name and subject force a header coding, which the Python parser
        // must undo. The two To addresses, one bare and one with a name, check that both forms
        // survive in one list.
        message.From().SetText("Jürgen Müller <sender@example.test>");
        message.SetSubject("Grüße aus Köln");
        message.To().SetAddressesText("an@example.test, Zweite Person <zwei@example.test>");
        message.Cc().SetAddressesText("Kollegin <cc@example.test>");
        message.Bcc().SetAddressesText("bcc@example.test");
        message.SetContentType("text/plain");
    }

    // DeliverAndClose hands a failure back as an exception_ptr, null for success. It is rethrown
    // here with its type intact, so tests can catch SmtpReplyError or TlsError. The TLS tests pass
    // "localhost", so that the certificate is checked against a name rather than an address.
    void Deliver(const test::CaptureServer& server, const std::string& host = "127.0.0.1")
    {
        if (const std::exception_ptr error = test::DeliverAndClose(smtp, message, server, host))
            std::rethrow_exception(error);
    }

    // Members are destroyed in reverse order, so the folder with the attachment files outlasts the
    // message that refers to them and the client that sends them.
    test::TempDir files;
    Message message;
    SmtpClient smtp;
};

TEST_F(SmtpClientCaptureTest, DeliveredMessageReadsBackAsComposed)
{
    // Lines that begin with a dot must be escaped on the wire, because a lone dot ends the message
    // data. The element with embedded line breaks is the hardest: unescaped, its dot would end the
    // mail and RSET would be taken as a command. It should come back as three lines, so seven
    // elements become nine.
    message.SetBody({"Hallo Welt,", ".", ".versteckt", "..", "Vorher\r\n.\r\nRSET", "Grüße", "Ende"});
    // 300 * 1024 + 17 is 307217 bytes, two more than a multiple of three, so a base64 coding has
    // to end in a padded group. The zeros are overwritten below.
    std::string binary(300 * 1024 + 17, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. The cast keeps
    // the low byte of each number, which lets NUL, CR, LF and bytes above 127 occur.
    std::mt19937 random(7);
    for (char& byte : binary)
        byte = static_cast<char>(random());
    // A text file with a leading dot, a lone dot and both kinds of line ending: the digest below
    // shows whether dot escaping or newline conversion touched the content.
    const std::string note = files.Write("notiz.txt", ".punkt\r\n.\r\nzeile\n");
    const std::string data = files.Write("daten.bin", binary);
    message.Parts().AddAttachment(note);
    message.Parts().AddAttachment(data);
    test::CaptureServer server;

    Deliver(server);

    // The script takes the mail folder from the first input line and the paths of the original
    // files from the lines after it, in the order in which they were attached.
    const auto lines = SplitLines(test::RunPython(ReadBackScript, server.MailDir() + "\n" + note + "\n" + data + "\n"));
    EXPECT_EQ(Tagged(lines, "subject: "), std::vector<std::string>{"Grüße aus Köln"});
    EXPECT_EQ(Tagged(lines, "from: "), std::vector<std::string>{"Jürgen Müller|sender@example.test"});
    EXPECT_EQ(Tagged(lines, "to: "), std::vector<std::string>{"|an@example.test, Zweite Person|zwei@example.test"});
    EXPECT_EQ(Tagged(lines, "cc: "), std::vector<std::string>{"Kollegin|cc@example.test"});
    // The script prints "-" for a header that is absent. The blind recipient must not show up in
    // the mail, yet has to be among the envelope recipients checked next.
    EXPECT_EQ(Tagged(lines, "bcc: "), std::vector<std::string>{"-"});
    EXPECT_EQ(Tagged(lines, "envelope: "),
              std::vector<std::string>{
                  "sender@example.test -> an@example.test, zwei@example.test, cc@example.test, bcc@example.test"});
    EXPECT_EQ(Tagged(lines, "body: "), (std::vector<std::string>{"Hallo Welt,", ".", ".versteckt", "..", "Vorher", ".",
                                                                 "RSET", "Grüße", "Ende"}));
    const auto attachments = Tagged(lines, "attachment: ");
    // The count comes first, since two empty lists would also compare equal. After that each pair
    // must agree in file name, length and SHA-256, and the order must match too.
    EXPECT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments, Tagged(lines, "original: "));
    // One message, however its body lines looked.
    EXPECT_FALSE(platform::FileExists(server.File("2.eml")));
}

TEST_F(SmtpClientCaptureTest, EveryScriptReadsBackExactly)
{
    const std::string subject = "Rechnung „5“ – 100 € Łódź Příliš Отчёт Καλημέρα 日本語 中文 🎉";
    message.SetSubject(subject);
    message.From().SetText("Jörg „Chef“ € <sender@example.test>");
    message.To().SetAddressesText("Łódź Příliš <an@example.test>, Отчёт Καλημέρα <zwei@example.test>");
    message.Cc().SetAddressesText("日本 中文 🎉 <cc@example.test>");
    message.SetBody({"Grüße, Jörg Weiß", "Rechnung „5“ – 100 € — „Angebot“", "Zażółć gęślą jaźń, Łódź",
                     "Příliš žluťoučký kůň", "Отчёт за квартал", "Καλημέρα κόσμε", "日本語の本文", "中文正文", "🎉🎂"});
    // The folder's own name is in Cyrillic, so the path, not only the file name, must be opened
    // correctly. The script compares base names, so a folder name leaking into the attachment's
    // name would fail.
    std::filesystem::create_directory(files.Path() / "Отчёты");
    std::vector<std::string> paths;
    // The second name has a semicolon, quotes and a blank, which carry meaning in header
    // parameters and need quoting or coding. The third is long and mixes scripts, so its coded
    // form cannot fit on one short header line.
    for (const std::string& name : {std::string("Prüfbericht Ärger.pdf"), std::string("Łódź; \"x\".bin"),
                                    std::string("Отчёт за квартал — Καλημέρα 日本語 中文 🎉 und ein langer Name.txt")}) {
        paths.push_back(files.Write("Отчёты/" + name, "Inhalt von " + name));
        message.Parts().AddAttachment(paths.back());
    }
    test::CaptureServer server;

    Deliver(server);

    std::string input = server.MailDir() + "\n";
    for (const std::string& path : paths)
        input += path + "\n";
    const auto lines = SplitLines(test::RunPython(ReadBackScript, input));
    EXPECT_EQ(Tagged(lines, "subject: "), std::vector<std::string>{subject});
    EXPECT_EQ(Tagged(lines, "from: "), std::vector<std::string>{"Jörg „Chef“ €|sender@example.test"});
    EXPECT_EQ(Tagged(lines, "to: "),
              std::vector<std::string>{"Łódź Příliš|an@example.test, Отчёт Καλημέρα|zwei@example.test"});
    EXPECT_EQ(Tagged(lines, "cc: "), std::vector<std::string>{"日本 中文 🎉|cc@example.test"});
    // The composed lines can serve as the expectation because none of them contains a line break;
    // each element comes back as exactly one line.
    EXPECT_EQ(Tagged(lines, "body: "), message.Body());
    const auto attachments = Tagged(lines, "attachment: ");
    EXPECT_EQ(attachments.size(), 3u);
    EXPECT_EQ(attachments, Tagged(lines, "original: "));
}

TEST_F(SmtpClientCaptureTest, LoginWithTheRightCredentialsIsAccepted)
{
    test::CaptureServer server({"--auth-login", "anna:geheim"});
    smtp.SetLoginType(LoginType::Password);
    smtp.SetUserId("anna");
    smtp.SetPassword("geheim");
    message.SetBody({"Hallo"});

    Deliver(server);

    // This is the server's own record of the session. A mail that merely arrived would not prove
    // that the login took place.
    EXPECT_NE(test::TempDir::Read(server.File("1.json")).find("\"authenticated\": true"), std::string::npos);
}

TEST_F(SmtpClientCaptureTest, LoginWithAWrongPasswordFailsWithTheServersReply)
{
    test::CaptureServer server({"--auth-login", "anna:geheim"});
    smtp.SetLoginType(LoginType::Password);
    smtp.SetUserId("anna");
    smtp.SetPassword("falsch");
    message.SetBody({"Hallo"});

    try {
        Deliver(server);
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not see it. An exception of an unrelated type escapes and is reported by
        // GoogleTest.
        FAIL() << "no error";
    } catch (const SmtpReplyError& error) {
        // 535 is the SMTP reply for rejected credentials. The message must begin with the code as
        // well, so that the user sees the server's answer, and the check after the handler makes
        // sure that no mail was stored.
        EXPECT_EQ(error.ReplyCode(), 535);
        EXPECT_TRUE(error.Message().starts_with("535 ")) << error.Message();
    }
    EXPECT_FALSE(platform::FileExists(server.File("1.eml")));
}

// Prints what the first delivered message carries beyond its texts: the
// fields a reader and a spam filter look at, the transfer encoding of the
// body part, the longest line of the stored message, and each attachment's
// name, type, length and SHA-256 (the originals' on the lines after the mail
// folder, by the same name).
constexpr const char* ReadBackPartsScript = R"PY(
import email, hashlib, os, sys
from email import policy

lines = sys.stdin.read().splitlines()
folder, originals = lines[0], lines[1:]
with open(os.path.join(folder, "1.eml"), "rb") as f:
    raw = f.read()
msg = email.message_from_bytes(raw, policy=policy.default)

def digest(data):
    return f"{len(data)} {hashlib.sha256(data).hexdigest()}"

out = [f"{name}: {msg[name]}" for name in ("mime-version", "message-id", "x-priority")]
longest = max(len(line) for line in raw.split(b"\r\n"))
out.append(f"longest line: {longest}")
body = next(p for p in msg.walk() if not p.is_multipart() and p.get_content_type() == "text/plain"
            and p.get_filename() is None)
out.append(f"body encoding: {body['content-transfer-encoding']}")
text = body.get_payload(decode=True).decode(body.get_content_charset("us-ascii"))
out += [f"body: {line}" for line in text.removesuffix("\r\n").split("\r\n")]
for part in msg.iter_attachments():
    out.append(f"attachment: {part.get_filename()}|{part.get_content_type()}|{digest(part.get_payload(decode=True))}")
for path in originals:
    with open(path, "rb") as f:
        out.append(f"original: {os.path.basename(path)}|{digest(f.read())}")
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
)PY";

// The same message through a server that takes 8-bit text, one that takes
// 7-bit text only, and one that announces SIZE: every text and every byte
// comes back, whatever coding the way needed. aiosmtpd refuses lines over
// 1000 octets, so the long paragraph arrives only when it was coded.
class SmtpClientCaptureRoundTripTest : public SmtpClientCaptureTest,
                                       public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SmtpClientCaptureRoundTripTest, EveryTextAndByteComesBack)
{
    std::string paragraph;
    // The sentence takes 62 bytes in UTF-8, so the loop stops after 81 rounds with 5022 bytes, all
    // in one line and ending in a blank.
    while (paragraph.size() < 5000)
        paragraph += "Grüße aus Köln, wo die Straßen übervoll sind und der Dom ";
    // Each awkward line has its own trap: blanks and tabs at a line end may be stripped on the
    // way, "=3D" looks like quoted-printable already, and the boundary lines look like the end of
    // a MIME part. The runs of 998 and 999 characters lie on either side of the longest line that
    // mail allows, not counting CRLF.
    const std::vector<std::string> body = {"Hallo Max,",
                                           "",
                                           paragraph,
                                           "Zeile mit Blanks am Ende   ",
                                           "Tab am Ende\t",
                                           ".",
                                           "=3D ist kein Code",
                                           "--" + std::string(MessageWriter::kMixedBoundary),
                                           "--" + std::string(MessageWriter::kMixedBoundary) + "--",
                                           std::string(998, 'x'),
                                           std::string(999, 'y'),
                                           "Viele Grüße",
                                           "Erika"};
    message.SetBody(body);
    std::string binary(70 * 1024 + 5, '\0');
    std::mt19937 random(11);
    for (char& byte : binary)
        byte = static_cast<char>(random());
    std::vector<std::string> originals;
    // The names and contents cover a quoted name with a semicolon, an extension in capitals, an
    // umlaut, and an extension with no known type. The second file mixes CRLF, LF and a bare CR
    // and lacks a final newline, so any newline conversion alters its digest.
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"Angebot \"final\"; v2.pdf", "%PDF-1.4\n" + binary},
                                                          {"Notiz.TXT", "eins\r\nzwei\ndrei\rvier ohne Ende"},
                                                          {"Umsätze.csv", "Monat;Umsatz\n1;1000\n"},
                                                          {"daten.unbekannt", binary.substr(0, 1000)}}) {
        originals.push_back(files.Write(name, bytes));
        message.Parts().AddAttachment(originals.back());
    }
    test::CaptureServer server(GetParam());

    Deliver(server);

    std::string input = server.MailDir() + "\n";
    for (const std::string& path : originals)
        input += path + "\n";
    const auto lines = SplitLines(test::RunPython(ReadBackPartsScript, input));
    // This script splits the decoded text at CRLF only. A line break sent as a bare LF would stay
    // inside a line and fail here, whereas the other script would accept it.
    EXPECT_EQ(Tagged(lines, "body: "), body);
    // Quoted-printable is expected from all three servers, even where 8-bit text is accepted,
    // because the overlong lines cannot go out uncoded.
    EXPECT_EQ(Tagged(lines, "body encoding: "), std::vector<std::string>{"quoted-printable"});
    EXPECT_EQ(Tagged(lines, "mime-version: "), std::vector<std::string>{"1.0"});
    // Python prints None for a missing header, so this demands that no priority is sent unless one
    // was set.
    EXPECT_EQ(Tagged(lines, "x-priority: "), std::vector<std::string>{"None"});
    const auto id = Tagged(lines, "message-id: ");
    // A fatal check, because id[0] is read next. The pattern then wants 24 lower-case letters or
    // digits before the domain of the sender's address.
    ASSERT_EQ(id.size(), 1u);
    EXPECT_TRUE(std::regex_match(id[0], std::regex("<[a-z0-9]{24}@example\\.test>"))) << id[0];
    const auto longest = Tagged(lines, "longest line: ");
    ASSERT_EQ(longest.size(), 1u);
    // The script measures the raw stored mail without CRLF, headers included, so 998 is the limit
    // for each line, not just for those of the body.
    EXPECT_LE(std::stoi(longest[0]), 998);

    const auto types = Tagged(lines, "attachment: ");
    ASSERT_EQ(types.size(), 4u);
    const std::vector<std::string> expectedTypes = {"application/pdf", "text/plain", "text/csv",
                                                    "application/octet-stream"};
    const auto sent = Tagged(lines, "original: ");
    // The originals carry no type, so it is inserted between name and digest. "Notiz.TXT|30 " plus
    // digest becomes "Notiz.TXT|text/plain|30 " plus the same digest; the second substr keeps the
    // bar. The fatal size check above keeps the index within expectedTypes, and at() throws if an
    // original is missing.
    for (size_t i = 0; i < types.size(); ++i) {
        const std::string& original = sent.at(i);
        const std::string name = original.substr(0, original.find('|'));
        EXPECT_EQ(types[i], name + "|" + expectedTypes[i] + original.substr(original.find('|')));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, SmtpClientCaptureRoundTripTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--no-8bitmime"},
                                           std::vector<std::string>{"--size-limit", "10000000"}),
                         [](const auto& info) {
                             // The names go by position, so they must be kept in step with the
                             // option lists above: a new list put in front would shift them, and a
                             // fourth at the end would also be called SizeLimit.
                             return info.index == 0 ? "EightBitMime" : info.index == 1 ? "SevenBitOnly" : "SizeLimit";
                         });

// A short body in umlauts: 8bit where the server takes it, quoted-printable
// where it does not; the text comes back either way.
TEST_F(SmtpClientCaptureTest, UmlautsGoOutAsTheServerTakesThem)
{
    const std::vector<std::string> body = {"Grüße aus Köln", "Straße"};
    message.SetBody(body);
    // The same message and client are used for both rounds, each against a new server. The coding
    // must therefore be chosen anew for each delivery and not remembered from the first.
    for (const auto& [options, encoding] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{{{}, "8bit"},
                                                                       {{"--no-8bitmime"}, "quoted-printable"}}) {
        SCOPED_TRACE(encoding);
        test::CaptureServer server(options);

        Deliver(server);

        const auto lines = SplitLines(test::RunPython(ReadBackPartsScript, server.MailDir() + "\n"));
        EXPECT_EQ(Tagged(lines, "body: "), body);
        EXPECT_EQ(Tagged(lines, "body encoding: "), std::vector<std::string>{encoding});
    }
}

TEST_F(SmtpClientCaptureTest, AMessageOverTheServersSizeIsNotUploaded)
{
    message.SetBody({"Hallo"});
    message.Parts().AddAttachment(files.Write("gross.bin", std::string(20000, 'x')));
    test::CaptureServer server({"--size-limit", "10000"});

    // The limit has to be noticed on the client's side. A reply error would mean that the server
    // itself had refused, so that handler fails the test; the expected error is the general one
    // with a text for the user.
    try {
        Deliver(server);
        FAIL() << "no error";
    } catch (const SmtpReplyError&) {
        FAIL() << "the server was asked";
    } catch (const Error& error) {
        // The last digits are left open because headers and coding add to the 20000 bytes; in
        // base64 these alone come to 26668 characters. The pattern accepts 20.000 to 29.999,
        // written with the German thousands dot.
        EXPECT_TRUE(std::regex_match(error.Message(),
                                     std::regex("Die Nachricht ist 2[0-9]\\.[0-9]{3} Bytes groß; der Server nimmt "
                                                "höchstens 10\\.000 Bytes an\\.")))
            << error.Message();
    }
    EXPECT_FALSE(platform::FileExists(server.File("1.eml")));
}

// Made once for the test program: the openssl command takes its time.
const test::OpensslCertificates& Certificates()
{
    // A function-local static is built on the first call, so a run without TLS tests does not need
    // openssl. It lives until the program ends, which keeps the certificate files on disk and the
    // returned references valid.
    static const test::OpensslCertificates certificates;
    return certificates;
}

// The options that make the server present the certificate.
std::vector<std::string> Presenting(const test::OpensslCertificates::Pair& certificate,
                                    std::initializer_list<std::string> more = {})
{
    std::vector<std::string> options = {"--tls-cert", certificate.certificateFile, "--tls-key", certificate.keyFile};
    options.insert(options.end(), more);
    return options;
}

// Makes the client accept the test authority and gives it credentials. The login type and the TLS
// mode are left to each test, because the credentials are of use only where a login is asked for.
class SmtpClientCaptureTlsTest : public SmtpClientCaptureTest {
protected:
    SmtpClientCaptureTlsTest()
    {
        smtp.SetCAFile(Certificates().CAFile());
        smtp.SetUserId("anna");
        smtp.SetPassword("geheim");
    }

    bool ArrivedInsideTls(const test::CaptureServer& server) const
    {
        // A plain text search in the server's record, so it depends on the single blank after the
        // colon.
        return test::TempDir::Read(server.File("1.json")).find("\"tls\": true") != std::string::npos;
    }
};

TEST_F(SmtpClientCaptureTlsTest, StartTlsWithLoginDeliversTheMessageIntact)
{
    message.SetBody({"Hallo Welt,", ".", ".versteckt", "Grüße"});
    const std::string note = files.Write("notiz.txt", ".punkt\r\n.\r\nzeile\n");
    message.Parts().AddAttachment(note);
    test::CaptureServer server(Presenting(Certificates().Local(), {"--auth-login", "anna:geheim"}));
    smtp.SetSecurity(TlsMode::StartTlsIfOffered);
    smtp.SetLoginType(LoginType::Password);

    Deliver(server, "localhost");

    // A mail sent in the clear would read back just as well, so encryption is judged by what the
    // server recorded, not by the mode set on the client.
    EXPECT_TRUE(ArrivedInsideTls(server));
    EXPECT_NE(test::TempDir::Read(server.File("1.json")).find("\"authenticated\": true"), std::string::npos);
    const auto lines = SplitLines(test::RunPython(ReadBackScript, server.MailDir() + "\n" + note + "\n"));
    EXPECT_EQ(Tagged(lines, "subject: "), std::vector<std::string>{"Grüße aus Köln"});
    EXPECT_EQ(Tagged(lines, "body: "), (std::vector<std::string>{"Hallo Welt,", ".", ".versteckt", "Grüße"}));
    const auto attachments = Tagged(lines, "attachment: ");
    EXPECT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments, Tagged(lines, "original: "));
}

TEST_F(SmtpClientCaptureTlsTest, ACertificateForAnotherNameOrFromAnUnknownAuthorityStopsTheSend)
{
    struct Case {
        const char* name;
        const test::OpensslCertificates::Pair& certificate;
        TlsFailure failure;
        const char* message;
    };
    // Each certificate has just one defect. The first comes from the trusted authority but names
    // other.example; the second names localhost but comes from an authority outside the CA file.
    // That way the reported failure can be tied to one check.
    const Case cases[] = {
        {"other name", Certificates().OtherName(), TlsFailure::WrongHost,
         "Das Zertifikat des Servers gilt nicht für den Namen localhost."},
        {"unknown authority", Certificates().Untrusted(), TlsFailure::UntrustedIssuer,
         "Das Zertifikat des Servers stammt nicht von einer vertrauenswürdigen Zertifizierungsstelle."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CaptureServer server(Presenting(c.certificate, {"--auth-login", "anna:geheim"}));
        smtp.SetSecurity(TlsMode::StartTlsIfOffered);
        smtp.SetLoginType(LoginType::Password);

        try {
            Deliver(server, "localhost");
            FAIL() << "no error";
        } catch (const TlsError& error) {
            EXPECT_EQ(error.Failure(), c.failure);
            EXPECT_EQ(error.Message(), c.message);
        }
        // The failed handshake must leave no open connection, not least because the next round
        // uses the same client again. No mail may have reached the server either.
        EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
        EXPECT_FALSE(platform::FileExists(server.File("1.eml")));
    }
}

TEST_F(SmtpClientCaptureTlsTest, TlsFromTheFirstByteDeliversTheMessage)
{
    message.SetBody({"Hallo"});
    // Server and client have to agree on this mode beforehand: the server waits for a TLS
    // handshake instead of sending its greeting, so a client that waited for the greeting would
    // get no further.
    test::CaptureServer server(Presenting(Certificates().Local(), {"--implicit-tls"}));
    smtp.SetSecurity(TlsMode::Implicit);

    Deliver(server, "localhost");

    EXPECT_TRUE(ArrivedInsideTls(server));
    const auto lines = SplitLines(test::RunPython(ReadBackScript, server.MailDir() + "\n"));
    EXPECT_EQ(Tagged(lines, "subject: "), std::vector<std::string>{"Grüße aus Köln"});
    EXPECT_EQ(Tagged(lines, "body: "), std::vector<std::string>{"Hallo"});
}

} // namespace
} // namespace sendolin
