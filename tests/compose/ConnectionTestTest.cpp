// The test of the server settings against the fake SMTP server: every step's
// line in order, the first failure with its hint ending the test, and the
// test message to the sender's own address.
#include "compose/ConnectionTest.h"

#include "compose/ExitCode.h"
#include "compose/ReplyExplanations.h"
#include "compose/Settings.h"
#include "net/NetFixtures.h"
#include "support/FakeServer.h"
#include "support/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sendolin::test {
namespace {

constexpr const char* kPassword = "geheim-123";

Settings ServerSettings(int port, LoginType login, TlsMode security)
{
    Settings settings;
    settings.serverName = "127.0.0.1";
    settings.serverPort = static_cast<std::uint16_t>(port);
    settings.serverUser = "ich";
    settings.serverPassword = kPassword;
    settings.loginType = login;
    settings.security = security;
    settings.caFile = Certificates().CAFile();
    settings.personalEmail = "Ich Selbst <ich@example.com>";
    return settings;
}

// What a test reported, each step as the user reads it, and how it ended.
struct TestRun {
    std::vector<std::string> steps;
    std::optional<FailureKind> failure;
};

TestRun RunTest(const Settings& settings, TestMessage message = TestMessage::None)
{
    TestRun run;
    SmtpClient smtp;
    run.failure = TestConnection(settings, smtp, {}, message, [&run](const TestStepOutcome& outcome) {
        run.steps.push_back(ShownTestStep(outcome));
    });
    EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
    return run;
}

std::string Connected(int port)
{
    return "Verbindung – in Ordnung: 127.0.0.1, Port " + std::to_string(port) + " (Adresse 127.0.0.1)";
}

SmtpResponder PasswordServer(std::string authReply)
{
    SmtpResponder responder;
    responder.replies["EHLO"] = "250-fake.test\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME";
    responder.replies["AUTH"] = std::move(authReply);
    responder.replies["."] = "250 2.0.0 Ok: queued as 4711";
    return responder;
}

bool HasLine(const std::vector<std::string>& lines, std::string_view prefix)
{
    return std::any_of(lines.begin(), lines.end(),
                       [prefix](const std::string& line) { return line.starts_with(prefix); });
}

TEST(ConnectionTestTest, EveryStepPassesAndTheTestMessageGoesToTheSender)
{
    FakeServer server(PasswordServer("235 2.7.0 Authentication successful"));
    const Settings settings = ServerSettings(server.Port(), LoginType::Password, TlsMode::None);

    const TestRun run = RunTest(settings, TestMessage::ToSender);

    EXPECT_EQ(run.failure, std::nullopt);
    EXPECT_EQ(run.steps, (std::vector<std::string>{
                             Connected(server.Port()),
                             "Verschlüsselung – in Ordnung: keine (so eingestellt)",
                             "Anmeldung – in Ordnung: als „ich“ mit PLAIN",
                             "Testnachricht – in Ordnung: an ich@example.com gesendet; der Server antwortete „250 "
                             "2.0.0 Ok: queued as 4711“",
                         }));
    const std::vector<std::string> lines = server.Lines();
    EXPECT_TRUE(HasLine(lines, "Mail from:<ich@example.com>"));
    EXPECT_TRUE(HasLine(lines, "RCPT to:<ich@example.com>"));
    EXPECT_TRUE(HasLine(lines, "Subject: Sendolin: Testnachricht"));
}

TEST(ConnectionTestTest, WithoutTheTestMessageNothingIsSentAfterTheSignIn)
{
    FakeServer server(PasswordServer("235 2.7.0 Authentication successful"));
    const Settings settings = ServerSettings(server.Port(), LoginType::Password, TlsMode::None);

    const TestRun run = RunTest(settings);

    EXPECT_EQ(run.failure, std::nullopt);
    ASSERT_EQ(run.steps.size(), 3u);
    EXPECT_EQ(run.steps[2], "Anmeldung – in Ordnung: als „ich“ mit PLAIN");
    EXPECT_FALSE(HasLine(server.Lines(), "Mail from:"));
}

// The refusal that tenants without SMTP login send; the test stops at the
// sign-in with the server's line and the explanation that names the setting.
TEST(ConnectionTestTest, ARefusedSignInShowsTheServersLineAndItsExplanationAndEndsTheTest)
{
    const std::string refusal =
        "535 5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Tenant.";
    FakeServer server(PasswordServer(refusal));
    const Settings settings = ServerSettings(server.Port(), LoginType::Password, TlsMode::None);

    const TestRun run = RunTest(settings, TestMessage::ToSender);

    ASSERT_EQ(run.failure, FailureKind::SignIn);
    EXPECT_NE(ExitCodeOf(*run.failure), kExitSuccess);
    const std::string_view explanation = ExplainReply(535, refusal, settings.serverName);
    ASSERT_FALSE(explanation.empty());
    EXPECT_EQ(run.steps, (std::vector<std::string>{
                             Connected(server.Port()),
                             "Verschlüsselung – in Ordnung: keine (so eingestellt)",
                             "Anmeldung – fehlgeschlagen: " + refusal + "\n" + std::string(explanation),
                         }));
    EXPECT_FALSE(HasLine(server.Lines(), "Mail from:"));
    for (const std::string& step : run.steps)
        EXPECT_EQ(step.find(kPassword), std::string::npos) << step;
}

TEST(ConnectionTestTest, TlsFromTheFirstByteNamesTheVersionAndTheCertificatesSubject)
{
    SmtpResponder responder;
    FakeServer server(responder, TlsServer(Certificates().Good()));
    // By name: wine matches no certificate against IP-address names.
    Settings settings = ServerSettings(server.Port(), LoginType::None, TlsMode::Implicit);
    settings.serverName = "localhost";

    const TestRun run = RunTest(settings);

    EXPECT_EQ(run.failure, std::nullopt);
    ASSERT_EQ(run.steps.size(), 3u) << run.steps.back();
    EXPECT_EQ(run.steps[0],
              "Verbindung – in Ordnung: localhost, Port " + std::to_string(server.Port()) + " (Adresse 127.0.0.1)");
    EXPECT_TRUE(run.steps[1].starts_with("Verschlüsselung – in Ordnung: TLSv1.")) << run.steps[1];
    EXPECT_TRUE(run.steps[1].ends_with(", Zertifikat für „CN=good“")) << run.steps[1];
    EXPECT_EQ(run.steps[2], "Anmeldung – in Ordnung: keine (so eingestellt)");
}

TEST(ConnectionTestTest, AnUntrustedCertificateFailsTheEncryptionStepAfterTheConnection)
{
    FakeServer server({"S: 220 must never be read"}, TlsServer(Certificates().Untrusted()));
    const Settings settings = ServerSettings(server.Port(), LoginType::Password, TlsMode::Implicit);

    const TestRun run = RunTest(settings);

    ASSERT_TRUE(run.failure.has_value());
    ASSERT_EQ(run.steps.size(), 2u);
    EXPECT_EQ(run.steps[0], Connected(server.Port()));
    EXPECT_TRUE(run.steps[1].starts_with("Verschlüsselung – fehlgeschlagen: ")) << run.steps[1];
    EXPECT_NE(run.steps[1].find("\nDem Zertifikat des Servers 127.0.0.1:" + std::to_string(server.Port()) +
                                " wird nicht vertraut."),
              std::string::npos)
        << run.steps[1];
}

TEST(ConnectionTestTest, ARefusedConnectionIsTheOnlyStep)
{
    const RefusingPort port;
    const Settings settings = ServerSettings(port.Port(), LoginType::Password, TlsMode::None);

    const TestRun run = RunTest(settings);

    EXPECT_EQ(run.failure, FailureKind::Connection);
    ASSERT_EQ(run.steps.size(), 1u);
    EXPECT_TRUE(run.steps[0].starts_with("Verbindung – fehlgeschlagen: ")) << run.steps[0];
    EXPECT_NE(run.steps[0].find("nimmt keine Verbindung an"), std::string::npos) << run.steps[0];
}

// A web service is tested by its sign-in: no SMTP server is asked, and a
// token that cannot be had ends the test with its message.
TEST(ConnectionTestTest, AWebServiceIsTestedByItsSignInAlone)
{
    const RefusingPort smtpPort;
    Settings settings = ServerSettings(smtpPort.Port(), LoginType::OAuth, TlsMode::None);
    settings.transport = MailTransport::Graph;
    std::vector<std::string> steps;
    const auto report = [&steps](const TestStepOutcome& outcome) { steps.push_back(ShownTestStep(outcome)); };
    SmtpClient smtp;
    EXPECT_EQ(TestConnection(
                  settings, smtp, [] { return std::string("token"); }, TestMessage::ToSender, report),
              std::nullopt);
    EXPECT_EQ(steps,
              std::vector<std::string>{"Anmeldung – in Ordnung: Zugangstoken für den Versand über Graph erhalten"});

    steps.clear();
    const auto refused = []() -> std::string { throw Error("Die Anmeldung wurde abgelehnt", FailureKind::SignIn); };
    EXPECT_EQ(TestConnection(settings, smtp, refused, TestMessage::None, report), FailureKind::SignIn);
    ASSERT_EQ(steps.size(), 1U);
    EXPECT_EQ(steps[0].rfind("Anmeldung – fehlgeschlagen: Die Anmeldung wurde abgelehnt", 0), 0U) << steps[0];
}

} // namespace
} // namespace sendolin::test
