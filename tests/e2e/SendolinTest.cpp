// The built program, run headless with "/sofort" beside a Mail.ini of its
// own, against the fake SMTP server.
#include "InstalledProgram.h"
#include "ProgramRun.h"

#include "platform/Charsets.h"
#include "support/FakeServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string_view>

using namespace sendolin::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a copy of the program against a local server and judges it from outside: by exit status,
// standard output, error output, the log and the lines the server took. The usual path is to start
// the fake server first, because its port goes into the settings of the installed copy, then to
// create the input files, run once and compare. The exit status tells the kinds of failure apart,
// for example 2 for unusable arguments, 65 for a bad address, 66 for an unreadable file, 69 for no
// connection and 77 for a refused login. Failures found before sending are also checked for
// silence on the server's side.
TEST(SendolinTest, DeliversAMessageGivenOnTheCommandLineAndExitsZero)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const std::string attachment = sendolin.File("Bericht.txt", "Zahlen");
    // The subject literal is split after \x9F because the following "e" is a hex digit and would
    // otherwise be read as part of the escape.
    const ProgramResult result = sendolin.Run({"/T:empfaenger@example.com", "/E:ich@example.com", "/N:Ich Selbst",
                                               "/s:Gr\xC3\xBC\xC3\x9F"
                                               "e",
                                               "/A:" + attachment, "/sofort"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr(": Mail wird an empfaenger@example.com versendet\n"));
    EXPECT_THAT(result.out, HasSubstr(": Mail ist an empfaenger@example.com versendet worden.\n"));

    // Contains compares whole lines, so the spelling of a command, its brackets and the absence of
    // extra parameters are all checked, not just the address.
    const std::vector<std::string> lines = server.Lines();
    EXPECT_THAT(lines, Contains("Mail from:<ich@example.com>"));
    EXPECT_THAT(lines, Contains("RCPT to:<empfaenger@example.com>"));
    EXPECT_THAT(lines, Contains("From: \"Ich Selbst\" <ich@example.com>"));
    // The UTF-8 argument fits into ISO-8859-1, where ü is the byte FC and ß is DF, so "Grüße"
    // becomes "Gr=FC=DFe". A subject outside that character set takes the UTF-8 form tested
    // further down.
    EXPECT_THAT(lines, Contains("Subject: =?ISO-8859-1?Q?Gr=FC=DFe?="));
    EXPECT_THAT(lines, Contains("        filename=\"Bericht.txt\""));
    EXPECT_THAT(sendolin.Log(), ::testing::MatchesRegex(".+\tempfaenger@example.com\tGrüße\tversendet\n"));
}

