// Messages that every reader shows right: the built program, run headless
// with "/sofort", delivers to a real SMTP server (scripts/smtp-capture), and
// Python's email package (policy=default) reads back exactly what was given.
#include "ProgramRun.h"

#include "net/SocketApi.h"
#include "smtp/CaptureServer.h"
#include "smtp/SmtpClient.h"
#include "support/Python.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace sendolin {
namespace {

// What the reader makes of the first message in the mail folder, as JSON:
// the subject, its raw first line, the body text and its transfer
// encoding, the length of the longest line (line ends as LF), the greeting name and for each attachment its type, transfer
// encoding, both names and its content (text decoded by its charset; an
// attached message as subject and body).
constexpr const char* kReadBack = R"PY(
import email, json, os, sys
from email import policy

folder = sys.stdin.read().strip()
raw = open(os.path.join(folder, "1.eml"), "rb").read()
msg = email.message_from_bytes(raw, policy=policy.default)
out = {"subject": msg["subject"], "helo": json.load(open(os.path.join(folder, "1.json")))["helo"]}
header = raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace").split("\r\n")
out["subject_line"] = next((line for line in header if line.startswith("Subject:")), "")
out["longest_line"] = max(len(line) for line in raw.decode("latin-1").split("\r\n"))
body = msg.get_body(("plain",))
# The wire's CR LF line ends, as a reader shows them.
def text(content):
    return content.replace("\r\n", "\n")
out["body"] = text(body.get_content())
out["body_cte"] = body["content-transfer-encoding"] or ""
out["attachments"] = []
for part in msg.iter_attachments():
    item = {"type": part.get_content_type(), "charset": part.get_param("charset") or "",
            "cte": part["content-transfer-encoding"], "filename": part.get_filename(),
            "name": part.get_param("name")}
    if part.get_content_type() == "message/rfc822":
        inner = part.get_content()
        item["content"] = inner["subject"] + "|" + text(inner.get_content())
    elif part.get_content_maintype() == "text":
        item["content"] = text(part.get_content())
    out["attachments"].append(item)
out["defects"] = [str(type(d).__name__) for part in msg.walk() for d in part.defects]
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)PY";

// The program in a folder of its own, sending to the server.
class Program {
public:
    // The members are initialised before this body runs, so the folder and the copy of the program
    // exist by the time Mail.ini is written beside it.
    explicit Program(int port)
    {
        File("Mail.ini", "[Smtp]\r\nServerName=127.0.0.1\r\nServerPort=" + std::to_string(port) +
                             "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n");
    }
    // Writes into the folder of the program's copy. The cases put the returned value straight
    // behind "/A:" or "/B:", so it has to be a path the program can open.
    std::string File(const std::string& name, const std::string& content) const { return root_.Write(name, content); }
    // Takes the list by value because it appends to it. The recipient and "/sofort" are added
    // here, so a case that gives no arguments at all, such as GreetingName, still makes a complete
    // send.
    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(), {"/T:an@example.com", "/sofort"});
        return test::RunProgram(program_, arguments);
    }

private:
    // Must stay declared before program_: members are initialised in the order of their
    // declaration, and the initialiser of program_ copies the program into this folder.
    test::TempDir root_;
    std::string program_ = test::CopyProgram(root_.Path().string());
};

