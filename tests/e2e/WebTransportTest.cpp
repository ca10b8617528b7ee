// The built program sending through Microsoft Graph and the Gmail API
// headless: tests/support/fake_mail_api.py as both services on loopback
// HTTPS with the test CA, tests/support/fake_idp.py as the provider of the
// tokens (a stored refresh token for a user, the application's secret for
// client credentials), and no keyring, so that the tokens stay in the
// test's Mail.ini.
#include "ProgramRun.h"
#include "platform/Charsets.h"

#include "support/FakeIdentityProvider.h"
#include "support/FakeWebService.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace sendolin::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Route {
    std::string transport; // Versand=
    std::string flow;      // Flow= of [OAuth2]
    std::string service;   // as the fake records it
    std::string mailbox;
    std::string path; // of the send request
    std::string contentType;
};

std::ostream& operator<<(std::ostream& out, const Route& route)
{
    return out << route.transport << "/" << route.flow;
}

const Route kGraphUser{"Graph", "browser", "graph", "me", "/v1.0/me/sendMail", "text/plain"};
const Route kGraphApplication{
    "Graph", "client", "graph", "users/erika@example.com", "/v1.0/users/erika%40example.com/sendMail", "text/plain"};
const Route kGmail{
    "Gmail", "browser", "gmail", "me", "/upload/gmail/v1/users/me/messages/send?uploadType=media", "message/rfc822"};

// A copy of the program beside a Mail.ini that sends through the fake
// service, signed in at the fake provider as erika@example.com.
class WebProgram {
public:
    explicit WebProgram(const Route& route, const std::vector<std::string>& serviceOptions = {})
        : route_(route),
          service_(ServiceOptions(serviceOptions), "fake_mail_api.py")
    {
        CopyProgram(folder_.Path().string());
        const std::string serviceUrl = service_.Url(route.transport == "Graph" ? "/v1.0" : "");
        folder_.Write("Mail.ini", "[Smtp]\nVersand=" + route.transport + "\nVersandAdresse=" + serviceUrl +
                                      "\nCAFile=" + certificates_.CAFile() +
                                      "\nServerName=127.0.0.1\nSMTPAuthenticationType=2\n"
                                      "ServerUser=erika@example.com\n[Email]\nPersonalEmail=erika@example.com\n"
                                      "[Optionen]\nSentobjects=Gesendet\n"
                                      "[OAuth2]\nProvider=custom\nClientId=" +
                                      kTestClientId + "\nScope=mail.send offline_access\nFlow=" + route.flow +
                                      "\nTokenUrl=" + provider_.Url("/token") +
                                      "\nClientSecret=app-secret-Xk9\n"
                                      "RefreshToken:erika@example.com@127.0.0.1=" +
                                      Stored("refresh-known-1") + "\n");
    }

    ProgramResult Run(std::vector<std::string> arguments) { return RunProgram(program_, arguments); }
    const FakeWebService& Service() const { return service_; }
    const FakeIdentityProvider& Provider() const { return provider_; }
    std::string Log() const { return TempDir::Read(folder_.File("Email.log")); }
    std::string File(const std::string& name) const { return folder_.File(name); }
    // The sent copies the program kept.
    std::vector<std::string> SentCopies() const
    {
        std::vector<std::string> copies;
        const std::filesystem::path folder = folder_.Path() / "Gesendet";
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                copies.push_back(TempDir::Read(entry.path().string()));
        return copies;
    }

    // The requests of the send itself.
    std::vector<FakeWebService::Request> Sends() const
    {
        std::vector<FakeWebService::Request> sends;
        for (auto& request : service_.Requests())
            if (request.path == route_.path)
                sends.push_back(std::move(request));
        return sends;
    }

private:
    std::vector<std::string> ServiceOptions(std::vector<std::string> options) const
    {
        options.insert(options.end(),
                       {"--tls-cert", certificates_.Good().certificateFile, "--tls-key", certificates_.Good().keyFile});
        return options;
    }

    // Mail.ini keeps the tokens scrambled, each byte as the code page 1252
    // character it stands for.
    static std::string Stored(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(static_cast<unsigned char>(c) ^ SENDOLIN_SCRAMBLE_KEY);
        return sendolin::platform::Cp1252ToUtf8(text);
    }