// The copy in the sent-objects folder holds the bytes the server took as
// the message: what came between DATA and the end-of-data line, with the
// dot-stuffing undone (RFC 5321, section 4.5.2).
TEST(SendolinTest, TheSentCopyIsTheMessageTheServerReceived)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port(), {}, "[Optionen]\r\nSentObjects=Gesendete Objekte\r\n");
    // Two body lines begin with a dot so that dot-stuffing has something to do: ".eine" travels as
    // "..eine" and ".." as "...". The bare line feeds must arrive as CRLF.
    const std::string body = sendolin.File("Text.txt", "Hallo,\n.eine Zeile mit Punkt\n..\nEnde\n");
    const std::string attachment = sendolin.File("Daten.bin", "\x01\x02\x03 Zahlen");
    const ProgramResult result = sendolin.Run(
        {"/T:empfaenger@example.com", "/s:Bericht: 3/4 fertig?", "/B:" + body, "/A:" + attachment, "/sofort"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const std::string received = server.Connections().front().received;
    // Stepping 2 past the match skips the CRLF before "Data", so the outer search finds the one
    // that ends the command. With the match at 100, the search starts at 102, finds the CRLF at
    // 106, and the message begins at 108.
    const size_t data = received.find("\r\n", received.find("\r\nData\r\n") + 2) + 2;
    // Adding 2 keeps the CRLF of the last message line and leaves out the lone dot. A stuffed body
    // line cannot end the search early, since it never consists of a single dot.
    const size_t end = received.find("\r\n.\r\n", data) + 2;
    std::string message;
    // Because end lies just behind a CRLF, the last step lands exactly on it and the loop stops.
    for (size_t line = data; line < end;) {
        const size_t next = received.find("\r\n", line) + 2;
        // One leading dot is dropped and the count shrinks by one to match. The five bytes
        // "...\r\n" are copied from the second byte with length 4, which gives "..\r\n"; a line
        // without a leading dot is copied whole.
        message += received.substr(received[line] == '.' ? line + 1 : line, next - line - (received[line] == '.'));
        line = next;
    }
    // Makes sure that the dotted lines really survived the unpacking above; otherwise the
    // comparison with the copy would say little about them.
    ASSERT_THAT(message, HasSubstr("\r\n.eine Zeile mit Punkt\r\n..\r\n"));

    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(sendolin.Folder() / "Gesendete Objekte"))
        copies.push_back(entry.path());
    // Must be an ASSERT: front() below is undefined on an empty vector. It also rules out a second
    // copy of the same message.
    ASSERT_EQ(copies.size(), 1U);
    // std::regex: GoogleTest's own on Windows knows no bracket expressions.
    const std::string name = copies.front().filename().string();
    // The digits are left open because the time of sending varies. The colon, slash and question
    // mark of the subject, which not every file system accepts in a name, each become an
    // underscore: "3/4 fertig?" turns into "3_4 fertig_".
    EXPECT_TRUE(std::regex_match(
        name, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2} Bericht_ 3_4 fertig_\\.eml")))
        << name;
    EXPECT_EQ(TempDir::Read(copies.front().string()), message);
}

TEST(SendolinTest, ASentCopyThatCannotBeStoredWarnsAndTheSendStillSucceeds)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port(), {}, "[Optionen]\r\nSentObjects=Ablage\r\n");
    // An ordinary file takes the folder's name, so the folder can neither be created nor opened.
    sendolin.File("Ablage", "a file where the folder should be");
    const ProgramResult result = sendolin.Run({"/T:empfaenger@example.com", "/s:x", "/sofort"});
    // The server has already accepted the message at this point, so the status reports the
    // delivery and the lost copy appears only as a warning.
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Die Nachricht ist versendet, aber ihre Kopie kann nicht im Ordner"));
    // The lone dot is the end-of-data line, which proves that the message was handed over
    // completely.
    EXPECT_THAT(server.Lines(), Contains("."));
}

TEST(SendolinTest, ARefusedConnectionExitsSixtyNineWithTheSocketError)
{
    // The port is taken from a server that is destroyed at the end of the inner block. That yields
    // a number on which nothing listens any more, without fixing one in the test.
    int port = 0;
    {
        FakeServer closed(SmtpResponder{});
        port = closed.Port();
    }
    InstalledProgram sendolin(port);
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/sofort"});
    EXPECT_EQ(result.exitStatus, 69);
    EXPECT_THAT(result.err, HasSubstr("Socket-Fehler # 10061"));
    EXPECT_THAT(result.err, HasSubstr("Verbindung abgelehnt."));
    EXPECT_THAT(result.err, HasSubstr("Der Server 127.0.0.1:" + std::to_string(port) +
                                      " nimmt keine Verbindung an. Pr\xC3\xBC"
                                      "fen Sie Server und Port unter Extras "
                                      "\xE2\x86\x92 Optionen."));
    // The log line keeps the order of a successful one, address, subject, outcome; only the last
    // field changes from "versendet" to the failure.
    EXPECT_THAT(sendolin.Log(), HasSubstr("\ta@example.com\tx\tfehlgeschlagen: Socket-Fehler # 10061"))
        << "the attempt is logged with its failure";
}

// A provider's known refusal: the server's line, and below it the
// explanation that names the setting.
TEST(SendolinTest, AKnownRefusalIsExplainedBelowTheServersLine)
{
    SmtpResponder responder;
    // Only the answer to MAIL is replaced. The connection and the greeting still succeed, so the
    // refusal comes from the first command of the message itself.
    responder.replies["MAIL"] = "530 5.7.57 Client not authenticated to send mail. [AM0PR02CA0001]";
    FakeServer server(responder);
    InstalledProgram sendolin(server.Port());
    const ProgramResult result = sendolin.Run({"/T:a@example.com", "/s:x", "/sofort"});
    EXPECT_EQ(result.exitStatus, 77); // 530: the server wants a login
    // The server's text is kept word for word, including its bracketed part; the program adds only
    // the full stop and the line break before its own explanation.
    EXPECT_THAT(result.err, HasSubstr("530 5.7.57 Client not authenticated to send mail. [AM0PR02CA0001].\n"
                                      "Der Server nimmt Nachrichten nur nach einer Anmeldung an. W\xC3\xA4hlen Sie "
                                      "unter Extras \xE2\x86\x92 Optionen den Typ"));
    // After the refused sender the program must not go on to transmit the message.
    EXPECT_THAT(server.Lines(), Not(Contains("Data")));
}

