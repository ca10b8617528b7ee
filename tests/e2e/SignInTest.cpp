// The built program signing in to an OAuth 2.0 provider headless with
// "/ANMELDEN" and sending with "/sofort": tests/support/fake_idp.py as the
// provider, test_browser.py as the user's browser ($BROWSER), the fake SMTP
// server taking AUTH XOAUTH2, and no keyring, so that the sign-in is kept in
// the test's Mail.ini.
#include "ProgramRun.h"
#include "platform/Charsets.h"

#include "smtp/SaslOAuth.h"
#include "support/FakeIdentityProvider.h"
#include "support/FakeServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include <sys/stat.h>

using namespace sendolin::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Scrambled(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ SENDOLIN_SCRAMBLE_KEY);
    return text;
}

// Mail.ini stays UTF-8: each scrambled byte is kept as the code page 1252
// character it stands for.
std::string ToStored(const std::string& text)
{
    return sendolin::platform::Cp1252ToUtf8(Scrambled(text));
}

std::string FromStored(const std::string& stored)
{
    return Scrambled(sendolin::platform::Utf8ToCp1252(stored).value_or(stored));
}

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A copy of the program beside a Mail.ini whose [OAuth2] section names the
// fake provider, for the login erika@example.com at 127.0.0.1.
class SignedInProgram {
public:
    explicit SignedInProgram(const FakeIdentityProvider& provider, int smtpPort = 25,
                             const std::string& flow = "browser", const std::string& clientSecret = "")
    {
        folder_.Write("Mail.ini",
                      "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(smtpPort) +
                          "\nServerUser=erika@example.com\nSMTPAuthenticationType=2\n"
                          "[Email]\nPersonalEmail=erika@example.com\n"
                          "[OAuth2]\nProvider=custom\nClientId=" +
                          kTestClientId + "\nScope=mail.send offline_access\nFlow=" + flow +
                          "\nAuthorizeUrl=" + provider.Url("/authorize") + "\nTokenUrl=" + provider.Url("/token") +
                          "\nDeviceUrl=" + provider.Url("/device") + "\nClientSecret=" + clientSecret + "\n");
    }
    ~SignedInProgram()
    {
        // The browser runs on its own; its folder goes only after its end.
        for (int i = 0; i < 300 && TempDir::Read(browserLog_).empty() && browserStarted_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    // Only the sign-in starts the browser.
    ProgramResult Run(const std::vector<std::string>& arguments)
    {
        browserStarted_ =
            browserStarted_ || std::find(arguments.begin(), arguments.end(), "/ANMELDEN") != arguments.end();
        return RunProgram(program_, arguments);
    }
    std::string MailIni() const { return folder_.File("Mail.ini"); }
    std::string Log() const { return TempDir::Read(folder_.File("Email.log")); }
    // A token of the kind Mail.ini keeps, unscrambled; empty when it keeps none.
    std::string Stored(const std::string& kind = "RefreshToken") const
    {
        const std::string mail = TempDir::Read(MailIni());
        const std::string key = kind + ":erika@example.com@127.0.0.1=";
        const size_t at = mail.find(key);
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size();
        return FromStored(mail.substr(start, mail.find_first_of("\r\n", start) - start));
    }
    std::string StoredRefreshToken() const { return Stored(); }
    // The access token Mail.ini keeps, without its end.
    std::string StoredAccessToken() const
    {
        const std::string stored = Stored("AccessToken");
        return stored.substr(stored.find(' ') + 1);
    }
    // Adds a token to the [OAuth2] section, which ends the file.
    void Keep(const std::string& kind, const std::string& token) const
    {
        std::ofstream(MailIni(), std::ios::app) << kind << ":erika@example.com@127.0.0.1=" << ToStored(token) << "\n";
    }

private:
    TempDir folder_;
    std::string program_ = CopyProgram(folder_.Path().string());
    std::string browserLog_ = folder_.File("browser.log");
    bool browserStarted_ = false;
    const std::string browserCommand_ = std::string(SENDOLIN_PYTHON) + " " + SENDOLIN_TEST_SUPPORT "/test_browser.py";
    ScopedVariable browser_{"BROWSER", browserCommand_.c_str()};
    ScopedVariable browserLogVariable_{"TEST_BROWSER_LOG", browserLog_.c_str()};
    // No session bus: the secrets go to Mail.ini, never to a keyring of the user's.
    ScopedVariable bus_{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    ScopedVariable runtime_{"XDG_RUNTIME_DIR", folder_.Path().c_str()};
};

} // namespace

TEST(SignInTest, AnmeldenSignsInThroughTheBrowserAndKeepsTheRefreshTokenForItsOwnerOnly)
{
    FakeIdentityProvider provider;
    SignedInProgram sendolin(provider);
    const ProgramResult result = sendolin.Run({"/ANMELDEN"});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("rufen Sie diese Adresse auf: " + provider.Url("/authorize") + "?"));
    EXPECT_THAT(result.out, HasSubstr("Angemeldet"));
    const std::string refreshToken = sendolin.StoredRefreshToken();
    EXPECT_EQ(refreshToken.rfind("refresh-", 0), 0u) << TempDir::Read(sendolin.MailIni());
    EXPECT_THAT(result.out, Not(HasSubstr(refreshToken)));
    EXPECT_THAT(TempDir::Read(sendolin.MailIni()), Not(HasSubstr("access-")));
    EXPECT_EQ(ModeOf(sendolin.MailIni()), 0600u);
}

struct FailedSignIn {
    const char* name;
    std::vector<std::string> providerOptions;
    const char* message;
};

void PrintTo(const FailedSignIn& failure, std::ostream* out)
{
    *out << failure.name;
}

class SignInFailureTest : public testing::TestWithParam<FailedSignIn> {};

// Whatever the provider echoes back, no code or verifier reaches the output.
TEST_P(SignInFailureTest, ExitsSeventySevenWithTheGermanMessageAndKeepsNothing)
{
    FakeIdentityProvider provider(GetParam().providerOptions);
    SignedInProgram sendolin(provider);
    const ProgramResult result = sendolin.Run({"/ANMELDEN"});

    EXPECT_EQ(result.exitStatus, 77);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_EQ(sendolin.StoredRefreshToken(), "");
    for (const auto& request : provider.RequestsTo("/token"))
        for (const char* field : {"code", "code_verifier"})
            EXPECT_THAT(result.err, Not(HasSubstr(request.params.value(field, "<none>")))) << field;
}

// An answer with another state ends no sign-in: the program waits on for its
// own (tests/oauth: LoopbackListenerTest, BrowserSignInTest).
INSTANTIATE_TEST_SUITE_P(Provider, SignInFailureTest,
                         testing::Values(FailedSignIn{"UserRefuses", {"--deny"}, "wurde im Browser abgelehnt"},
                                         FailedSignIn{"VerifierRefused", {"--break-pkce"}, "invalid_grant"}),
                         [](const testing::TestParamInfo<FailedSignIn>& info) { return std::string(info.param.name); });

namespace {

// Takes AUTH XOAUTH2 with any token; the test compares the token afterwards.
SmtpResponder BearerServer()
{
    SmtpResponder responder;
    responder.replies["EHLO"] = "250-fake.test\r\n250-AUTH XOAUTH2 OAUTHBEARER\r\n250 HELP";
    responder.replies["AUTH"] = "235 2.7.0 Authentication successful";
    return responder;
}

std::string XOAuth2Line(const std::string& token)
{
    return "AUTH XOAUTH2 " + sendolin::XOAuth2InitialResponse("erika@example.com", token);
}

const std::vector<std::string> kSend = {"/T:du@example.com", "/s:Monatsbericht", "/sofort"};

// Neither the program's output nor its log holds the token; the server saw
// it in the AUTH line only.
void ExpectTheTokenOnlyInTheAuthLine(const std::string& token, const ProgramResult& result, const std::string& log,
                                     const std::vector<std::string>& lines)
{
    ASSERT_FALSE(token.empty());
    EXPECT_THAT(result.out, Not(HasSubstr(token)));
    EXPECT_THAT(result.err, Not(HasSubstr(token)));
    EXPECT_THAT(log, Not(HasSubstr(token)));
    EXPECT_THAT(lines, Contains(XOAuth2Line(token)));
    for (const std::string& line : lines) {
        if (line != XOAuth2Line(token)) {
            EXPECT_THAT(line, Not(HasSubstr(token)));
        }
    }
}

} // namespace

TEST(SignInTest, SignedInHeadlessItSendsWithTheProvidersToken)
{
    FakeIdentityProvider provider;
    FakeServer server(BearerServer());
    SignedInProgram sendolin(provider, server.Port());
    ASSERT_EQ(sendolin.Run({"/ANMELDEN"}).exitStatus, 0);

    const ProgramResult sent = sendolin.Run(kSend);
    EXPECT_EQ(sent.exitStatus, 0) << sent.err;
    EXPECT_THAT(sent.out, HasSubstr("versendet worden."));
    const std::string token = sendolin.StoredAccessToken();
    EXPECT_EQ(token.rfind("access-1-", 0), 0u) << "the sign-in's own access token serves while it lasts";
    ExpectTheTokenOnlyInTheAuthLine(token, sent, sendolin.Log(), server.Lines());
    EXPECT_EQ(provider.RequestsTo("/token").size(), 1u);
}

TEST(SignInTest, AnEndedAccessTokenIsRenewedWithTheRefreshToken)
{
    FakeIdentityProvider provider({"--refresh-token", "refresh-known-1"});
    FakeServer server(BearerServer());
    SignedInProgram sendolin(provider, server.Port());
    sendolin.Keep("RefreshToken", "refresh-known-1");
    sendolin.Keep("AccessToken", "1700000000 access-ended");

    const ProgramResult sent = sendolin.Run(kSend);
    EXPECT_EQ(sent.exitStatus, 0) << sent.err;
    const auto refresh = provider.RequestsTo("/token");
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_EQ(refresh[0].params["grant_type"], "refresh_token");
    const std::string token = sendolin.StoredAccessToken();
    EXPECT_EQ(token.rfind("access-1-", 0), 0u) << token;
    ExpectTheTokenOnlyInTheAuthLine(token, sent, sendolin.Log(), server.Lines());
    EXPECT_THAT(server.Lines(), Not(Contains(XOAuth2Line("access-ended"))));
}

// The provider's refusal echoes the refresh token; the user reads only that
// the sign-in must be made again, and nothing is sent.
TEST(SignInTest, ARevokedRefreshTokenAsksToSignInAgainAndExitsSeventySeven)
{
    FakeIdentityProvider provider({"--revoked-refresh-token", "refresh-revoked-7Hq2"});
    FakeServer server(BearerServer());
    SignedInProgram sendolin(provider, server.Port());
    sendolin.Keep("RefreshToken", "refresh-revoked-7Hq2");

    const ProgramResult sent = sendolin.Run(kSend);
    EXPECT_EQ(sent.exitStatus, 77);
    EXPECT_THAT(sent.err, HasSubstr("Die Anmeldung bei 127.0.0.1 ist abgelaufen oder wurde widerrufen. Bitte melden "
                                    "Sie sich erneut an (Extras > Optionen > Anmelden… oder /ANMELDEN)."));
    EXPECT_THAT(sent.err, Not(HasSubstr("refresh-revoked-7Hq2")));
    EXPECT_EQ(sendolin.StoredRefreshToken(), "") << "the refused sign-in is forgotten";
    const std::vector<std::string> lines = server.Lines();
    EXPECT_THAT(lines, Not(Contains(HasSubstr("AUTH"))));
    EXPECT_THAT(lines, Not(Contains(HasSubstr("Mail from"))));
}

TEST(SignInTest, ClientCredentialsSendWithoutASignIn)
{
    FakeIdentityProvider provider({"--client-secret", "app-secret-Xk9"});
    FakeServer server(BearerServer());
    SignedInProgram sendolin(provider, server.Port(), "client", "app-secret-Xk9");

    const ProgramResult sent = sendolin.Run(kSend);
    EXPECT_EQ(sent.exitStatus, 0) << sent.err;
    const auto granted = provider.RequestsTo("/token");
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0].params["grant_type"], "client_credentials");
    const std::string token = sendolin.StoredAccessToken();
    ExpectTheTokenOnlyInTheAuthLine(token, sent, sendolin.Log(), server.Lines());
    for (const std::string& text : {sent.out, sent.err, sendolin.Log()})
        EXPECT_THAT(text, Not(HasSubstr("app-secret-Xk9")));
}