    Route route_;
    TempDir folder_;
    TestCertificates certificates_{folder_.Path().string()};
    FakeIdentityProvider provider_{{"--client-secret", "app-secret-Xk9", "--refresh-token", "refresh-known-1"}};
    FakeWebService service_;
    std::string program_ = folder_.File("sendolin");
    // No session bus: the tokens stay in Mail.ini, never in a keyring of the user's.
    ScopedVariable bus_{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    ScopedVariable runtime_{"XDG_RUNTIME_DIR", folder_.Path().c_str()};
};

const std::vector<std::string> kSend = {"/T:du@example.com", "/CC:sie@example.com", "/BCC:geheim@example.com",
                                        "/s:Monatsbericht", "/sofort"};

class WebSendTest : public testing::TestWithParam<Route> {};

TEST_P(WebSendTest, SendsTheMessageWithItsBlindCopyThroughTheServiceAndKeepsTheCopyAndTheLog)
{
    const Route& route = GetParam();
    WebProgram sendolin(route);
    const ProgramResult sent = sendolin.Run(kSend);
    ASSERT_EQ(sent.exitStatus, 0) << sent.err;
    EXPECT_THAT(sent.out, HasSubstr("versendet worden."));

    const auto sends = sendolin.Sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].method, "POST");
    EXPECT_EQ(sends[0].headers["content-type"], route.contentType);
    const std::string authorization = sends[0].headers["authorization"];
    ASSERT_EQ(authorization.rfind("Bearer access-", 0), 0u) << authorization;
    const std::string token = authorization.substr(7);
    const auto granted = sendolin.Provider().RequestsTo("/token");
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0].params["grant_type"], route.flow == "client" ? "client_credentials" : "refresh_token");

    const auto messages = sendolin.Service().SentMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].service, route.service);
    EXPECT_EQ(messages[0].mailbox, route.mailbox);
    const std::string& message = messages[0].message;
    EXPECT_EQ(message.rfind("Bcc: geheim@example.com\r\n", 0), 0u) << message.substr(0, 200);
    for (const char* field : {"\r\nTo: du@example.com\r\n", "\r\nCc: sie@example.com\r\n",
                              "\r\nSubject: Monatsbericht\r\n", "\r\nFrom: erika@example.com\r\n"})
        EXPECT_THAT(message, HasSubstr(field));

    // The copy is the message as it left, without the blind copy.
    const auto copies = sendolin.SentCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_THAT(copies[0], HasSubstr("Subject: Monatsbericht"));
    EXPECT_THAT(copies[0], Not(HasSubstr("geheim@example.com")));
    EXPECT_THAT(sendolin.Log(), HasSubstr("\tMonatsbericht\tversendet"));
    for (const std::string& text : {sent.out, sent.err, sendolin.Log()}) {
        EXPECT_THAT(text, Not(HasSubstr(token)));
        EXPECT_THAT(text, Not(HasSubstr("app-secret-Xk9")));
    }
}

INSTANTIATE_TEST_SUITE_P(Service, WebSendTest, testing::Values(kGraphUser, kGraphApplication, kGmail));

