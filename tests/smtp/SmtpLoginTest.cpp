// The login the client chooses by the server's offer: a password with AUTH
// PLAIN or AUTH LOGIN, an OAuth 2.0 token with AUTH XOAUTH2 or OAUTHBEARER,
// each as an exact transcript of a scripted server.
#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "net/NetFixtures.h"
#include "net/SocketApi.h"
#include "smtp/SaslOAuth.h"
#include "smtp/SmtpReplyError.h"

#include <gtest/gtest.h>

namespace sendolin {
namespace {

using test::Commands;
using test::FakeServer;

constexpr const char* kToken = "ya29.a0-token-Xk9";

// base64 of "\0user\0secret" (RFC 4616).
constexpr const char* kPlainLine = "AUTH PLAIN AHVzZXIAc2VjcmV0";
// Stands in the tables for the OAUTHBEARER line, which names the server's port.
constexpr const char* kOAuthBearerLine = "<OAUTHBEARER>";

class SmtpLoginTest : public ::testing::Test {
protected:
    SmtpLoginTest()
    {
        message.From().SetAddress("absender@example.test");
        message.To().Add().SetAddress("to@example.test");
        message.SetBody({"Hallo"});
        smtp.SetUserId("user");
        smtp.SetPassword("secret");
        smtp.SetAccessTokenSource([this] {
            ++tokensFetched;
            return std::string(kToken);
        });
    }

    // A whole session with the AUTH lines and the server's answers to them
    // between RSET and MAIL; authReplies empty: no AUTH at all.
    static std::vector<std::string> Script(const std::string& authOffer, const std::vector<std::string>& authReplies)
    {
        std::vector<std::string> script = {"S: 220 fake.test ESMTP",
                                           "C:", "S: 250-fake.test\r\n" + authOffer + "\r\n250 HELP",
                                           "C:", "S: 250 ok"};
        for (const std::string& reply : authReplies)
            script.insert(script.end(), {"C:", "S: " + reply});
        if (authReplies.empty() || authReplies.back().rfind("235", 0) == 0)
            script.insert(script.end(), {"C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 354 go", "D:", "S: 250 ok"});
        return script;
    }

    std::exception_ptr Send(const FakeServer& server) { return test::DeliverAndClose(smtp, message, server); }

    std::vector<std::string> Expected(const FakeServer& server, std::vector<std::string> authLines, bool delivered)
    {
        for (std::string& line : authLines)
            if (line == kOAuthBearerLine)
                line = "AUTH OAUTHBEARER " + OAuthBearerInitialResponse("user", "127.0.0.1", server.Port(), kToken);
        std::vector<std::string> expected = {"ehlo " + test::HelloName(), "Rset"};
        expected.insert(expected.end(), authLines.begin(), authLines.end());
        if (delivered)
            expected.insert(expected.end(),
                            {"Mail from:<absender@example.test>", "RCPT to:<to@example.test>", "Data", "."});
        expected.push_back("Quit");
        return expected;
    }

