#include "oauth/TokenSource.h"

#include "oauth/OAuthError.h"
#include "oauth/TokenEndpoint.h"

#include <optional>

namespace sendolin::oauth {

namespace {

using SystemClock = std::chrono::system_clock;

// Sending takes a while; a token must outlast it.
constexpr std::chrono::seconds kMargin{60};

// The stored access token: "<end in seconds since 1970> <token>".
std::string Encode(const TokenSet& tokens)
{
    const auto end = std::chrono::duration_cast<std::chrono::seconds>(tokens.expiresAt.time_since_epoch()).count();
    return std::to_string(end) + " " + tokens.accessToken;
}

std::optional<TokenSet> Decode(const std::string& stored)
{
    const size_t blank = stored.find(' ');
    if (blank == std::string::npos || blank + 1 == stored.size())
        return std::nullopt;
    TokenSet tokens;
    try {
        tokens.expiresAt = SystemClock::time_point(std::chrono::seconds(std::stoll(stored.substr(0, blank))));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    tokens.accessToken = stored.substr(blank + 1);
    return tokens;
}

} // namespace

TokenSource::TokenSource(OAuthSettings settings, std::string account, platform::SecretStore& store,
                         const HttpClient& http)
    : settings_(std::move(settings)), account_(std::move(account)), store_(store), http_(http)
{
}

std::string TokenSource::AccessToken()
{
    if (const auto stored = store_.Load(account_, kAccessTokenKind)) {
        const auto cached = Decode(*stored);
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
                                      " nicht angemeldet. Bitte melden Sie sich an (Extras > Optionen > Anmelden… "
                                      "oder /ANMELDEN).");
        try {
            tokens = endpoint.Refresh(*refreshToken);
        } catch (const SignInRequiredError&) {
            Forget();
            throw;
        }
    }
    Keep(tokens);
    return tokens.accessToken;
}

void TokenSource::Keep(const TokenSet& tokens)
{
    if (!tokens.refreshToken.empty())
        store_.Save(account_, kRefreshTokenKind, tokens.refreshToken);
    store_.Save(account_, kAccessTokenKind, Encode(tokens));
}

void TokenSource::Forget()
{
    store_.Remove(account_, kRefreshTokenKind);
    store_.Remove(account_, kAccessTokenKind);
}

} // namespace sendolin::oauth
