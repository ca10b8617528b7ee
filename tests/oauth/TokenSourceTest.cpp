#include "oauth/OAuthError.h"
#include "oauth/TokenSource.h"

#include "support/FakeIdentityProvider.h"
#include "support/MemorySecretStore.h"
#include "support/ParallelProcesses.h"
#include "support/TempDir.h"

#include "platform/IniSecretStore.h"

#include <gtest/gtest.h>

namespace sendolin::oauth {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAccount = "erika@example.com";
constexpr const char* kRefreshToken = "refresh-known-1";
constexpr const char* kRevokedToken = "refresh-revoked-7Hq2";
constexpr const char* kClientSecret = "app-secret-Xk9";

std::string StoredAccessToken(std::chrono::system_clock::duration fromNow, const std::string& token)
{
    const auto end = std::chrono::system_clock::now() + fromNow;
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(end.time_since_epoch()).count()) + " " +
           token;
}

class TokenSourceTest : public testing::Test {
protected:
    explicit TokenSourceTest(std::vector<std::string> options = {"--refresh-token", kRefreshToken,
                                                                  "--revoked-refresh-token", kRevokedToken})
        : provider_(options)
    {
    }

    TokenSource Source(SignInFlow flow = SignInFlow::Browser, const std::string& clientSecret = {})
    {
        OAuthSettings settings = provider_.Settings(flow);
        settings.clientSecret = clientSecret;
        return TokenSource(settings, kAccount, store_, http_);
    }

    std::optional<std::string> Stored(const char* kind) const { return store_.Load(kAccount, kind); }

    template <typename ErrorType>
    std::string ErrorOf(TokenSource source)
    {
        try {
            source.AccessToken();
        } catch (const ErrorType& error) {
            return error.Message();
        }
        ADD_FAILURE() << "got a token";
        return {};
    }

    test::FakeIdentityProvider provider_;
    test::MemorySecretStore store_;
    HttpClient http_;
};

TEST_F(TokenSourceTest, RenewsTheAccessTokenOnlyWhenItEndsWithinAMinute)
{
    const struct {
        const char* name;
        std::chrono::seconds fromNow;
        bool renewed;
    } cases[] = {
        {"valid for an hour", 3600s, false},
        {"ends in half a minute", 30s, true},
        {"ended an hour ago", -3600s, true},
    };
    for (const auto& c : cases) {
        store_.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
        store_.Save(kAccount, TokenSource::kAccessTokenKind, StoredAccessToken(c.fromNow, "cached-token"));
        const size_t before = provider_.RequestsTo("/token").size();

        const std::string token = Source().AccessToken();

        const auto requests = provider_.RequestsTo("/token");
        if (!c.renewed) {
            EXPECT_EQ(token, "cached-token") << c.name;
            EXPECT_EQ(requests.size(), before) << c.name;
            continue;
        }
        EXPECT_EQ(token.rfind("access-", 0), 0u) << c.name;
        ASSERT_EQ(requests.size(), before + 1) << c.name;
        EXPECT_EQ(requests.back().params["grant_type"], "refresh_token") << c.name;
        EXPECT_EQ(requests.back().params["refresh_token"], kRefreshToken) << c.name;
        EXPECT_EQ(requests.back().params["scope"], "mail.send offline_access") << c.name;
        // The new token is kept, with the refresh token the provider did not replace.
        EXPECT_EQ(Stored(TokenSource::kAccessTokenKind)->substr(Stored(TokenSource::kAccessTokenKind)->find(' ') + 1),
                  token)
            << c.name;
        EXPECT_EQ(Stored(TokenSource::kRefreshTokenKind), kRefreshToken) << c.name;
        EXPECT_EQ(Source().AccessToken(), token) << c.name;
        EXPECT_EQ(provider_.RequestsTo("/token").size(), before + 1) << c.name;
    }
}

TEST_F(TokenSourceTest, KeepsASignInAndUsesItsTokenUntilItEnds)
{
    TokenSource source = Source();
    source.Keep({"access-from-sign-in", "refresh-from-sign-in", std::chrono::system_clock::now() + 3600s});
    EXPECT_EQ(source.AccessToken(), "access-from-sign-in");
    EXPECT_EQ(Stored(TokenSource::kRefreshTokenKind), "refresh-from-sign-in");
    EXPECT_TRUE(provider_.RequestsTo("/token").empty());
}

TEST_F(TokenSourceTest, RevokedRefreshTokenAsksToSignInAgainAndIsForgotten)
{
    store_.Save(kAccount, TokenSource::kRefreshTokenKind, kRevokedToken);
    store_.Save(kAccount, TokenSource::kAccessTokenKind, StoredAccessToken(-60s, "old-access-token"));
    const std::string message = ErrorOf<SignInRequiredError>(Source());
    EXPECT_EQ(message, "Die Anmeldung bei 127.0.0.1 ist abgelaufen oder wurde widerrufen. Bitte melden Sie sich "
                       "erneut an (Extras > Optionen > Anmelden… oder /ANMELDEN).");
    EXPECT_TRUE(store_.Empty());
}