// A message over Graph's limit of one request goes as a draft: the message
// without its attachments, a small attachment in one request, a large one
// through an upload session in pieces, then the draft is sent.
TEST(WebTransportTest, ALargeMessageGoesToGraphThroughADraftWithItsAttachmentsUploaded)
{
    WebProgram sendolin(kGraphUser);
    std::string large(5 * 1024 * 1024 + 12345, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 % 251);
    const std::string small = "Tabelle;Wert\r\nA;1\r\n";
    std::ofstream(sendolin.File("gross.bin"), std::ios::binary) << large;
    std::ofstream(sendolin.File("klein.csv"), std::ios::binary) << small;

    const ProgramResult sent =
        sendolin.Run({"/T:du@example.com", "/BCC:geheim@example.com", "/s:Anlagen", "/A:" + sendolin.File("gross.bin"),
                      "/A:" + sendolin.File("klein.csv"), "/sofort"});
    ASSERT_EQ(sent.exitStatus, 0) << sent.err;
    EXPECT_TRUE(sendolin.Sends().empty()) << "sendMail cannot take it in one request";
    const auto messages = sendolin.Service().SentMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mailbox, "me");
    EXPECT_EQ(messages[0].message.rfind("Bcc: geheim@example.com\r\n", 0), 0u);
    EXPECT_THAT(messages[0].message, HasSubstr("Subject: Anlagen"));
    EXPECT_THAT(messages[0].message, Not(HasSubstr("gross.bin")));
    const auto& attachments = messages[0].attachments;
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].name, "gross.bin");
    EXPECT_TRUE(attachments[0].bytes == large) << attachments[0].bytes.size() << " bytes arrived";
    EXPECT_EQ(attachments[1].name, "klein.csv");
    EXPECT_EQ(attachments[1].bytes, small);
    int pieces = 0;
    for (const auto& request : sendolin.Service().Requests())
        if (request.method == "PUT")
            ++pieces;
    EXPECT_GT(pieces, 1) << "the large attachment goes in pieces";
    // The sent copy holds the whole message, attachments and all.
    const auto copies = sendolin.SentCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_THAT(copies[0], HasSubstr("gross.bin"));
}

TEST(WebTransportTest, ARefusedTokenIsRenewedOnceAndTheSendGoesThrough)
{
    WebProgram sendolin(kGraphUser, {"--refuse-first-token"});
    const ProgramResult sent = sendolin.Run(kSend);
    ASSERT_EQ(sent.exitStatus, 0) << sent.err;
    const auto sends = sendolin.Sends();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_NE(sends[0].headers["authorization"], sends[1].headers["authorization"]);
    EXPECT_EQ(sendolin.Provider().RequestsTo("/token").size(), 2u);
    EXPECT_EQ(sendolin.Service().SentMessages().size(), 1u);
}

// The service throttles the first send and asks for a wait of two seconds;
// it refuses a retry that comes sooner. The first wait of /RETRY is one
// second, so only a retry after the asked wait gets through.
TEST(WebTransportTest, AThrottledSendWaitsAsAskedWithinTheRetriesElseFailsTemporarily)
{
    const struct {
        std::vector<std::string> retry;
        int exitStatus;
        size_t delivered;
    } cases[] = {{{"/RETRY:1,1"}, 0, 1}, {{}, 75, 0}};
    for (const auto& c : cases) {
        WebProgram sendolin(kGmail, {"--throttle-once", "2"});
        std::vector<std::string> arguments = kSend;
        arguments.insert(arguments.begin(), c.retry.begin(), c.retry.end());
        const ProgramResult sent = sendolin.Run(arguments);
        EXPECT_EQ(sent.exitStatus, c.exitStatus) << sent.err;
        EXPECT_EQ(sendolin.Service().SentMessages().size(), c.delivered);
        if (c.exitStatus != 0) {
            EXPECT_THAT(sent.err, HasSubstr("Die Gmail-API nimmt gerade keine Nachrichten an (HTTP 429):\n"
                                            "ApplicationThrottled: Too many requests."));
            EXPECT_THAT(sendolin.Log(), HasSubstr("\tfehlgeschlagen: Die Gmail-API nimmt gerade keine"));
        }
    }
}

// The service's own words come below the German line, and the explanation
// the providers' SMTP refusal of the same kind has below them.
TEST(WebTransportTest, ARefusalShowsTheServicesWordsAndTheExplanationOfItsKind)
{
    WebProgram sendolin(kGraphApplication, {"--send-as-denied"});
    const ProgramResult sent = sendolin.Run(kSend);
    EXPECT_EQ(sent.exitStatus, 77);
    EXPECT_THAT(sent.err, HasSubstr("Microsoft Graph verweigert den Versand (HTTP 403):\nErrorSendAsDenied: The user "
                                    "account which was used to submit this request"));
    EXPECT_THAT(sent.err, HasSubstr("Das angemeldete Postfach darf nicht mit dieser Absenderadresse senden."));
    EXPECT_THAT(sendolin.Log(), HasSubstr("\tfehlgeschlagen: Microsoft Graph verweigert den Versand (HTTP 403):"));
    EXPECT_TRUE(sendolin.Service().SentMessages().empty());
}

} // namespace
