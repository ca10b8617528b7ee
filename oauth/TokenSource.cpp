#include "oauth/TokenSource.h"

#include "oauth/OAuthError.h"
#include "oauth/StoredToken.h"
#include "oauth/TokenEndpoint.h"
#include "platform/FileLock.h"

namespace sendolin::oauth {

namespace {

using SystemClock = std::chrono::system_clock;

// Sending takes a while; a token must outlast it.
constexpr std::chrono::seconds kMargin{60};

// Refreshes of one renewal: each one after the first follows a refresh
// token that replaced the refused one meanwhile.
constexpr int kRefreshAttempts = 3;

} // namespace

TokenSource::TokenSource(OAuthSettings settings, std::string account, platform::SecretStore& store,
                         const HttpClient& http, std::string lockFile)
    : settings_(std::move(settings)),
      account_(std::move(account)),
      store_(store),
      http_(http),
      lockFile_(std::move(lockFile))
{}

std::string TokenSource::AccessToken()
{
    if (auto token = StoredAccessToken())
        return *token;
    const platform::FileLock renewing(lockFile_);
    // A parallel run may have renewed the token while this one waited for
    // the lock.
    if (auto token = StoredAccessToken())
        return *token;
    const TokenSet tokens = Renew();
    Store(tokens);
    return tokens.accessToken;
}

std::optional<std::string> TokenSource::StoredAccessToken() const
{
    if (const auto stored = store_.Load(account_, kAccessTokenKind)) {
        const auto cached = DecodeStoredToken(*stored, SystemClock::now());
        if (cached && cached->expiresAt - kMargin > SystemClock::now())
            return cached->accessToken;
    }
    return std::nullopt;
}

TokenSet TokenSource::Renew()
{
    const TokenEndpoint endpoint(settings_, http_);
    if (settings_.flow == SignInFlow::ClientCredentials)
        return endpoint.ClientCredentials();
    for (int attempt = 1;; ++attempt) {
        const auto refreshToken = store_.Load(account_, kRefreshTokenKind);
        if (!refreshToken)
            throw SignInRequiredError("Sie sind bei " + settings_.ProviderName() +
                                      " nicht angemeldet. Bitte melden Sie sich an (Extras > Optionen > "
                                      "Anmelden… oder /ANMELDEN).");
        try {
            return endpoint.Refresh(*refreshToken);
        } catch (const SignInRequiredError&) {
            // Only a refused token that is still the stored one ends the
            // sign-in. One that was replaced meanwhile, by a store that
            // something outside the lock writes to, is followed.
            const bool ended = store_.RemoveIfStill(account_, kRefreshTokenKind, *refreshToken);
            if (ended)
                store_.Remove(account_, kAccessTokenKind);
            if (ended || attempt == kRefreshAttempts)
                throw;
        }
    }
}

void TokenSource::Keep(const TokenSet& tokens)
{
    const platform::FileLock storing(lockFile_);
    Store(tokens);
}

void TokenSource::Store(const TokenSet& tokens)
{
    if (!tokens.refreshToken.empty())
        store_.Save(account_, kRefreshTokenKind, tokens.refreshToken);
    store_.Save(account_, kAccessTokenKind, EncodeStoredToken(tokens));
}

void TokenSource::Refused(const std::string& accessToken)
{
    const platform::FileLock refusing(lockFile_);
    const auto stored = store_.Load(account_, kAccessTokenKind);
    if (!stored)
        return;
    const auto cached = DecodeStoredToken(*stored, SystemClock::now());
    if (cached && cached->accessToken == accessToken)
        store_.RemoveIfStill(account_, kAccessTokenKind, *stored);
}

void TokenSource::Forget()
{
    const platform::FileLock forgetting(lockFile_);
    store_.Remove(account_, kRefreshTokenKind);
    store_.Remove(account_, kAccessTokenKind);
}

} // namespace sendolin::oauth