// Ten sends at once, each with an ended access token, against a provider that
// takes every refresh token once: all but the first refresh of a token are
// refused, and none of those refusals may forget the sign-in that the first
// one renewed.
TEST(ParallelRefreshTest, TenParallelRefreshesWithRotationKeepTheUserSignedIn)
{
    test::FakeIdentityProvider provider({"--refresh-token", kRefreshToken, "--rotate-refresh-tokens"});
    test::TempDir dir;
    const std::string file = dir.File("Mail.ini");
    platform::IniSecretStore store(file, "OAuth2");
    store.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
    store.Save(kAccount, TokenSource::kAccessTokenKind, StoredAccessToken(-60s, "ended"));
    const HttpClient http;

    enum Outcome { kToken = 0, kSignInRequired = 2, kOtherError = 3 };
    const auto outcomes = test::RunInParallelProcesses(10, [&](int) {
        try {
            platform::IniSecretStore own(file, "OAuth2");
            return TokenSource(provider.Settings(), kAccount, own, http).AccessToken().rfind("access-", 0) == 0
                       ? kToken
                       : kOtherError;
        } catch (const SignInRequiredError&) {
            return kSignInRequired;
        } catch (...) {
            return kOtherError;
        }
    });
    for (const int outcome : outcomes)
        EXPECT_TRUE(outcome == kToken || outcome == kSignInRequired) << outcome;
    EXPECT_GE(std::count(outcomes.begin(), outcomes.end(), kToken), 1);

    // The stored refresh token is the one the provider takes now.
    const auto refreshToken = store.Load(kAccount, TokenSource::kRefreshTokenKind);
    ASSERT_TRUE(refreshToken);
    EXPECT_NE(*refreshToken, kRefreshToken);
    store.Remove(kAccount, TokenSource::kAccessTokenKind);
    EXPECT_EQ(TokenSource(provider.Settings(), kAccount, store, http).AccessToken().rfind("access-", 0), 0u);
}

// A refused token that is no longer the stored one was replaced by a parallel
// run: the request follows the new one instead of signing out.
TEST(ParallelRefreshTest, ARefusedTokenThatWasReplacedMeanwhileIsFollowed)
{
    test::FakeIdentityProvider provider({"--refresh-token", kRefreshToken, "--revoked-refresh-token", kRevokedToken});
    // The first read of the refresh token gives the revoked one, as a run
    // that read it just before another run replaced it.
    class ReplacedMeanwhile : public test::MemorySecretStore {
    public:
        std::optional<std::string> Load(std::string_view account, std::string_view kind) const override
        {
            if (kind == TokenSource::kRefreshTokenKind && !replaced_) {
                replaced_ = true;
                return kRevokedToken;
            }
            return MemorySecretStore::Load(account, kind);
        }
        mutable bool replaced_ = false;
    } store;
    store.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
    const HttpClient http;

    EXPECT_EQ(TokenSource(provider.Settings(), kAccount, store, http).AccessToken().rfind("access-", 0), 0u);
    EXPECT_EQ(store.Load(kAccount, TokenSource::kRefreshTokenKind), kRefreshToken);
    const auto refreshes = provider.RequestsTo("/token");
    ASSERT_EQ(refreshes.size(), 2u);
    EXPECT_EQ(refreshes[0].params["refresh_token"], kRevokedToken);
    EXPECT_EQ(refreshes[1].params["refresh_token"], kRefreshToken);
}

TEST_F(TokenSourceTest, WithoutASignInAsksToSignIn)
{
    EXPECT_EQ(ErrorOf<SignInRequiredError>(Source()),
              "Sie sind bei 127.0.0.1 nicht angemeldet. Bitte melden Sie sich an (Extras > Optionen > Anmelden… oder "
              "/ANMELDEN).");
    EXPECT_TRUE(provider_.Requests().empty());
}

class ClientCredentialsTest : public TokenSourceTest {
protected:
    ClientCredentialsTest() : TokenSourceTest({"--client-secret", kClientSecret}) {}
};

TEST_F(ClientCredentialsTest, FetchesTheApplicationsTokenAndKeepsIt)
{
    const std::string token = Source(SignInFlow::ClientCredentials, kClientSecret).AccessToken();
    EXPECT_EQ(token.rfind("access-", 0), 0u);
    EXPECT_EQ(Source(SignInFlow::ClientCredentials, kClientSecret).AccessToken(), token);

    const auto requests = provider_.RequestsTo("/token");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params["grant_type"], "client_credentials");
    EXPECT_EQ(requests[0].params["client_id"], test::kTestClientId);
    EXPECT_EQ(requests[0].params["client_secret"], kClientSecret);
    EXPECT_EQ(requests[0].params["scope"], "mail.send offline_access");
    EXPECT_FALSE(Stored(TokenSource::kRefreshTokenKind));
}

TEST_F(ClientCredentialsTest, NoSecretInTheMessagesOfAWrongOrMissingSecret)
{
    const std::string wrongSecret = "wrong-secret-Zp4";
    const std::string refused = ErrorOf<OAuthError>(Source(SignInFlow::ClientCredentials, wrongSecret));
    EXPECT_EQ(refused, "Die Anmeldung bei 127.0.0.1 ist fehlgeschlagen: invalid_client (Client authentication "
                       "failed.).");
    EXPECT_EQ(refused.find(wrongSecret), std::string::npos);
    EXPECT_EQ(ErrorOf<OAuthError>(Source(SignInFlow::ClientCredentials)),
              "Für die Anmeldung fehlt im Abschnitt [OAuth2] der Eintrag ClientSecret.");
}

} // namespace
} // namespace sendolin::oauth
