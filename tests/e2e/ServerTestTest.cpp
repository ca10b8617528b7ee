// "/TEST" and "/TEST:MAIL" end to end: the built program run headless
// against the fake SMTP server, each step printed as it ends, the exit
// status of the failed step's class, and the test message sent only when
// asked for.
#include "InstalledProgram.h"
#include "ProgramRun.h"

#include "support/FakeServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace sendolin::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Checks the settings test by comparing everything it prints, line by line, with what a scripted
// server should lead to. Each case supplies the arguments, the server's replies and extra
// settings; the shared test body writes a Mail.ini from them, runs the program once and then looks
// at the exit status, the printed steps and the server's record. Because the list of steps must
// match exactly, a step printed after a failed one is an error too. A refused connection has no
// running server to script and is therefore tested on its own.
constexpr const char* kPasswordLogin = "SMTPAuthenticationType=1\r\nServerUser=ich\r\n";

struct ServerTestCase {
    const char* name;
    std::vector<std::string> arguments;
    // Keyed by the command's verb, with "." for the answer to the finished message. Commands
    // without an entry keep the responder's own answers.
    std::map<std::string, std::string> replies; // of the fake server
    // Inserted directly after the section heading, so each key in it must bring its own line end.
    std::string smtp;                           // more [Smtp] keys
    int exitStatus;
    // The lines of standard output after the heading and the connection's;
    // "%PORT%" stands for the server's port.
    std::vector<std::string> printed;
    // Whether the test message must have reached the server; false also covers a run that asked
    // for it but failed earlier.
    bool messageSent;
};

void PrintTo(const ServerTestCase& c, std::ostream* out)
{
    *out << c.name;
}

// Splits at line feeds and drops whatever follows the last one: "a\nb\nc" gives "a" and "b". An
// output line missing its line feed therefore shows up as a missing step.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class ServerTestTest : public ::testing::TestWithParam<ServerTestCase> {};

TEST_P(ServerTestTest, TheStepsArePrintedAndTheExitStatusFollowsTheFailedStep)
{
    const ServerTestCase& c = GetParam();
    SmtpResponder responder;
    responder.replies = c.replies;
    FakeServer server(responder);
    const std::string connected =
        "Verbindung – in Ordnung: 127.0.0.1, Port " + std::to_string(server.Port()) + " (Adresse 127.0.0.1)";
    InstalledProgram sendolin(server.Port());
    // Has to be written before the run. It sets the whole content, so a case's extra keys stand in
    // the one [Smtp] section together with the server's address.
    sendolin.File("Mail.ini", "[Smtp]\r\n" + c.smtp +
                                  "ServerName=127.0.0.1\r\nServerPort=" + std::to_string(server.Port()) +
                                  "\r\n[Email]\r\nPersonalEmail=absender@example.com\r\n");

    const ProgramResult result = sendolin.Run(c.arguments);

    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
    std::vector<std::string> printed = Lines(result.out);
    // Stops here on empty output, since printed[0] and the erase below need a first line.
    ASSERT_FALSE(printed.empty()) << result.err;
    // Only the start of the heading is compared, because what follows depends on where the program
    // lies; the line is then removed so that the rest can be compared exactly.
    EXPECT_THAT(printed[0], HasSubstr("Test der Servereinstellungen aus "));
    printed.erase(printed.begin());
    std::vector<std::string> expected = {connected};
    // Taken by value because the placeholder is replaced in the line, while the case itself is
    // constant.
    for (std::string line : c.printed) {
        const size_t port = line.find("%PORT%");
        if (port != std::string::npos)
            line.replace(port, 6, std::to_string(server.Port()));
        expected.push_back(line);
    }
    EXPECT_EQ(printed, expected);
    const std::vector<std::string> lines = server.Lines();
    // Subject and recipient are checked separately, so a run without the test message may not even
    // name a recipient. The recipient is the configured sender's own address.
    const bool sent = std::find(lines.begin(), lines.end(), "Subject: Sendolin: Testnachricht") != lines.end();
    EXPECT_EQ(sent, c.messageSent);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "RCPT to:<absender@example.com>") != lines.end(), c.messageSent);
}

