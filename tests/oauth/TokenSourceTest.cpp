#include "oauth/TokenSource.h"
#include "oauth/OAuthError.h"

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

// The lock file of the runs that share a store.
std::string LockFile(const test::TempDir& dir)
{
    return dir.File("Mail.ini.tokens.lock");
}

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
    {}

    TokenSource Source(SignInFlow flow = SignInFlow::Browser, const std::string& clientSecret = {})
    {
        OAuthSettings settings = provider_.Settings(flow);
        settings.clientSecret = clientSecret;
        return TokenSource(settings, kAccount, store_, http_, LockFile(locks_));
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
    test::TempDir locks_;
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

// A stored end that no token can have is no reason to use the token for
// ever, nor to compute a time that overflows.
TEST_F(TokenSourceTest, AStoredTokenWithAnImpossibleEndIsRenewed)
{
    const char* stored[] = {"99999999999999999 cached-token",
                            "99999999999999999999999 cached-token",
                            "-5 cached-token",
                            "1e9 cached-token",
                            " cached-token",
                            "12x cached-token",
                            "cached-token"};
    for (const char* text : stored) {
        store_.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
        store_.Save(kAccount, TokenSource::kAccessTokenKind, text);
        EXPECT_EQ(Source().AccessToken().rfind("access-", 0), 0u) << text;
    }
    EXPECT_EQ(provider_.RequestsTo("/token").size(), std::size(stored));
}

// The provider's expires_in, of any size or sign, gives an end between now
// and a day from now; none or a negative one makes a token for one use.
TEST(TokenLifetimeTest, ALifetimeOfAnySizeEndsWithinADay)
{
    using namespace std::chrono;
    const struct {
        const char* expiresIn; // as the JSON value sent
        seconds lifetime;
    } cases[] = {
        {"3600", 3600s},
        {"\"3600\"", 3600s},
        {"86401", 24h},
        {"9223372036854775807", 24h},
        {"18446744073709551615", 24h},
        {"1e300", 24h},
        {"\"99999999999999999999\"", 24h},
        {"-9223372036854775808", 0s},
        {"-1e300", 0s},
        {"null", 0s},
    };
    for (const auto& c : cases) {
        test::FakeIdentityProvider provider(
            {"--refresh-token", kRefreshToken, std::string("--expires-in=") + c.expiresIn});
        test::MemorySecretStore store;
        store.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
        const HttpClient http;
        const test::TempDir locks;
        const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch());
        TokenSource(provider.Settings(), kAccount, store, http, LockFile(locks)).AccessToken();
        const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch());
        const std::string kept = store.Load(kAccount, TokenSource::kAccessTokenKind).value_or("");
        const seconds end(std::stoll(kept.substr(0, kept.find(' '))));
        EXPECT_GE(end, before + c.lifetime - 1s) << c.expiresIn;
        EXPECT_LE(end, after + c.lifetime + 1s) << c.expiresIn;
    }
}

// What the provider sends is read up to a bound: neither an answer without
// end nor a token of any size reaches memory or the settings file.
TEST(TokenSizeTest, AnEndlessAnswerAndAnOversizedTokenAreRefused)
{
    const struct {
        const char* option;
        const char* message;
    } cases[] = {
        {"--endless-token-response", "Die Antwort von 127.0.0.1 ist größer als 1 MB; sie wird nicht angenommen."},
        {"--access-token-bytes=51200", "127.0.0.1 hat ein Token von mehr als 16 KB ausgegeben; es wird nicht "
                                       "angenommen."},
    };
    for (const auto& c : cases) {
        test::FakeIdentityProvider provider({"--refresh-token", kRefreshToken, c.option});
        test::MemorySecretStore store;
        store.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
        const HttpClient http;
        const test::TempDir locks;
        try {
            TokenSource(provider.Settings(), kAccount, store, http, LockFile(locks)).AccessToken();
            ADD_FAILURE() << c.option << ": got a token";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error.Message(), c.message) << c.option;
        }
        EXPECT_FALSE(store.Load(kAccount, TokenSource::kAccessTokenKind)) << c.option;
        EXPECT_EQ(store.Load(kAccount, TokenSource::kRefreshTokenKind), kRefreshToken) << c.option;
    }
    // A token just within the bound is taken.
    test::FakeIdentityProvider provider({"--refresh-token", kRefreshToken, "--access-token-bytes=16384"});
    test::MemorySecretStore store;
    store.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
    const HttpClient http;
    const test::TempDir locks;
    EXPECT_EQ(TokenSource(provider.Settings(), kAccount, store, http, LockFile(locks)).AccessToken().size(), 16384u);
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
// takes every refresh token once. The runs renew one at a time: the first
// one renews, and the others take the token it stored, so every run gets a
// token, the provider sees the refresh token once and the user stays
// signed in.
TEST(ParallelRefreshTest, TenParallelRefreshesWithRotationKeepTheUserSignedIn)
{
    test::FakeIdentityProvider provider({"--refresh-token", kRefreshToken, "--rotate-refresh-tokens"});
    test::TempDir dir;
    const std::string file = dir.File("Mail.ini");
    platform::IniSecretStore store(file, "OAuth2");
    store.Save(kAccount, TokenSource::kRefreshTokenKind, kRefreshToken);
    store.Save(kAccount, TokenSource::kAccessTokenKind, StoredAccessToken(-60s, "ended"));
    const HttpClient http;

    const auto outcomes = test::RunInParallelProcesses(10, [&](int) {
        try {
            platform::IniSecretStore own(file, "OAuth2");
            const std::string token =
                TokenSource(provider.Settings(), kAccount, own, http, LockFile(dir)).AccessToken();
            return token.rfind("access-", 0) == 0 ? 0 : 1;
        } catch (...) {
            return 2;
        }
    });
    EXPECT_EQ(outcomes, std::vector<int>(10, 0));
    const auto refreshes = provider.RequestsTo("/token");
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].params["refresh_token"], kRefreshToken);

    // The stored refresh token is the one the provider takes now.
    const auto refreshToken = store.Load(kAccount, TokenSource::kRefreshTokenKind);
    ASSERT_TRUE(refreshToken);
    EXPECT_NE(*refreshToken, kRefreshToken);
    store.Remove(kAccount, TokenSource::kAccessTokenKind);
    EXPECT_EQ(TokenSource(provider.Settings(), kAccount, store, http, LockFile(dir)).AccessToken().rfind("access-", 0),
              0u);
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
    const test::TempDir locks;

    EXPECT_EQ(
        TokenSource(provider.Settings(), kAccount, store, http, LockFile(locks)).AccessToken().rfind("access-", 0), 0u);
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
