/*
 * Checks how the web sending code reads a service's answers and words its own errors. The first
 * tests call the text and number helpers directly with tables of inputs. The fixture's tests then
 * send through a ServiceSession to a local fake service over TLS, and compare the Error thrown
 * with the requests that arrived and the tokens handed out or refused.
 */
#include "web/ServiceSession.h"
#include "web/GmailSend.h"
#include "web/GraphSend.h"
#include "web/ServiceSize.h"

#include "support/FakeWebService.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

namespace sendolin::web {
namespace {

// Only a string made up wholly of digits counts. A sign, a fraction, a trailing blank or the
// header's date form gives nullopt, and so does a number of 23 digits, which no 64-bit count can
// hold.
TEST(ServiceSessionTest, ReadsRetryAfterAsSecondsOnly)
{
    const struct {
        std::string value;
        std::optional<std::chrono::seconds> seconds;
    } cases[] = {
        {"0", std::chrono::seconds(0)},
        {"120", std::chrono::seconds(120)},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"12 ", std::nullopt},
        {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryAfterSeconds(c.value), c.seconds) << c.value;
}

// The words are the error's code and message joined by a colon. A numeric code such as 403 gives
// way to the status name, and a missing code leaves the message alone. A body that is not JSON, or
// whose error is not an object, is shown as it came. Control characters come out as escapes, so CR
// LF reads \x0D\x0A and cannot break the line.
TEST(ServiceSessionTest, ShowsTheServicesOwnWordsSafely)
{
    const struct {
        std::string body;
        std::string words;
    } cases[] = {
        {R"({"error":{"code":"ErrorSendAsDenied","message":"The user account which was used to submit this request does not have the right to send mail on behalf of the specified sending account."}})",
         "ErrorSendAsDenied: The user account which was used to submit this request does not have the right to "
         "send mail on behalf of the specified sending account."},
        {R"({"error":{"code":403,"message":"Request had insufficient authentication scopes.","status":"PERMISSION_DENIED"}})",
         "PERMISSION_DENIED: Request had insufficient authentication scopes."},
        {R"({"error":{"code":"X","message":"eins\r\nzwei"}})", "X: eins\\x0D\\x0Azwei"},
        {R"({"error":{"message":"nur Text"}})", "nur Text"},
        {"<html>Bad Gateway</html>", "<html>Bad Gateway</html>"},
        {"", ""},
        {R"({"error":"invalid"})", R"({"error":"invalid"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceWords(c.body), c.words) << c.body;
    // A long text is cut as a server's reply line is.
    const std::string words =
        ServiceWords(R"({"error":{"code":"Long","message":")" + std::string(5000, 'x') + R"("}})");
    // 5000 letters come back as fewer than 1000 characters, and the next check makes sure the cut
    // takes the end and keeps the code.
    EXPECT_LT(words.size(), 1000u);
    EXPECT_EQ(words.rfind("Long: xxx", 0), 0u);
}

// Tenths are rounded up, never down, so a size just over a limit does not read like the limit
// itself: 35 * 1024 * 1024 bytes give 35,0 MB and one byte more gives 35,1 MB. An exact tenth
// stays, as 3 MB and 512 KB give 3,5 MB.
TEST(ServiceSessionTest, NamesSizesInMegabytesRoundedUp)
{
    const struct {
        std::size_t bytes;
        std::string text;
    } cases[] = {
        {0, "0,0 MB"},
        {1, "0,1 MB"},
        {35 * 1024 * 1024, "35,0 MB"},
        {35 * 1024 * 1024 + 1, "35,1 MB"},
        {3 * 1024 * 1024 + 512 * 1024, "3,5 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MegabytesText(c.bytes), c.text) << c.bytes;
}

// An empty user means the signed-in mailbox, /me. A named user becomes one path segment, with +
// and @ percent-encoded as %2B and %40.
TEST(ServiceSessionTest, NamesTheMailboxOfAUserOrOfTheSender)
{
    EXPECT_EQ(GraphMailbox("https://graph.microsoft.com/v1.0", ""), "https://graph.microsoft.com/v1.0/me");
    EXPECT_EQ(GraphMailbox("https://graph.microsoft.com/v1.0", "erika.m+info@example.com"),
              "https://graph.microsoft.com/v1.0/users/erika.m%2Binfo%40example.com");
}

// The members build on one another in the order they stand: the certificates are written into
// dir_, and the service starts with their files. Moving service_ above certificates_ would read
// paths that do not exist yet.
class ServiceRefusalTest : public testing::Test {
protected:
    oauth::HttpClient Client() const
    {
        oauth::HttpOptions options;
        // The fake service's certificate comes from the test's own CA, which the client has to be
        // told about for the TLS handshake to succeed.
        options.caFile = certificates_.CAFile();
        return oauth::HttpClient(options);
    }

    test::TempDir dir_;
    test::TestCertificates certificates_{dir_.Path().string()};
    test::FakeWebService service_{{"--tls-cert", certificates_.Good().certificateFile, "--tls-key",
                                   certificates_.Good().keyFile},
                                  "fake_mail_api.py"};
    int tokensGiven_ = 0;
    std::vector<std::string> refused_;
    // Each request for a token gives a new one, token-1, then token-2, so a test can tell from the
    // header which one was sent. Refused tokens are collected in refused_.
    ServiceTokens tokens_{[this] { return "token-" + std::to_string(++tokensGiven_); },
                          [this](const std::string& token) { refused_.push_back(token); }};
};

// Gmail takes 35 MB; a larger message never leaves.
TEST_F(ServiceRefusalTest, RefusesAMessageOverGmailsLimitBeforeSending)
{
    const oauth::HttpClient http = Client();
    ServiceSession session("Die Gmail-API", http, tokens_);
    // One byte over the limit is the smallest message that must be refused; its size rounds up to
    // the 35,1 MB in the text.
    const std::string message(kGmailMessageLimit + 1, 'x');
    try {
        SendWithGmail(session, service_.Url(""), message);
        FAIL() << "sent";
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(),
                  "Die Nachricht ist 35,1 MB groß; die Gmail-API nimmt Nachrichten bis 35 MB an. Sie wurde nicht "
                  "gesendet.");
        EXPECT_EQ(error.Kind(), FailureKind::MessageRefused);
    }
    EXPECT_TRUE(service_.Requests().empty());
    // The size is checked before a token is asked for, so an oversized message cannot set off a
    // sign-in either.
    EXPECT_EQ(tokensGiven_, 0);
}

// A token refused twice: one renewal, then the sign-in failure, the
// service's words shown, the token not.
TEST_F(ServiceRefusalTest, ATokenRefusedAfterItsRenewalIsASignInFailure)
{
    test::FakeWebService refusing{{"--tls-cert", certificates_.Good().certificateFile, "--tls-key",
                                   certificates_.Good().keyFile, "--refuse-first-token"},
                                  "fake_mail_api.py"};
    const oauth::HttpClient http = Client();
    // The renewal gives the same string again, so the second request carries the token already
    // refused; the fixture's tokens_ would give token-2 there.
    ServiceTokens sameToken{[] { return std::string("token-same"); },
                            [this](const std::string& token) { refused_.push_back(token); }};
    ServiceSession session("Microsoft Graph", http, sameToken);
    try {
        SendWithGraph(session, GraphMailbox(refusing.Url("/v1.0"), ""), "Subject: x\r\n\r\ny\r\n");
        FAIL() << "sent";
    } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), FailureKind::SignIn);
        EXPECT_EQ(error.Message(), "Microsoft Graph nimmt die Anmeldung nicht an (HTTP 401):\n"
                                   "InvalidAuthenticationToken: Lifetime validation failed.\n"
                                   "Bitte melden Sie sich erneut an (Extras > Optionen > Anmelden… oder /ANMELDEN).");
    }
    // Two requests went out but only the first refusal was reported: the second 401 ends in the
    // error instead of another renewal.
    EXPECT_EQ(refused_, std::vector<std::string>{"token-same"});
    EXPECT_EQ(refusing.Requests().size(), 2u);
}

TEST_F(ServiceRefusalTest, OtherRefusalsNameTheStatusAndTheServicesWords)
{
    const oauth::HttpClient http = Client();
    ServiceSession session("Microsoft Graph", http, tokens_);
    // No draft of that name: 404.
    oauth::HttpRequest request;
    request.method = "POST";
    request.url = service_.Url("/v1.0/me/messages/unbekannt/send");
    try {
        session.Send(request);
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), FailureKind::MessageRefused);
        EXPECT_EQ(error.Message(), "Microsoft Graph hat den Versand abgelehnt (HTTP 404):\n"
                                   "ErrorItemNotFound: The specified object was not found.");
    }
    const auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A 404 says nothing about the token: the one request carried the first token, it was not sent
    // again, and no token was reported as refused.
    EXPECT_EQ(requests[0].headers["authorization"], "Bearer token-1");
    EXPECT_TRUE(refused_.empty());
}

} // namespace
} // namespace sendolin::web