// The lower-case "/test:mail" shows that the case of the switch does not matter. "SignInRefused"
// asks for the message as well, yet the refused login has to prevent it. The last case leaves the
// replies empty and demands encryption, so it fails before any sign-in.
INSTANTIATE_TEST_SUITE_P(
    Runs, ServerTestTest,
    ::testing::Values(
        ServerTestCase{"WithoutTheTestMessage",
                       {"/TEST"},
                       {{"EHLO", "250-fake.test\r\n250 AUTH PLAIN"}, {"AUTH", "235 2.7.0 Angemeldet"}},
                       kPasswordLogin,
                       0,
                       {"Verschlüsselung – in Ordnung: keine: der Server bietet STARTTLS nicht an",
                        "Anmeldung – in Ordnung: als „ich“ mit PLAIN", "Die Einstellungen sind in Ordnung."},
                       false},
        ServerTestCase{"WithTheTestMessage",
                       {"/test:mail"},
                       {{"EHLO", "250-fake.test\r\n250 AUTH PLAIN"},
                        {"AUTH", "235 2.7.0 Angemeldet"},
                        {".", "250 2.0.0 Ok: queued as 99"}},
                       kPasswordLogin,
                       0,
                       {"Verschlüsselung – in Ordnung: keine: der Server bietet STARTTLS nicht an",
                        "Anmeldung – in Ordnung: als „ich“ mit PLAIN",
                        "Testnachricht – in Ordnung: an absender@example.com gesendet; der Server antwortete „250 "
                        "2.0.0 Ok: queued as 99“",
                        "Die Einstellungen sind in Ordnung."},
                       true},
        ServerTestCase{"SignInRefused",
                       {"/TEST:MAIL"},
                       {{"EHLO", "250-fake.test\r\n250 AUTH PLAIN"}, {"AUTH", "535 5.7.8 Falsches Kennwort"}},
                       kPasswordLogin,
                       77,
                       {"Verschlüsselung – in Ordnung: keine: der Server bietet STARTTLS nicht an",
                        "Anmeldung – fehlgeschlagen: 535 5.7.8 Falsches Kennwort.",
                        "Der Server 127.0.0.1:%PORT% hat die Anmeldung abgelehnt. Prüfen Sie Anmeldetyp, Kontoname und "
                        "Passwort unter Extras → Optionen."},
                       false},
        ServerTestCase{
            "StartTlsRequiredButNotOffered",
            {"/TEST"},
            {},
            "Security=2\r\n",
            79,
            {"Verschlüsselung – fehlgeschlagen: Der Server bietet keine Verschlüsselung (STARTTLS) an; die Mail "
             "wird nicht unverschlüsselt gesendet. Schalten Sie die Verschlüsselung auf dem Server ein "
             "oder wählen Sie im Setup-Dialog unter „Verschlüsselung“ eine andere Einstellung als "
             "„STARTTLS erforderlich“."},
            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerTestTest, ARefusedConnectionIsTheOnlyStepAndExitsSixtyNine)
{
    // The inner block ends the server's life and leaves a port on which nobody answers.
    int port = 0;
    {
        FakeServer closed(SmtpResponder{});
        port = closed.Port();
    }
    InstalledProgram sendolin(port);
    const ProgramResult result = sendolin.Run({"/TEST"});
    EXPECT_EQ(result.exitStatus, 69) << result.err;
    // The failure is reported on standard output as a step like the others, not only through the
    // exit status.
    EXPECT_THAT(result.out, HasSubstr("Verbindung – fehlgeschlagen: "));
    EXPECT_THAT(result.out, HasSubstr("nimmt keine Verbindung an"));
    // Without a connection there is nothing to sign in to, so that step must not appear at all.
    EXPECT_THAT(result.out, Not(HasSubstr("Anmeldung")));
}

} // namespace
