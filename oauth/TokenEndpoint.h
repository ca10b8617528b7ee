// The provider's token endpoint (RFC 6749 section 3.2): every grant posted
// there, the answer read into tokens or into the provider's refusal. The
// client authenticates with its secret in the form (section 2.3.1) when it
// has one. Messages never hold what was sent: codes, verifiers, tokens and
// secrets are cut out of anything the provider echoes back.
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/TokenSet.h"

#include <string>
#include <variant>

namespace sendolin::oauth {

// No provider issues tokens this long; a longer one would only swell the
// settings file and every command that carries it.
inline constexpr size_t kMaxTokenBytes = 16 * 1024;

// An error answer (RFC 6749 section 5.2).
struct TokenRefusal {
    std::string error;       // "invalid_grant", "authorization_pending", ...
    std::string description; // error_description, secrets cut out
};

// The token endpoint's answer (RFC 6749 sections 5.1 and 5.2) to the fields
// sent, whose secrets are cut out of what it echoes: the tokens, their
// lifetime counted from requestedAt, or the provider's refusal. Raises
// OAuthError naming the provider when the answer is no JSON object, holds
// no access token, one of a type other than Bearer, or a token larger than
// kMaxTokenBytes.
std::variant<TokenSet, TokenRefusal> ReadTokenAnswer(const HttpResponse& response, const FormFields& sent,
                                                     const std::string& providerName,
                                                     std::chrono::system_clock::time_point requestedAt);

class TokenEndpoint {
public:
    // Raises OAuthError when ClientId or TokenUrl is missing. The client
    // must outlive the endpoint.
    TokenEndpoint(const OAuthSettings& settings, const HttpClient& http);

    // The tokens, or the provider's refusal as it came. Raises OAuthError
    // when the provider cannot be reached or answers nothing that fits.
    std::variant<TokenSet, TokenRefusal> TryExchange(FormFields grant) const;

    // The tokens; a refusal raises OAuthError with the provider's error code.
    TokenSet Exchange(FormFields grant) const;

    // A new access token for the refresh token (section 6). A refresh token
    // that the provider no longer takes (invalid_grant) raises
    // SignInRequiredError. The answer keeps the refresh token unless the
    // provider sent a new one.
    TokenSet Refresh(const std::string& refreshToken) const;

    // The application's own token (section 4.4); needs ClientSecret.
    TokenSet ClientCredentials() const;

    // The German text of a refusal: "Die Anmeldung bei … ist fehlgeschlagen: …".
    std::string FailureText(const TokenRefusal& refusal) const;

private:
    OAuthSettings settings_;
    const HttpClient& http_;
};

} // namespace sendolin::oauth
