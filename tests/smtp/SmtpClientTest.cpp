#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "smtp/SmtpReplyError.h"
#include "net/NetFixtures.h"
#include "net/SocketApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace sendolin {
namespace {

using test::FakeServer;
using test::SmtpResponder;

using test::Commands;
using test::LoginServer;
using test::PasswordLine;
using test::UserLine;

// The message data of every delivery in a transcript, between "Data" and
// the end-of-data line.
std::vector<std::vector<std::string>> MessageData(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> messages;
    for (auto at = lines.begin(); (at = std::find(at, lines.end(), "Data")) != lines.end();) {
        const auto end = std::find(at, lines.end(), ".");
        messages.emplace_back(at + 1, end);
        at = end;
    }
    return messages;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class SmtpClientTest : public ::testing::Test {
protected:
    SmtpClientTest()
    {
        message.SetDate({2024, 5, 6, 7, 8, 9});
        message.From().SetText("Absender <absender@example.test>");
        message.Recipients().Add().SetAddress("to@example.test");
        message.SetSubject("Betreff");
        message.SetBody({"Hallo"});
        smtp.SetUserId("user");
        smtp.SetPassword("secret");
    }

    void Connect(const FakeServer& server)
    {
        smtp.SetHost("127.0.0.1");
        smtp.SetPort(server.Port());
        smtp.ConnectToHost();
    }

    // Connects, delivers the message and closes in every case, as the send
    // command does; returns the error of the delivery, if any.
    std::exception_ptr Send(const FakeServer& server)
    {
        Connect(server);
        std::exception_ptr error;
        try {
            smtp.DeliverMessage(message);
        } catch (...) {
            error = std::current_exception();
        }
        smtp.CloseConnection();
        return error;
    }

    std::string Ehlo() { return "ehlo " + Sockets().LocalHostName(); }
    std::string Helo() { return "Helo " + Sockets().LocalHostName(); }

    Message message;
    SmtpClient smtp;
};

struct AuthCase {
    const char* name;
    std::string ehloReply;
    AuthMethod type;
    bool helo;                          // EHLO refused: HELO follows
    bool authenticates;                 // the LOGIN exchange runs
    std::vector<std::string> offered;   // OfferedAuthSchemes afterwards
};

void PrintTo(const AuthCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientAuthTest : public SmtpClientTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(SmtpClientAuthTest, TranscriptFollowsTheOfferAndTheSetting)
{
    const AuthCase& param = GetParam();
    FakeServer server(LoginServer(param.ehloReply));
    smtp.SetAuthenticationType(param.type);

    ASSERT_FALSE(Send(server));

    std::vector<std::string> expected = {Ehlo()};
    if (param.helo)
        expected.push_back(Helo());
    expected.push_back("Rset");
    if (param.authenticates)
        expected.insert(expected.end(), {"auth LOGIN", UserLine, PasswordLine});
    expected.insert(expected.end(), {"Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Data", ".",
                                     "Quit"});
    EXPECT_EQ(Commands(server.Lines()), expected);
    EXPECT_EQ(smtp.OfferedAuthSchemes(), param.offered);
}

const std::string LoginOffer = "250-fake.test\r\n250-AUTH LOGIN CRAM-MD5\r\n250 HELP";

INSTANTIATE_TEST_SUITE_P(
    Offers, SmtpClientAuthTest,
    ::testing::Values(
        AuthCase{"LoginOfferedAndWanted", LoginOffer, AuthMethod::Login, false, true,
                 {"LOGIN", "CRAM-MD5"}},
        AuthCase{"LoginOfferedNotWanted", LoginOffer, AuthMethod::None, false, false,
                 {"LOGIN", "CRAM-MD5"}},
        AuthCase{"EhloRefused", "500 5.5.1 command unrecognized", AuthMethod::Login, true, false, {}},
        AuthCase{"AuthOnTheSalutationLineOnly", "250 AUTH LOGIN", AuthMethod::Login, false, false, {}},
        AuthCase{"NoAuthKeywordOnItsOwn", "250-fake.test\r\n250-X-AUTH LOGIN\r\n250 AUTH",
                 AuthMethod::Login, false, false, {}},
        AuthCase{"OldAndNewFormNameLoginOnce", "250-fake.test\r\n250-AUTH=LOGIN\r\n250 AUTH login CRAM-MD5",
                 AuthMethod::Login, false, true, {"LOGIN", "CRAM-MD5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpClientTest, RecipientsOfToCcAndBccGetOneRcptEachInThatOrder)
{
    message.CCList().Add().SetText("Kollegin <cc@example.test>");
    message.BccList().Add().SetAddress("bcc@example.test");
    message.Recipients().Add().SetAddress("to@example.test");  // listed twice: two RCPT
    FakeServer server(SmtpResponder{});

    ASSERT_FALSE(Send(server));

    const auto lines = server.Lines();
    EXPECT_EQ(Commands(lines),
              (std::vector<std::string>{Ehlo(), "Rset", "Mail from:<absender@example.test>",
                                        "RCPT to:<to@example.test>", "RCPT to:<to@example.test>",
                                        "RCPT to:<cc@example.test>", "RCPT to:<bcc@example.test>", "Data", ".",
                                        "Quit"}));
    // The header names To and Cc; BCC stays in the envelope.
    const auto data = MessageData(lines).at(0);
    EXPECT_TRUE(Holds(data, "To: to@example.test, to@example.test"));
    EXPECT_TRUE(Holds(data, "Cc: \"Kollegin\" <cc@example.test>"));
    for (const std::string& line : data)
        EXPECT_EQ(line.find("bcc@"), std::string::npos) << line;
}

TEST_F(SmtpClientTest, MessageFollowsDataAndTheDotLineEndsIt)
{
    smtp.SetMailAgent("Sendolin-Test 1.0");
    FakeServer server(SmtpResponder{});

    Connect(server);
    smtp.DeliverMessage(message);
    // An empty MailAgent removes the header the first delivery put there.
    smtp.SetMailAgent("");
    smtp.DeliverMessage(message);
    smtp.CloseConnection();

    const auto connection = server.Connections().at(0);
    const auto messages = MessageData(connection.lines);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(Holds(messages[0], "X-Mailer: Sendolin-Test 1.0"));
    EXPECT_FALSE(Holds(messages[1], "X-Mailer: Sendolin-Test 1.0"));
    EXPECT_TRUE(connection.received.ends_with("\r\nHallo\r\n.\r\nQuit\r\n")) << connection.received;
}

TEST_F(SmtpClientTest, RefusedRsetDoesNotStopTheDelivery)
{
    SmtpResponder responder;
    responder.replies["RSET"] = "502 5.5.1 not implemented";
    FakeServer server(responder);

    ASSERT_FALSE(Send(server));

    EXPECT_EQ(Commands(server.Lines()),
              (std::vector<std::string>{Ehlo(), "Rset", "Mail from:<absender@example.test>",
                                        "RCPT to:<to@example.test>", "Data", ".", "Quit"}));
}

struct RefusalCase {
    const char* name;
    const char* verb;
    const char* reply;
    int code;
    std::function<void(Message&)> prepare;
    std::vector<std::string> commandsAfterEhlo;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientRefusalTest : public SmtpClientTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SmtpClientRefusalTest, RefusalEndsTheDeliveryWithTheReplyLine)
{
    const RefusalCase& param = GetParam();
    SmtpResponder responder;
    responder.replies[param.verb] = param.reply;
    FakeServer server(responder);
    if (param.prepare)
        param.prepare(message);

    const std::exception_ptr error = Send(server);

    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const SmtpReplyError& refusal) {
        EXPECT_EQ(refusal.Message(), param.reply);
        EXPECT_EQ(refusal.ReplyCode(), param.code);
    }
    std::vector<std::string> expected = {Ehlo()};
    expected.insert(expected.end(), param.commandsAfterEhlo.begin(), param.commandsAfterEhlo.end());
    EXPECT_EQ(Commands(server.Lines()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SmtpClientRefusalTest,
    ::testing::Values(
        // 251 promises to forward, but only 250 is accepted.
        RefusalCase{"RecipientForwarded", "RCPT", "251 2.1.5 User not local; will forward", 251, nullptr,
                    {"Rset", "Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Quit"}},
        RefusalCase{"NoRecipientsAndDataRefused", "DATA", "554 5.5.1 No valid recipients", 554,
                    [](Message& message) { message.Recipients().Clear(); },
                    {"Rset", "Mail from:<absender@example.test>", "Data", "Quit"}},
        RefusalCase{"SenderRefused", "MAIL", "550 5.7.1 sender rejected", 550, nullptr,
                    {"Rset", "Mail from:<absender@example.test>", "Quit"}},
        RefusalCase{"MessageRefused", ".", "554 5.6.0 message rejected", 554, nullptr,
                    {"Rset", "Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Data", ".",
                     "Quit"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpClientTest, RefusedGreetingSendsQuitClosesAndReportsTheGreeting)
{
    SmtpResponder responder;
    responder.greeting = "554 5.3.2 no service here";
    FakeServer server(responder);
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(server.Port());

    try {
        smtp.ConnectToHost();
        FAIL() << "no error";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Message(), "554 5.3.2 no service here");
        EXPECT_EQ(error.ReplyCode(), 554);
    }
    EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"Quit"});
}

TEST_F(SmtpClientTest, RefusedConnectionReportsTheSocketError)
{
    test::RefusingPort refusing;
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(refusing.Port());

    try {
        smtp.ConnectToHost();
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::ConnectionRefused);
    }
    EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
}

TEST_F(SmtpClientTest, OneConnectionAuthenticatesOnceAndANewOneAgain)
{
    smtp.SetAuthenticationType(AuthMethod::Login);
    FakeServer server(LoginServer());

    Connect(server);
    smtp.DeliverMessage(message);
    EXPECT_TRUE(smtp.SessionAuthenticated());
    smtp.DeliverMessage(message);
    smtp.CloseConnection();
    EXPECT_FALSE(smtp.SessionAuthenticated());
    ASSERT_FALSE(Send(server));

    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 2u);
    const std::vector<std::string> delivery = {"Mail from:<absender@example.test>", "RCPT to:<to@example.test>",
                                               "Data", "."};
    std::vector<std::string> expected = {Ehlo(), "Rset", "auth LOGIN", UserLine, PasswordLine};
    expected.insert(expected.end(), delivery.begin(), delivery.end());
    expected.push_back("Rset");
    expected.insert(expected.end(), delivery.begin(), delivery.end());
    expected.push_back("Quit");
    EXPECT_EQ(Commands(connections[0].lines), expected);
    const auto second = Commands(connections[1].lines);
    EXPECT_NE(std::find(second.begin(), second.end(), "auth LOGIN"), second.end());
}

TEST_F(SmtpClientTest, RefusedLoginEndsTheDeliveryAndLeavesTheSessionUnauthenticated)
{
    smtp.SetAuthenticationType(AuthMethod::Login);
    SmtpResponder responder = LoginServer();
    responder.replies["C2VJCMV0"] = "535 5.7.8 Authentication credentials invalid";
    FakeServer server(responder);

    Connect(server);
    try {
        smtp.DeliverMessage(message);
        FAIL() << "no error";
    } catch (const SmtpReplyError& error) {
        EXPECT_EQ(error.Message(), "535 5.7.8 Authentication credentials invalid");
    }
    EXPECT_FALSE(smtp.SessionAuthenticated());
    smtp.CloseConnection();

    EXPECT_EQ(Commands(server.Lines()),
              (std::vector<std::string>{Ehlo(), "Rset", "auth LOGIN", UserLine, PasswordLine, "Quit"}));
}

struct InjectionCase {
    const char* name;
    const char* field;
    std::function<void(Message&, const std::string&)> put;
};

void PrintTo(const InjectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientAddressTest : public SmtpClientTest, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(SmtpClientAddressTest, ControlBytesInAnAddressStopTheDeliveryBeforeAnythingIsSent)
{
    const InjectionCase& param = GetParam();
    for (const std::string& bad : {std::string("x@example.test\r\nRCPT TO:<evil@example.test>"),
                                  std::string("x@example.test\nX-Evil: 1"), std::string("x@exa\0mple.test", 15),
                                  std::string("x@example.test\t")}) {
        SCOPED_TRACE(bad);
        Message mail;
        mail.From().SetAddress("absender@example.test");
        mail.Recipients().Add().SetAddress("to@example.test");
        param.put(mail, bad);
        FakeServer server(SmtpResponder{});
        Connect(server);

        try {
            smtp.DeliverMessage(mail);
            FAIL() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(error.Message().starts_with(std::string("Ungültige E-Mail-Adresse in ") +
                                                    param.field + ": x@exa"))
                << error.Message();
            EXPECT_EQ(error.Message().find_first_of("\r\n"), std::string::npos);
        }
        smtp.CloseConnection();
        EXPECT_EQ(server.Lines(), (std::vector<std::string>{Ehlo(), "Quit"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SmtpClientAddressTest,
    ::testing::Values(
        InjectionCase{"From", "From", [](Message& m, const std::string& a) { m.From().SetAddress(a); }},
        InjectionCase{"To", "To", [](Message& m, const std::string& a) { m.Recipients().Add().SetAddress(a); }},
        InjectionCase{"Cc", "Cc", [](Message& m, const std::string& a) { m.CCList().Add().SetAddress(a); }},
        InjectionCase{"Bcc", "Bcc", [](Message& m, const std::string& a) { m.BccList().Add().SetAddress(a); }},
        InjectionCase{"ReplyTo", "Reply-To",
                      [](Message& m, const std::string& a) { m.ReplyTo().Add().SetAddress(a); }},
        InjectionCase{"Sender", "Sender", [](Message& m, const std::string& a) { m.Sender().SetAddress(a); }},
        InjectionCase{"ReadReceipt", "Disposition-Notification-To",
                      [](Message& m, const std::string& a) { m.ReceiptRecipient().SetAddress(a); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sendolin