TEST(SendolinTest, AClientCredentialsSendWithoutTheKeyringModuleExitsOneWithTheGermanMessage)
{
    TempDir folder;
    const std::string program = CopyProgram(folder.Path().string());
    // The copied program comes with the module beside it; removing it after the copy leaves a
    // folder in which only the load can fail.
    std::filesystem::remove(folder.File("libsendolin-keyring.so"));
    // Client credentials need no earlier sign-in, so the run gets as far as the keyring without a
    // browser. No fake server or provider is started, because the run has to end before either is
    // needed.
    folder.Write("Mail.ini", "[Smtp]\nServerName=127.0.0.1\nServerPort=1\nServerUser=erika@example.com\n"
                             "SMTPAuthenticationType=2\n[Email]\nPersonalEmail=erika@example.com\n"
                             "[OAuth2]\nProvider=custom\nClientId=sendolin-test\nScope=mail.send\nFlow=client\n"
                             "TokenUrl=http://127.0.0.1:1/token\n");
    // An announced session bus makes the program look for the keyring; no
    // library path (the sanitized build names its build folder there) may
    // lead the loader to the module elsewhere.
    const ScopedVariable noLibraryPath("LD_LIBRARY_PATH", nullptr);
    // The bus address names a socket in the test's own folder that is never created, which keeps
    // the user's real session bus out of the test.
    const ProgramResult result = RunProgram(program, {"/T:du@example.com", "/s:Hallo", "/sofort"},
                                            {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.File("bus")});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Die Programmbibliothek"));
    EXPECT_THAT(result.err, HasSubstr("libsendolin-keyring.so kann nicht geladen werden"));
    // The C++ runtime prints "terminate" when an exception goes uncaught. Its absence shows that
    // the load failure was handled and reported.
    EXPECT_THAT(result.err, Not(HasSubstr("terminate")));
}

TEST(SendolinTest, AnEmptyToExitsTwoAndLogsNothing)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    // An address made only of blanks has to count as empty, not as a recipient.
    const ProgramResult result = sendolin.Run({"/T:   ", "/s:x", "/sofort"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err, "");
    EXPECT_EQ(sendolin.Log(), "");
    EXPECT_TRUE(server.Lines().empty());
}

// A file named on the command line that is missing, or a body file that
// cannot be read whole, stops the immediate send before anything is sent or
// logged.
struct StartFileCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    // The switch with its colon; the path is appended to it directly.
    const char* option;
    const char* path;
    // The text expected right after the path. It may be just the start of the wording, since it is
    // searched for as a substring.
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const StartFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class SendolinStartFileTest : public ::testing::TestWithParam<StartFileCase> {};

