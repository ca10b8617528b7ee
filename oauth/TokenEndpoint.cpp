#include "oauth/TokenEndpoint.h"

#include "oauth/JsonFields.h"
#include "oauth/OAuthError.h"
#include "oauth/StoredToken.h"
#include "platform/ShownText.h"
#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace sendolin::oauth {

namespace {

using Json = nlohmann::json;

// The fields whose values nobody may read in a message.
constexpr std::array<std::string_view, 6> kSecretFields = {"client_secret", "code",        "code_verifier",
                                                           "refresh_token", "device_code", "assertion"};

// A provider's description on one line and of a readable length.
constexpr size_t kMaxDescription = 200;

std::string Redacted(std::string text, const FormFields& sent)
{
    for (const auto& [name, value] : sent) {
        if (value.empty() || std::find(kSecretFields.begin(), kSecretFields.end(), name) == kSecretFields.end())
            continue;
        for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 3))
            text.replace(at, value.size(), "…");
    }
    return text;
}

std::string FirstLine(const std::string& text)
{
    return std::string(platform::Trim(std::string_view(text).substr(0, text.find_first_of("\r\n"))));
}

} // namespace

std::variant<TokenSet, TokenRefusal> ReadTokenAnswer(const HttpResponse& response, const FormFields& sent,
                                                     const std::string& providerName,
                                                     std::chrono::system_clock::time_point requestedAt)
{
    const Json answer = Json::parse(response.body, nullptr, false);
    const bool success = response.status >= 200 && response.status < 300;
    if (!answer.is_object()) {
        if (success)
            throw OAuthError("Die Antwort von " + providerName + " ist unverständlich (HTTP " +
                             std::to_string(response.status) + ").");
        throw OAuthError(providerName + " hat die Anmeldung mit HTTP " + std::to_string(response.status) +
                         " abgelehnt.");
    }
    if (!success || answer.contains("error")) {
        TokenRefusal refusal{Redacted(StringField(answer, "error"), sent),
                             platform::ShownText(Redacted(FirstLine(StringField(answer, "error_description")), sent),
                                                 kMaxDescription)};
        if (refusal.error.empty())
            refusal.error = "HTTP " + std::to_string(response.status);
        return refusal;
    }

    TokenSet tokens;
    tokens.accessToken = StringField(answer, "access_token");
    tokens.refreshToken = StringField(answer, "refresh_token");
    tokens.expiresAt = requestedAt + SecondsField(answer, "expires_in", std::chrono::seconds(0), kLongestTokenLifetime)
                                         .value_or(std::chrono::seconds(0));
    const std::string tokenType = StringField(answer, "token_type");
    if (tokens.accessToken.empty())
        throw OAuthError("Die Antwort von " + providerName + " enthält kein Zugriffstoken.");
    if (tokens.accessToken.size() > kMaxTokenBytes || tokens.refreshToken.size() > kMaxTokenBytes)
        throw OAuthError(providerName + " hat ein Token von mehr als 16 KB ausgegeben; es wird nicht "
                                        "angenommen.");
    // SMTP carries bearer tokens only (RFC 6750); section 7.1 of RFC 6749
    // leaves the type to the provider.
    if (!tokenType.empty() && !platform::SameText(tokenType, "Bearer"))
        throw OAuthError(providerName + " hat ein Token der Art „" + platform::ShownText(Redacted(tokenType, sent)) +
                         "“ ausgegeben; Sendolin kann nur Bearer-Tokens verwenden.");
    return tokens;
}

TokenEndpoint::TokenEndpoint(const OAuthSettings& settings, const HttpClient& http) : settings_(settings), http_(http)
{
    RequireSetting(settings_.clientId, "ClientId");
    RequireSetting(settings_.tokenUrl, "TokenUrl");
}

std::variant<TokenSet, TokenRefusal> TokenEndpoint::TryExchange(FormFields grant) const
{
    grant.emplace_back("client_id", settings_.clientId);
    if (!settings_.clientSecret.empty())
        grant.emplace_back("client_secret", settings_.clientSecret);
    const auto requestedAt = std::chrono::system_clock::now();
    const HttpResponse response = http_.PostForm(settings_.tokenUrl, grant);

    return ReadTokenAnswer(response, grant, settings_.ProviderName(), requestedAt);
}

TokenSet TokenEndpoint::Exchange(FormFields grant) const
{
    auto answer = TryExchange(std::move(grant));
    if (auto* refusal = std::get_if<TokenRefusal>(&answer))
        throw OAuthError(FailureText(*refusal));
    return std::get<TokenSet>(std::move(answer));
}

TokenSet TokenEndpoint::Refresh(const std::string& refreshToken) const
{
    FormFields grant = {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}};
    if (!settings_.scope.empty())
        grant.emplace_back("scope", settings_.scope);
    auto answer = TryExchange(std::move(grant));
    if (auto* refusal = std::get_if<TokenRefusal>(&answer)) {
        if (refusal->error == "invalid_grant")
            throw SignInRequiredError("Die Anmeldung bei " + settings_.ProviderName() +
                                      " ist abgelaufen oder wurde widerrufen. Bitte melden Sie sich erneut an "
                                      "(Extras > Optionen > Anmelden… oder /ANMELDEN).");
        throw OAuthError(FailureText(*refusal));
    }
    TokenSet tokens = std::get<TokenSet>(std::move(answer));
    // Section 6: the provider may issue a new refresh token; otherwise the old one stays.
    if (tokens.refreshToken.empty())
        tokens.refreshToken = refreshToken;
    return tokens;
}

TokenSet TokenEndpoint::ClientCredentials() const
{
    RequireSetting(settings_.clientSecret, "ClientSecret");
    FormFields grant = {{"grant_type", "client_credentials"}};
    if (!settings_.scope.empty())
        grant.emplace_back("scope", settings_.scope);
    return Exchange(std::move(grant));
}

std::string TokenEndpoint::FailureText(const TokenRefusal& refusal) const
{
    std::string text =
        "Die Anmeldung bei " + settings_.ProviderName() + " ist fehlgeschlagen: " + platform::ShownText(refusal.error);
    if (!refusal.description.empty())
        text += " (" + platform::ShownText(refusal.description) + ")";
    return text + ".";
}

} // namespace sendolin::oauth
