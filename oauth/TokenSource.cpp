#include "oauth/TokenSource.h"

#include "oauth/OAuthError.h"
#include "oauth/StoredToken.h"
#include "oauth/TokenEndpoint.h"

#include <optional>

namespace sendolin::oauth {

namespace {

using SystemClock = std::chrono::system_clock;

// Sending takes a while; a token must outlast it.
constexpr std::chrono::seconds kMargin{60};

// Refreshes of one request: each one after the first follows a refresh token
// that a parallel run stored meanwhile.
constexpr int kRefreshAttempts = 3;

} // namespace

TokenSource::TokenSource(OAuthSettings settings, std::string account, platform::SecretStore& store,
                         const HttpClient& http)
    : settings_(std::move(settings)),
      account_(std::move(account)),
      store_(store),
      http_(http)
{}

std::string TokenSource::AccessToken()
{
    for (int attempt = 1;; ++attempt) {
        if (const auto stored = store_.Load(account_, kAccessTokenKind)) {
            const auto cached = DecodeStoredToken(*stored, SystemClock::now());
            if (cached && cached->expiresAt - kMargin > SystemClock::now())
                return cached->accessToken;
        }

        const TokenEndpoint endpoint(settings_, http_);
        TokenSet tokens;
        if (settings_.flow == SignInFlow::ClientCredentials) {
            tokens = endpoint.ClientCredentials();
        } else {
            const auto refreshToken = store_.Load(account_, kRefreshTokenKind);
            if (!refreshToken)
                throw SignInRequiredError("Sie sind bei " + settings_.ProviderName() +
                                          " nicht angemeldet. Bitte melden Sie sich an (Extras > Optionen > "
                                          "Anmelden… oder /ANMELDEN).");
            try {
                tokens = endpoint.Refresh(*refreshToken);
            } catch (const SignInRequiredError&) {
                // A provider that rotates refresh tokens refuses one that a
                // parallel run has just used; that run keeps the new one,
                // which then serves this run too. Only a refused token that
                // is still the stored one ends the sign-in.
                const bool ended = store_.RemoveIfStill(account_, kRefreshTokenKind, *refreshToken);
                if (ended)
                    store_.Remove(account_, kAccessTokenKind);
                if (ended || attempt == kRefreshAttempts)
                    throw;
                continue;
            }
        }
        Keep(tokens);
        return tokens.accessToken;
    }
}

void TokenSource::Keep(const TokenSet& tokens)
{
    if (!tokens.refreshToken.empty())
        store_.Save(account_, kRefreshTokenKind, tokens.refreshToken);
    store_.Save(account_, kAccessTokenKind, EncodeStoredToken(tokens));
}

void TokenSource::Forget()
{
    store_.Remove(account_, kRefreshTokenKind);
    store_.Remove(account_, kAccessTokenKind);
}

} // namespace sendolin::oauth