TEST_P(SendolinStartFileTest, StopsTheImmediateSendBeforeAnythingIsSent)
{
    FakeServer server(SmtpResponder{});
    InstalledProgram sendolin(server.Port());
    const ProgramResult result =
        sendolin.Run({"/T:a@example.com", "/s:x", std::string(GetParam().option) + GetParam().path, "/sofort"});
    EXPECT_EQ(result.exitStatus, 66);
    EXPECT_THAT(result.err, HasSubstr(std::string("Datei ") + GetParam().path + GetParam().error));
    EXPECT_EQ(sendolin.Log(), "");
    EXPECT_TRUE(server.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SendolinStartFileTest,
    ::testing::Values(StartFileCase{"MissingAttachment", "/A:", "/nonexistent/Bericht.pdf", " kann nicht ge"},
                      StartFileCase{"MissingBody", "/B:", "/nonexistent/Text.txt", " kann nicht ge"},
                      // It opens, but its first page cannot be read.
                      StartFileCase{"UnreadableBody", "/B:", "/proc/self/mem", " kann nicht gelesen werden"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text given as an address that would add parameters to MAIL or RCPT
// (and a field to the header) is refused before a connection is made.
TEST(SendolinTest, AnAddressThatIsNoMailboxIsRefusedWithNothingSent)
{
    const struct {
        std::vector<std::string> options;
        std::string refused;
    } cases[] = {
        {{"/E:a@example.com> AUTH=<ceo@example.com", "/T:r@example.com"}, "a@example.com> AUTH=<ceo@example.com"},
        {{"/T:r@example.com> NOTIFY=NEVER"}, "r@example.com> NOTIFY=NEVER"},
        {{"/T:r@example.com", "/N:Ich", "/E:a@example.com> AUTH=<ceo@example.com"},
         "a@example.com> AUTH=<ceo@example.com"},
    };
    // Each case gets a fresh server and program, so the check for no connections cannot be
    // disturbed by the case before it.
    for (const auto& c : cases) {
        FakeServer server(SmtpResponder{});
        InstalledProgram sendolin(server.Port());
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"/s:x", "/sofort"});
        const ProgramResult result = sendolin.Run(arguments);
        EXPECT_EQ(result.exitStatus, 65) << c.refused;
        EXPECT_THAT(result.err, HasSubstr("Die Adresse „" + c.refused + "“ ist ungültig."));
        EXPECT_TRUE(server.Connections().empty()) << c.refused;
    }
}

TEST(SendolinTest, WithoutSofortAndWithoutADisplayItExplainsAndExitsTwo)
{
    // No server is started; the port only fills the settings, as the run has to end before any
    // connection.
    InstalledProgram sendolin(25);
    const ProgramResult result = sendolin.Run({"/T:a@example.com"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_THAT(result.err, HasSubstr("/sofort"));
}

TEST(SendolinTest, HelpListsTheOptions)
{
    InstalledProgram sendolin(25);
    // The streamed spelling tells which of the three failed, as they share the same checks.
    for (const char* help : {"/?", "-h", "--help"}) {
        const ProgramResult result = sendolin.Run({help});
        EXPECT_EQ(result.exitStatus, 0) << help;
        EXPECT_THAT(result.out, HasSubstr("/sofort")) << help;
        EXPECT_THAT(result.out, HasSubstr("/BCC:")) << help;
    }
}

TEST(SendolinTest, TheProgramItsBodyFileAndItsAttachmentWorkInAFolderNamedInCyrillic)
{
    // A server that takes 8-bit text gets the body as it is.
    SmtpResponder responder;
    // A hyphen after the code announces a further line and a space marks the last one, so 8BITMIME
    // is the final line of this reply.
    responder.replies["EHLO"] = "250-fake.test\r\n250 8BITMIME";
    FakeServer server(responder);
    InstalledProgram sendolin(server.Port(), "Отчёты");
    // Cyrillic and the emoji have no place in ISO-8859-1, which forces the UTF-8 form of the
    // header.
    const std::string subject = "Отчёт „Q3“ – 100 € 🎉";
    const std::string body = sendolin.File("Текст.txt", "Grüße aus dem Ordner Отчёты\r\nΚαλημέρα 🎉\r\n");
    const std::string attachment = sendolin.File("Prüfbericht.txt", "Zahlen");
    const ProgramResult result =
        sendolin.Run({"/T:empfaenger@example.com", "/s:" + subject, "/B:" + body, "/A:" + attachment, "/sofort"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // Mail.ini beside the program named the server: the delivery itself shows it was read.
    const std::vector<std::string> lines = server.Lines();
    // BODY=8BITMIME may be added only because the server offered it; the first test expects the
    // same command without it.
    EXPECT_THAT(lines, Contains("Mail from:<absender@example.com> BODY=8BITMIME"));
    EXPECT_THAT(lines, Contains(::testing::StartsWith("Subject: =?UTF-8?")));
    EXPECT_THAT(lines, Contains("Content-Type: text/plain; charset=UTF-8"));
    EXPECT_THAT(lines, Contains("Content-Transfer-Encoding: 8bit"));
    EXPECT_THAT(lines, Contains("Grüße aus dem Ordner Отчёты"));
    EXPECT_THAT(lines, Contains("Καλημέρα 🎉"));
    // A name outside ASCII takes the extended parameter form, with ü as its two UTF-8 bytes C3 BC,
    // where a plain name is simply quoted.
    EXPECT_THAT(lines, Contains("        filename*=UTF-8''Pr%C3%BCfbericht.txt"));
    EXPECT_THAT(lines, Contains("WmFobGVu")) << "the attachment's bytes, base64-coded";

    const std::string log = sendolin.Log();
    EXPECT_TRUE(sendolin::platform::IsValidUtf8(log)) << log;
    EXPECT_THAT(log, ::testing::EndsWith("\tempfaenger@example.com\t" + subject + "\tversendet\n"));
    // Together with the EndsWith above, a single line feed proves that the log holds exactly one
    // entry.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}
