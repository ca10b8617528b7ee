#include "oauth/BrowserSignIn.h"
#include "oauth/OAuthError.h"
#include "oauth/Pkce.h"

#include "support/FakeIdentityProvider.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace sendolin::oauth {
namespace {

using namespace std::chrono_literals;

// Signs in with tests/support/test_browser.py as the user's browser, which
// $BROWSER names. The browser runs on its own; the test waits for the line
// it writes at its end before it looks at it or removes its folder.
class BrowserSignInTest : public testing::Test {
protected:
    ~BrowserSignInTest() override { WaitForTheBrowser(); }

    TokenSet SignIn(const test::FakeIdentityProvider& provider)
    {
        SignInOptions options;
        options.OnStatus = [this](const std::string& line) { status_.push_back(line); };
        options.openBrowser = [this](const std::string& url) { return browserStarted_ = LaunchSystemBrowser(url); };
        options.browserTimeLimit = timeLimit_;
        return SignInWithBrowser(provider.Settings(), HttpClient(), options);
    }

    void WaitForTheBrowser()
    {
        for (int i = 0; i < 300 && browserStarted_ && BrowserLog().empty(); ++i)
            std::this_thread::sleep_for(100ms);
    }

    std::string BrowserLogAfterItsEnd()
    {
        WaitForTheBrowser();
        return BrowserLog();
    }

    std::string SignInError(const test::FakeIdentityProvider& provider)
    {
        try {
            SignIn(provider);
        } catch (const OAuthError& error) {
            return error.Message();
        }
        ADD_FAILURE() << "signed in";
        return {};
    }

    std::string BrowserLog() const { return test::TempDir::Read(dir_.File("browser.log")); }

    bool browserStarted_ = false;
    std::chrono::milliseconds timeLimit_ = 30s;

    test::TempDir dir_;
    const std::string browserCommand_ = std::string(SENDOLIN_PYTHON) + " " + SENDOLIN_TEST_SUPPORT "/test_browser.py";
    test::ScopedVariable browser_{"BROWSER", browserCommand_.c_str()};
    test::ScopedVariable browserLog_{"TEST_BROWSER_LOG", dir_.File("browser.log").c_str()};
    std::vector<std::string> status_;
};

TEST_F(BrowserSignInTest, TradesTheCodeWithItsVerifierForTokens)
{
    test::FakeIdentityProvider provider({"--expires-in", "1800"});
    const auto before = std::chrono::system_clock::now();
    const TokenSet tokens = SignIn(provider);

    EXPECT_EQ(tokens.accessToken.rfind("access-", 0), 0u) << tokens.accessToken;
    EXPECT_EQ(tokens.refreshToken.rfind("refresh-", 0), 0u) << tokens.refreshToken;
    EXPECT_GE(tokens.expiresAt, before + 1800s);
    EXPECT_LE(tokens.expiresAt, std::chrono::system_clock::now() + 1800s);

    const auto authorize = provider.RequestsTo("/authorize");
    const auto token = provider.RequestsTo("/token");
    ASSERT_EQ(authorize.size(), 1u);
    ASSERT_EQ(token.size(), 1u);
    const auto& asked = authorize[0].params;
    EXPECT_EQ(asked["response_type"], "code");
    EXPECT_EQ(asked["client_id"], test::kTestClientId);
    EXPECT_EQ(asked["scope"], "mail.send offline_access");
    EXPECT_EQ(asked["code_challenge_method"], "S256");
    EXPECT_EQ(asked["redirect_uri"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_GE(asked["state"].get<std::string>().size(), 32u);

    const auto& traded = token[0].params;
    EXPECT_EQ(traded["grant_type"], "authorization_code");
    EXPECT_EQ(traded["redirect_uri"], asked["redirect_uri"]);
    EXPECT_EQ(Pkce::ChallengeOf(traded["code_verifier"].get<std::string>()), asked["code_challenge"]);

    // The address is shown whether or not a browser opens.
    ASSERT_FALSE(status_.empty());
    EXPECT_EQ(status_[0].rfind("Bitte melden Sie sich im Browser bei 127.0.0.1 an. Öffnet sich kein Browser, rufen "
                               "Sie diese Adresse auf: " +
                                   provider.Url("/authorize") + "?response_type=code&client_id=sendolin-test&",
                               0),
              0u)
        << status_[0];
    const std::string page = BrowserLogAfterItsEnd();
    EXPECT_NE(page.find("Sendolin: Anmeldung abgeschlossen"), std::string::npos) << page;
}

// An answer with another state may be someone else's: it is refused and the
// sign-in waits on for its own until the time limit.
TEST_F(BrowserSignInTest, RefusesAnAnswerWithAnotherStateAndWaitsOn)
{
    test::FakeIdentityProvider provider({"--wrong-state"});
    timeLimit_ = 2s;
    EXPECT_EQ(SignInError(provider), "Die Anmeldung im Browser wurde nicht innerhalb von 2 Sekunden abgeschlossen.");
    EXPECT_TRUE(provider.RequestsTo("/token").empty());
    EXPECT_EQ(BrowserLogAfterItsEnd().substr(0, 4), "400\n");
}

TEST_F(BrowserSignInTest, ReportsAVerifierTheProviderRefuses)
{
    // The provider remembers another challenge, so the verifier does not fit;
    // it echoes the verifier, which must not reach the message.
    test::FakeIdentityProvider provider({"--break-pkce"});
    const std::string message = SignInError(provider);
    EXPECT_EQ(message, "Die Anmeldung bei 127.0.0.1 ist fehlgeschlagen: invalid_grant (PKCE verification failed "
                       "for verifier …).");
    const auto token = provider.RequestsTo("/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(message.find(token[0].params["code_verifier"].get<std::string>()), std::string::npos);
}

TEST_F(BrowserSignInTest, ReportsThatTheUserRefused)
{
    test::FakeIdentityProvider provider({"--deny"});
    EXPECT_EQ(SignInError(provider), "Die Anmeldung bei 127.0.0.1 wurde im Browser abgelehnt.");
    EXPECT_TRUE(provider.RequestsTo("/token").empty());
}

TEST_F(BrowserSignInTest, ShowsTheAddressWhenNoBrowserOpens)
{
    test::FakeIdentityProvider provider;
    SignInOptions options;
    options.OnStatus = [this](const std::string& line) { status_.push_back(line); };
    options.openBrowser = [](const std::string&) { return false; };
    options.browserTimeLimit = 1s;
    try {
        SignInWithBrowser(provider.Settings(), HttpClient(), options);
        FAIL() << "signed in";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.Message(), "Die Anmeldung im Browser wurde nicht innerhalb von einer Sekunde abgeschlossen.");
    }
    ASSERT_EQ(status_.size(), 2u);
    EXPECT_NE(status_[0].find(provider.Url("/authorize") + "?"), std::string::npos);
    EXPECT_EQ(status_[1], "Der Browser ließ sich nicht öffnen; bitte rufen Sie die Adresse selbst auf.");
}

TEST_F(BrowserSignInTest, NeverSendsTheBrowserToAnUnencryptedProvider)
{
    test::FakeIdentityProvider provider;
    OAuthSettings settings = provider.Settings();
    settings.authorizeUrl = "http://" + std::string(64, 'x') + ".example/authorize";
    bool opened = false;
    SignInOptions options;
    options.openBrowser = [&opened](const std::string&) { return opened = true; };
    EXPECT_THROW(SignInWithBrowser(settings, HttpClient(), options), OAuthError);
    EXPECT_FALSE(opened);
}

} // namespace
} // namespace sendolin::oauth
