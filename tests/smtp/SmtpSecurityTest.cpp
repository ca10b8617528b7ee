// The security modes of the SMTP session: STARTTLS in the dialogue, TLS from
// the first byte, the certificate checks as the session meets them, and the
// rule that a password never goes out readable to another computer.
#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetFixtures.h"
#include "net/NetworkError.h"
#include "net/SocketApi.h"
#include "net/TlsError.h"
#include "smtp/SecurityPolicyError.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace sendolin {
namespace {

using test::Certificates;
using test::Commands;
using test::FakeServer;
using test::LoginServer;
using test::PasswordLine;
using test::SmtpResponder;
using test::TlsServer;
using test::UserLine;

// A client that can be made to take a loopback server for a remote one; the
// real peer address decides otherwise.
class TestSMTP : public SmtpClient {
public:
    bool remote = false;

protected:
    bool PeerIsLoopback() override { return !remote && SmtpClient::PeerIsLoopback(); }
};

class SmtpClientSecurityTest : public ::testing::Test {
protected:
    SmtpClientSecurityTest()
    {
        message.From().SetAddress("absender@example.test");
        message.To().Add().SetAddress("to@example.test");
        message.SetSubject("Betreff");
        message.SetBody({"Hallo"});
        smtp.SetUserId("user");
        smtp.SetPassword("secret");
        smtp.SetCAFile(Certificates().CAFile());
    }

    std::exception_ptr Send(const FakeServer& server, const std::string& host = "127.0.0.1")
    {
        return test::DeliverAndClose(smtp, message, server, host);
    }

    static std::string Ehlo(std::string_view localIp = "127.0.0.1") { return "ehlo " + test::HelloName(localIp); }