    Message message;
    SmtpClient smtp;
    int tokensFetched = 0;
};

struct OfferCase {
    const char* name;
    const char* offer; // the AUTH line of the EHLO reply
    LoginType type;
    std::vector<std::string> authLines;
    std::vector<std::string> authReplies;
};

void PrintTo(const OfferCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpLoginOfferTest : public SmtpLoginTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(SmtpLoginOfferTest, TheOfferDecidesTheMechanism)
{
    const OfferCase& param = GetParam();
    FakeServer server(Script(param.offer, param.authReplies));
    smtp.SetLoginType(param.type);

    ASSERT_FALSE(Send(server));
    EXPECT_EQ(Commands(server.Lines()), Expected(server, param.authLines, true));
    const bool bearer = !param.authLines.empty() && param.type == LoginType::OAuth;
    EXPECT_EQ(tokensFetched, bearer ? 1 : 0) << "a token is fetched only for a bearer login";
}

const std::string XOAuth2Line = "AUTH XOAUTH2 " + XOAuth2InitialResponse("user", kToken);

INSTANTIATE_TEST_SUITE_P(
    Offers, SmtpLoginOfferTest,
    ::testing::Values(
        OfferCase{"PasswordPlainOnly", "250-AUTH PLAIN", LoginType::Password, {kPlainLine}, {"235 2.7.0 ok"}},
        OfferCase{"PasswordLoginOnly",
                  "250-AUTH LOGIN",
                  LoginType::Password,
                  {"auth LOGIN", test::UserLine, test::PasswordLine},
                  {"334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6", "235 2.7.0 ok"}},
        OfferCase{
            "PasswordBothTakesPlain", "250-AUTH LOGIN PLAIN", LoginType::Password, {kPlainLine}, {"235 2.7.0 ok"}},
        OfferCase{"PasswordNeitherSendsNoAuth", "250-AUTH CRAM-MD5 XOAUTH2", LoginType::Password, {}, {}},
        OfferCase{"TokenXOAuth2Only", "250-AUTH XOAUTH2", LoginType::OAuth, {XOAuth2Line}, {"235 2.7.0 ok"}},
        OfferCase{"TokenBothTakesXOAuth2",
                  "250-AUTH OAUTHBEARER PLAIN XOAUTH2",
                  LoginType::OAuth,
                  {XOAuth2Line},
                  {"235 2.7.0 ok"}},
        OfferCase{"TokenOAuthBearerOnly",
                  "250-AUTH LOGIN OAUTHBEARER",
                  LoginType::OAuth,
                  {kOAuthBearerLine},
                  {"235 2.7.0 ok"}},
        OfferCase{"TokenNeitherSendsNoAuth", "250-AUTH LOGIN PLAIN", LoginType::OAuth, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    const char* offer;
    const char* failureAnswer; // the client's line after the failure challenge
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpLoginRefusalTest : public SmtpLoginTest, public ::testing::WithParamInterface<RefusalCase> {};

// RFC 7628 section 3.2.2: a refused token gets a failure challenge with the
// reason in JSON; the client ends the exchange and reports the final reply.
TEST_P(SmtpLoginRefusalTest, AFailureChallengeIsAnsweredAndTheFinalReplyReported)
{
    const RefusalCase& param = GetParam();
    // {"status":"401","schemes":"bearer","scope":"https://mail.google.com/"}
    FakeServer server(
        Script(param.offer,
               {"334 eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJodHRwczovL21haWwuZ29vZ2xlLmNvbS8ifQ==",
                "535 5.7.8 Username and Password not accepted"}));
    smtp.SetLoginType(LoginType::OAuth);

    const std::exception_ptr error = Send(server);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const SmtpReplyError& refusal) {
        EXPECT_EQ(refusal.Message(), "535 5.7.8 Username and Password not accepted");
        EXPECT_EQ(refusal.Message().find(kToken), std::string::npos);
    }
    const std::string bearerLine =
        std::string(param.offer).find("XOAUTH2") != std::string::npos ? XOAuth2Line : kOAuthBearerLine;
    EXPECT_EQ(Commands(server.Lines()), Expected(server, {bearerLine, param.failureAnswer}, false));
    EXPECT_FALSE(smtp.SessionAuthenticated());
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, SmtpLoginRefusalTest,
                         ::testing::Values(RefusalCase{"XOAuth2AnswersAnEmptyLine", "250-AUTH XOAUTH2", ""},
                                           RefusalCase{"OAuthBearerAnswersControlA", "250-AUTH OAUTHBEARER", "AQ=="}),
                         [](const auto& info) { return std::string(info.param.name); });

// The token goes out base64-encoded in the AUTH line and nowhere else.
TEST_F(SmtpLoginTest, TheTokenTravelsOnlyInTheAuthLine)
{
    FakeServer server(Script("250-AUTH XOAUTH2", {"235 2.7.0 ok"}));
    smtp.SetLoginType(LoginType::OAuth);
    message.SetSubject("Bericht");

    ASSERT_FALSE(Send(server));
    const std::string encoded = XOAuth2InitialResponse("user", kToken);
    for (const std::string& line : server.Lines()) {
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        if (line.rfind("AUTH XOAUTH2 ", 0) != 0) {
            EXPECT_EQ(line.find(encoded), std::string::npos) << line;
        }
    }
}

// A token that cannot be had ends the delivery before MAIL.
TEST_F(SmtpLoginTest, AFailingTokenSourceEndsTheDeliveryBeforeMail)
{
    FakeServer server(Script("250-AUTH XOAUTH2", {}));
    smtp.SetLoginType(LoginType::OAuth);
    smtp.SetAccessTokenSource([]() -> std::string { throw Error("Bitte melden Sie sich erneut an."); });

    const std::exception_ptr error = Send(server);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), Error);
    EXPECT_EQ(Commands(server.Lines()), Expected(server, {}, false));
}

} // namespace
} // namespace sendolin