// One message to send and what must be read back. Both steps are functions because the cases are
// built when the tests are registered, while the folder their files go into exists only once a
// test runs.
struct ReaderCase {
    const char* name;
    // Makes the files the case needs and gives the arguments.
    std::function<std::vector<std::string>(const Program&)> arguments;
    // Checks what the reader read.
    std::function<void(const nlohmann::json&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadersTest : public ::testing::TestWithParam<ReaderCase> {};

// One round trip per case: the program sends to the capture server, the Python script reads the
// stored message and prints JSON, and the case's check compares that with what was given.
TEST_P(ReadersTest, PythonReadsBackWhatWasGiven)
{
    // Comes first because its port goes into the program's Mail.ini; as the earlier local it also
    // outlives the program's folder.
    test::CaptureServer server;
    Program program(server.Port());
    // GetParam().arguments writes the case's files into the program's folder before Run starts it.
    // A failed send ends the test here, as there would be no 1.eml for the script to open.
    const test::ProgramResult result = program.Run(GetParam().arguments(program));
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    // The mail folder is the script's standard input, which is where it reads the path from.
    // Output that is not JSON makes parse throw, and that fails the test.
    const nlohmann::json read = nlohmann::json::parse(test::RunPython(kReadBack, server.MailDir()));
    // The script gathers the parser's complaints from the message and its nested parts, so an
    // empty array means that none of them was malformed in the eyes of the email package.
    EXPECT_EQ(read["defects"], nlohmann::json::array());
    // RFC 5322, section 2.1.1: no line beyond 78 characters.
    EXPECT_LE(read["longest_line"].get<int>(), 78);
    GetParam().check(read);
}

// With 137 characters the name cannot fit on one line of 78, and its dash lies outside ISO-8859-1
// while the umlauts do not; the file name has to be both split and encoded.
const std::string kLongName = "Jahresbericht über die Entwicklung der Geschäftsbereiche Köln, Düsseldorf und "
                              "Münster für das Geschäftsjahr 2026 – endgültige Fassung.pdf";

// The last argument makes the case's name part of the test's name, so names must be unique and
// consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReadersTest,
    ::testing::Values(
        // RFC 2046, section 5.2.1: a message part is 7bit or 8bit, its lines
        // ending in CR LF even when the file's end in LF.
        ReaderCase{"AttachedMessage",
                   [](const Program& p) {
                       // The line with a single dot would end the SMTP data if it went out as it
                       // is; it must come back as one dot, neither lost nor doubled.
                       return std::vector<std::string>{"/A:" + p.File("Weitergeleitet.eml",
                                                                      "From: a@example.test\nSubject: Innen\n\n"
                                                                      "Text der inneren Nachricht\n.\nEnde\n")};
                   },
                   [](const nlohmann::json& read) {
                       // at(0) throws when there is no attachment, so a missing part fails the
                       // test instead of reading past the end of the array.
                       const auto& part = read["attachments"].at(0);
                       EXPECT_EQ(part["type"], "message/rfc822");
                       EXPECT_EQ(part["cte"], "7bit");
                       EXPECT_EQ(part["filename"], "Weitergeleitet.eml");
                       // The script joins the inner subject and the inner body with "|", and has
                       // turned CR LF back into LF.
                       EXPECT_EQ(part["content"], "Innen|Text der inneren Nachricht\n.\nEnde\n");
                   }},
        ReaderCase{"AttachedMessageWithANul",
                   [](const Program& p) {
                       // The length is given because a string made from the bare literal would
                       // stop at the NUL: 10 characters of "Subject: x", two line ends, then a,
                       // NUL, b and a line end make 16.
                       return std::vector<std::string>{"/A:" +
                                                       p.File("Kaputt.eml", std::string("Subject: x\n\na\0b\n", 16))};
                   },
                   [](const nlohmann::json& read) {
                       // Despite its .eml name the file is not sent as message/rfc822: such a part
                       // may not be base64, and neither 7bit nor 8bit may carry a NUL.
                       EXPECT_EQ(read["attachments"].at(0)["type"], "application/octet-stream");
                       EXPECT_EQ(read["attachments"].at(0)["cte"], "base64");
                   }},
        ReaderCase{"NulInTheBody",
                   [](const Program& p) {
                       // The literal is split after \x01 because a hex escape takes in all hex
                       // digits that follow, and c is one. The 7 bytes are a, NUL, b, 0x01, c,
                       // form feed and d.
                       return std::vector<std::string>{"/B:" + p.File("text.txt", std::string("a\0b\x01"
                                                                                              "c\fd",
                                                                                              7))};
                   },
                   [](const nlohmann::json& read) {
                       // One byte more than was given: the body had no line end, and the message
                       // read back has one.
                       EXPECT_EQ(read["body"], std::string("a\0b\x01"
                                                           "c\fd\n",
                                                           8));
                       EXPECT_EQ(read["body_cte"], "quoted-printable");
                   }},
        ReaderCase{"Utf16LittleEndianBody",
                   [](const Program& p) {
                       // The byte order mark FF FE, then five characters with the low byte first
                       // (FC 00 is ü, DF 00 is ß): 2 + 5 * 2 = 12 bytes, the last of them a NUL.
                       return std::vector<std::string>{
                           "/B:" + p.File("text.txt", std::string("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0", 12))};
                   },
                   [](const nlohmann::json& read) { EXPECT_EQ(read["body"], "Grüße\n"); }},
        ReaderCase{"Utf16BigEndianBodyWithASurrogatePair",
                   [](const Program& p) {
                       // The mark FE FF, then 00 4B for K, 00 F6 for ö and the pair D83C DF89,
                       // which stands for U+1F389: 0x10000 + 0x3C * 0x400 + 0x389. That makes 10
                       // bytes.
                       return std::vector<std::string>{
                           "/B:" + p.File("text.txt", std::string("\xFE\xFF\0K\0\xF6\xD8\x3C\xDF\x89", 10))};
                   },
                   [](const nlohmann::json& read) { EXPECT_EQ(read["body"], "Kö🎉\n"); }},
        ReaderCase{"TextAttachmentInUtf8",
                   [](const Program& p) { return std::vector<std::string>{"/A:" + p.File("a.txt", "Köln\n")}; },
                   [](const nlohmann::json& read) {
                       EXPECT_EQ(read["attachments"].at(0)["charset"], "UTF-8");
                       EXPECT_EQ(read["attachments"].at(0)["content"], "Köln\n");
                   }},
        ReaderCase{"TextAttachmentInWindows1252",
                   [](const Program& p) {
                       // F6 followed by "l" is not valid UTF-8, and 80 is the euro sign in
                       // windows-1252 but a control character in ISO-8859-1, so the charset named
                       // decides what a reader shows.
                       return std::vector<std::string>{"/A:" + p.File("a.csv", "K\xF6ln;5 \x80\n")};
                   },
                   [](const nlohmann::json& read) {
                       EXPECT_EQ(read["attachments"].at(0)["charset"], "windows-1252");
                       EXPECT_EQ(read["attachments"].at(0)["content"], "Köln;5 €\n");
                   }},
        ReaderCase{"AsciiTextAttachmentNamesNoCharset",
                   [](const Program& p) { return std::vector<std::string>{"/A:" + p.File("a.txt", "Koeln\n")}; },
                   [](const nlohmann::json& read) {
                       // The script writes an empty string when the part has no charset parameter.
                       EXPECT_EQ(read["attachments"].at(0)["charset"], "");
                       EXPECT_EQ(read["attachments"].at(0)["content"], "Koeln\n");
                   }},
        ReaderCase{"Latin1Arguments",
                   [](const Program&) {
                       // FC and DF are ü and ß in ISO-8859-1 and do not form valid UTF-8 here. The
                       // literal is split because the e would otherwise be read as a digit of
                       // \xDF.
                       return std::vector<std::string>{"/s:Gr\xFC\xDF"
                                                       "e",
                                                       "/N:J\xFCrgen"};
                   },
                   [](const nlohmann::json& read) { EXPECT_EQ(read["subject"], "Grüße"); }},
        ReaderCase{"LongFirstEncodedWord",
                   [](const Program&) {
                       // The first word has 50 letters. As one encoded word in ISO-8859-1 it takes
                       // 15 + 54 + 2 = 71 characters, and with "Subject: " in front 80, more than
                       // the 78 allowed on a line.
                       return std::vector<std::string>{
                           "/s:Überweisungsbestätigungsunterlagenzusammenstellung der Abteilung"};
                   },
                   [](const nlohmann::json& read) {
                       EXPECT_EQ(read["subject"], "Überweisungsbestätigungsunterlagenzusammenstellung der Abteilung");
                       // Folding before the first encoded word would keep the line short but leave
                       // the field name alone on it; the text has to begin on the first line.
                       EXPECT_NE(read["subject_line"], "Subject:");
                   }},
        ReaderCase{"LongNonAsciiFileName",
                   [](const Program& p) { return std::vector<std::string>{"/A:" + p.File(kLongName, "%PDF")}; },
                   [](const nlohmann::json& read) {
                       // The two come from different fields, filename from Content-Disposition and
                       // name from Content-Type. get_filename falls back on the second when the
                       // first is missing, so name is checked as well.
                       EXPECT_EQ(read["attachments"].at(0)["filename"], kLongName);
                       EXPECT_EQ(read["attachments"].at(0)["name"], kLongName);
                   }},
        // RFC 5321, section 4.1.4: this computer's name or, when it has no
        // dot, the address literal of the connection's local address.
        ReaderCase{"GreetingName", [](const Program&) { return std::vector<std::string>{}; },
                   [](const nlohmann::json& read) {
                       // The expected greeting depends on the machine the test runs on, so it is
                       // worked out here: "pc.example.com" is expected as it is, while "pc" gives
                       // the address literal of the loopback connection.
                       const std::string host = Sockets().LocalHostName();
                       EXPECT_EQ(read["helo"], host.find('.') != std::string::npos ? host : "[127.0.0.1]");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sendolin