    Message message;
    TestSMTP smtp;
};

const std::vector<std::string> Delivery = {"Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Data",
                                           "."};
const std::vector<std::string> Login = {"auth LOGIN", UserLine, PasswordLine};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> pieces)
{
    std::vector<std::string> joined;
    for (const auto& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

// The dialogue of RFC 3207 with a login: what the server offered before
// TLS is forgotten, and only the EHLO reply inside TLS counts.
const std::vector<std::string> StartTlsScript = {
    "S: 220 fake.test ESMTP",
    "C:",
    "S: 250-fake.test\r\n250-AUTH CRAM-MD5\r\n250 STARTTLS",
    "C:",
    "S: 220 2.0.0 Ready to start TLS",
    "T",
    "C:",
    "S: 250-fake.test\r\n250 AUTH LOGIN",
    "C:",
    "S: 250 2.0.0 Reset",
    "C:",
    "S: 334 VXNlcm5hbWU6",
    "C:",
    "S: 334 UGFzc3dvcmQ6",
    "C:",
    "S: 235 2.7.0 Authentication successful",
    "C:",
    "S: 250 2.1.0 Sender ok",
    "C:",
    "S: 250 2.1.5 Recipient ok",
    "C:",
    "S: 354 Go ahead",
    "D:",
    "S: 250 2.0.0 Queued",
};

TEST_F(SmtpClientSecurityTest, StartTlsThenEhloAgainAndTheLoginRunsInsideTls)
{
    for (const TlsMode security : {TlsMode::StartTlsIfOffered, TlsMode::StartTlsRequired}) {
        SCOPED_TRACE(static_cast<int>(security));
        FakeServer server(StartTlsScript, TlsServer(Certificates().Good(), false));
        smtp.SetSecurity(security);
        smtp.SetLoginType(LoginType::Password);
        smtp.remote = true;

        ASSERT_FALSE(Send(server, "localhost"));

        const auto connections = server.Connections();
        ASSERT_EQ(connections.size(), 1u);
        EXPECT_TRUE(connections[0].tls);
        EXPECT_EQ(connections[0].serverName, "localhost");
        EXPECT_EQ(Commands(connections[0].lines),
                  Joined({{Ehlo(), "STARTTLS", Ehlo(), "Rset"}, Login, Delivery, {"Quit"}}));
        EXPECT_EQ(smtp.OfferedAuthSchemes(), std::vector<std::string>{"LOGIN"});
        EXPECT_TRUE(connections[0].received.ends_with("\r\nHallo\r\n.\r\nQuit\r\n"));
    }
}

TEST_F(SmtpClientSecurityTest, PlainBytesThatCameWithTheGoAheadAreNotReadAsAReplyInsideTls)
{
    // Someone on the way appends an EHLO reply that offers LOGIN to the
    // server's go-ahead; read inside TLS, it would draw the password out.
    FakeServer server({"S: 220 fake.test ESMTP", "C:", "S: 250-fake.test\r\n250 STARTTLS",
                       "C:", "S: 220 2.0.0 Ready to start TLS\r\n250-evil.test\r\n250 AUTH LOGIN", "T",
                       "C:", "S: 250-fake.test\r\n250 HELP", "C:", "S: 250 2.0.0 Reset", "C:", "S: 250 2.1.0 Sender ok",
                       "C:", "S: 250 2.1.5 Recipient ok", "C:", "S: 354 Go ahead", "D:", "S: 250 2.0.0 Queued"},
                      TlsServer(Certificates().Good(), false));
    smtp.SetSecurity(TlsMode::StartTlsIfOffered);
    smtp.SetLoginType(LoginType::Password);

    ASSERT_FALSE(Send(server, "localhost"));

    EXPECT_TRUE(smtp.OfferedAuthSchemes().empty());
    EXPECT_EQ(Commands(server.Lines()), Joined({{Ehlo(), "STARTTLS", Ehlo(), "Rset"}, Delivery, {"Quit"}}));
}

struct CertificateCase {
    const char* name;
    const test::TestCertificates::Pair& certificate;
    TlsMode security;
    TlsFailure failure;
};

TEST_F(SmtpClientSecurityTest, ACertificateNotToBeTrustedEndsTheSessionAndNothingFollowsTheHandshake)
{
    const test::TestCertificates& certificates = Certificates();
    const CertificateCase cases[] = {
        {"other name", certificates.OtherName(), TlsMode::StartTlsIfOffered, TlsFailure::WrongHost},
        {"unknown authority", certificates.Untrusted(), TlsMode::StartTlsIfOffered, TlsFailure::UntrustedIssuer},
        {"other name, TLS from the start", certificates.OtherName(), TlsMode::Implicit, TlsFailure::WrongHost},
    };
    for (const CertificateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool implicit = c.security == TlsMode::Implicit;
        const std::vector<std::string> script = implicit
                                                    ? std::vector<std::string>{"S: 220 must never be read"}
                                                    : std::vector<std::string>{"S: 220 fake.test ESMTP",           "C:",
                                                                               "S: 250-fake.test\r\n250 STARTTLS", "C:",
                                                                               "S: 220 2.0.0 Ready to start TLS",  "T"};
        FakeServer server(script, TlsServer(c.certificate, implicit));
        smtp.SetSecurity(c.security);
        smtp.SetLoginType(LoginType::Password);

        const std::exception_ptr error = Send(server, "localhost");

        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const TlsError& failure) {
            EXPECT_EQ(failure.Failure(), c.failure);
            EXPECT_EQ(failure.Message(), TlsError(c.failure, "localhost").Message());
        }
        EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
        const auto connections = server.Connections();
        ASSERT_EQ(connections.size(), 1u);
        if (test::CertificateRefusedInTheHandshake()) {
            EXPECT_FALSE(connections[0].tls);
        }
        const std::vector<std::string> sent =
            implicit ? std::vector<std::string>{} : std::vector<std::string>{Ehlo(), "STARTTLS"};
        EXPECT_EQ(connections[0].lines, sent);
    }
}

struct PlainServerCase {
    const char* name;
    TlsMode security;
    std::string ehloReply;
    std::string startTlsReply; // empty: the responder's 250, never asked for
    LoginType authentication;
    bool remote;
    std::vector<std::string> commands; // after the first EHLO; "Helo" stands for the whole HELO line
    std::optional<SecurityFailure> failure;
    std::string refusal;
};

void PrintTo(const PlainServerCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientPlainServerTest : public SmtpClientSecurityTest,
                                  public ::testing::WithParamInterface<PlainServerCase> {};

TEST_P(SmtpClientPlainServerTest, TheSettingDecidesWhatGoesOutWithoutTls)
{
    const PlainServerCase& param = GetParam();
    SmtpResponder responder = LoginServer(param.ehloReply);
    if (!param.startTlsReply.empty())
        responder.replies["STARTTLS"] = param.startTlsReply;
    FakeServer server(responder);
    smtp.SetSecurity(param.security);
    smtp.SetLoginType(param.authentication);
    smtp.remote = param.remote;

    const std::exception_ptr error = Send(server);

    if (param.failure) {
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const SecurityPolicyError& failure) {
            EXPECT_EQ(failure.Failure(), *param.failure);
            EXPECT_EQ(failure.Refusal(), param.refusal);
        }
    } else {
        EXPECT_FALSE(error);
    }
    std::vector<std::string> expected = Joined({{Ehlo()}, param.commands});
    std::replace(expected.begin(), expected.end(), std::string("Helo"), "Helo " + test::HelloName());
    EXPECT_EQ(Commands(server.Lines()), expected);
}

const std::string NoStartTls = "250-fake.test\r\n250 AUTH LOGIN";
const std::string WithStartTls = "250-fake.test\r\n250-AUTH LOGIN\r\n250 STARTTLS";
const std::string Unavailable = "454 4.7.0 TLS not available due to temporary reason";

INSTANTIATE_TEST_SUITE_P(
    Cases, SmtpClientPlainServerTest,
    ::testing::Values(
        PlainServerCase{"RequiredButNotOffered",
                        TlsMode::StartTlsRequired,
                        NoStartTls,
                        "",
                        LoginType::Password,
                        false,
                        {"Quit"},
                        SecurityFailure::EncryptionRequired,
                        ""},
        PlainServerCase{"RequiredButRefused",
                        TlsMode::StartTlsRequired,
                        WithStartTls,
                        Unavailable,
                        LoginType::None,
                        false,
                        {"STARTTLS", "Quit"},
                        SecurityFailure::EncryptionRequired,
                        Unavailable},
        PlainServerCase{"RequiredAndEhloRefused",
                        TlsMode::StartTlsRequired,
                        "500 5.5.1 unrecognized",
                        "",
                        LoginType::None,
                        false,
                        {"Helo", "Quit"},
                        SecurityFailure::EncryptionRequired,
                        ""},
        PlainServerCase{"IfOfferedWithoutLoginGoesOnInPlainText", TlsMode::StartTlsIfOffered, NoStartTls, "",
                        LoginType::None, true, Joined({{"Rset"}, Delivery, {"Quit"}}), std::nullopt, ""},
        PlainServerCase{"IfOfferedRefusedWithoutLoginGoesOnInPlainText", TlsMode::StartTlsIfOffered, WithStartTls,
                        Unavailable, LoginType::None, true, Joined({{"STARTTLS", "Rset"}, Delivery, {"Quit"}}),
                        std::nullopt, ""},
        PlainServerCase{"IfOfferedLoginToARemoteServerStopsBeforeRset",
                        TlsMode::StartTlsIfOffered,
                        NoStartTls,
                        "",
                        LoginType::Password,
                        true,
                        {"Quit"},
                        SecurityFailure::PasswordUnprotected,
                        ""},
        // No token is even fetched: the client has no token source here.
        PlainServerCase{"IfOfferedTokenToARemoteServerStopsBeforeRset",
                        TlsMode::StartTlsIfOffered,
                        "250-fake.test\r\n250 AUTH XOAUTH2",
                        "",
                        LoginType::OAuth,
                        true,
                        {"Quit"},
                        SecurityFailure::PasswordUnprotected,
                        ""},
        PlainServerCase{"IfOfferedRefusedLoginToARemoteServerStopsBeforeRset",
                        TlsMode::StartTlsIfOffered,
                        WithStartTls,
                        Unavailable,
                        LoginType::Password,
                        true,
                        {"STARTTLS", "Quit"},
                        SecurityFailure::PasswordUnprotected,
                        Unavailable},
        PlainServerCase{"IfOfferedLoginToThisComputerGoesOut", TlsMode::StartTlsIfOffered, NoStartTls, "",
                        LoginType::Password, false, Joined({{"Rset"}, Login, Delivery, {"Quit"}}), std::nullopt, ""},
        PlainServerCase{"NoneIgnoresTheOfferAndLogsInAsChosen", TlsMode::None, WithStartTls, "", LoginType::Password,
                        true, Joined({{"Rset"}, Login, Delivery, {"Quit"}}), std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpClientSecurityTest, TheLoginRuleAlsoGuardsADirectAuthentication)
{
    FakeServer server(LoginServer());
    smtp.SetSecurity(TlsMode::StartTlsIfOffered);
    smtp.SetLoginType(LoginType::Password);
    smtp.remote = true;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(server.Port());
    smtp.ConnectToHost();

    EXPECT_THROW(smtp.RunAuthentication(), SecurityPolicyError);
    EXPECT_FALSE(smtp.SessionAuthenticated());
    smtp.CloseConnection();

    EXPECT_EQ(server.Lines(), (std::vector<std::string>{Ehlo(), "Quit"}));
}

TEST_F(SmtpClientSecurityTest, TheMessagesSayWhyAndNameTheWaysOut)
{
    EXPECT_EQ(SecurityPolicyError(SecurityFailure::PasswordUnprotected).Message(),
              "Der Server bietet keine Verschlüsselung (STARTTLS) an; das Passwort wird nicht unverschlüsselt "
              "gesendet. Schalten Sie die Verschlüsselung auf dem Server ein oder wählen Sie im Setup-Dialog "
              "unter „Verschlüsselung“ die Einstellung „Keine“.");
    const std::string refused = SecurityPolicyError(SecurityFailure::EncryptionRequired, Unavailable).Message();
    EXPECT_TRUE(refused.starts_with(std::string("Der Server hat die Verschlüsselung (STARTTLS) abgelehnt (") +
                                    Unavailable + ")"))
        << refused;
    EXPECT_NE(refused.find("„STARTTLS erforderlich“"), std::string::npos) << refused;
}

TEST_F(SmtpClientSecurityTest, AnIPv6LiteralDeliversInsideTlsFromTheFirstByte)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback address";
    if (test::RunsUnderWine())
        GTEST_SKIP() << "wine matches no certificate against IP-address names";
    FakeServer server(SmtpResponder{}, TlsServer(Certificates().Good(), true, "::1"));
    smtp.SetSecurity(TlsMode::Implicit);

    ASSERT_FALSE(Send(server, "::1"));

    const auto connection = server.Connections().at(0);
    EXPECT_TRUE(connection.tls);
    EXPECT_EQ(Commands(connection.lines), Joined({{Ehlo("::1"), "Rset"}, Delivery, {"Quit"}}));
}

TEST_F(SmtpClientSecurityTest, TheIPv6LoopbackServerIsThisComputerForTheLogin)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback address";
    test::FakeServerOptions onIPv6;
    onIPv6.address = "::1";
    FakeServer server(LoginServer(), onIPv6);
    smtp.SetSecurity(TlsMode::StartTlsIfOffered);
    smtp.SetLoginType(LoginType::Password);

    ASSERT_FALSE(Send(server, "[::1]"));

    EXPECT_EQ(Commands(server.Lines()), Joined({{Ehlo("::1"), "Rset"}, Login, Delivery, {"Quit"}}));
}

TEST(SmtpClientLoopbackTest, OnlyTheLoopbackAddressesAreThisComputer)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"::FFFF:127.1.2.3", true},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"1.127.0.0", false},
        {"12.0.0.1", false},
        {"::2", false},
        {"::ffff:10.0.0.1", false},
        {"::127.0.0.1", false},
        {"localhost", false},
        {"", false},
    };
    for (const auto& [address, loopback] : cases)
        EXPECT_EQ(SmtpClient::IsLoopbackAddress(address), loopback) << address;
}

} // namespace
} // namespace sendolin
