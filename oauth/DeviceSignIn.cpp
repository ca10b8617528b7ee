#include "oauth/DeviceSignIn.h"

#include "oauth/OAuthError.h"
#include "oauth/TokenEndpoint.h"

#include <nlohmann/json.hpp>

namespace sendolin::oauth {

namespace {

using Json = nlohmann::json;

constexpr const char* kDeviceCodeGrant = "urn:ietf:params:oauth:grant-type:device_code";
// Section 3.2: without an interval the client waits 5 seconds between polls.
constexpr std::chrono::seconds kDefaultInterval{5};
// Section 3.5: every slow_down adds 5 seconds for good.
constexpr std::chrono::seconds kSlowDownStep{5};

struct DeviceAuthorization {
    std::string deviceCode;
    std::string userCode;
    std::string verificationUri;
    std::chrono::seconds expiresIn{0};
    std::chrono::seconds interval = kDefaultInterval;
};

std::string StringField(const Json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

DeviceAuthorization RequestDeviceCode(const OAuthSettings& settings, const HttpClient& http)
{
    FormFields request = {{"client_id", settings.clientId}};
    if (!settings.scope.empty())
        request.emplace_back("scope", settings.scope);
    const HttpResponse response = http.PostForm(settings.deviceUrl, request);
    const Json answer = Json::parse(response.body, nullptr, false);
    if (response.status < 200 || response.status >= 300) {
        std::string text = settings.ProviderName() + " gibt keinen Anmeldecode aus";
        if (answer.is_object() && !StringField(answer, "error").empty())
            text += ": " + StringField(answer, "error");
        throw OAuthError(text + " (HTTP " + std::to_string(response.status) + ").");
    }

    DeviceAuthorization authorization;
    if (answer.is_object()) {
        authorization.deviceCode = StringField(answer, "device_code");
        authorization.userCode = StringField(answer, "user_code");
        // Google names the field verification_url.
        authorization.verificationUri = StringField(answer, "verification_uri");
        if (authorization.verificationUri.empty())
            authorization.verificationUri = StringField(answer, "verification_url");
        if (answer.contains("expires_in") && answer["expires_in"].is_number_integer())
            authorization.expiresIn = std::chrono::seconds(answer["expires_in"].get<long long>());
        if (answer.contains("interval") && answer["interval"].is_number_integer())
            authorization.interval = std::chrono::seconds(std::max(0LL, answer["interval"].get<long long>()));
    }
    if (authorization.deviceCode.empty() || authorization.userCode.empty() || authorization.verificationUri.empty())
        throw OAuthError("Die Antwort von " + settings.ProviderName() + " auf die Bitte um einen Anmeldecode ist "
                         "unverständlich.");
    return authorization;
}

} // namespace

TokenSet SignInWithDeviceCode(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options)
{
    const TokenEndpoint endpoint(settings, http);
    RequireSetting(settings.deviceUrl, "DeviceUrl");
    DeviceAuthorization authorization = RequestDeviceCode(settings, http);
    const auto deadline = std::chrono::steady_clock::now() + authorization.expiresIn;

    if (options.status)
        options.status("Bitte öffnen Sie in einem Browser die Adresse " + authorization.verificationUri +
                       " und geben Sie dort den Code " + authorization.userCode + " ein.");

    const std::string expired = "Der Anmeldecode ist abgelaufen, bevor die Anmeldung bestätigt wurde. Bitte melden "
                                "Sie sich erneut an.";
    for (;;) {
        // Section 3.4: never poll faster than the provider asks.
        options.wait(authorization.interval);
        if (authorization.expiresIn.count() > 0 && std::chrono::steady_clock::now() >= deadline)
            throw OAuthError(expired);
        auto answer = endpoint.TryExchange({{"grant_type", kDeviceCodeGrant},
                                            {"device_code", authorization.deviceCode}});
        if (auto* tokens = std::get_if<TokenSet>(&answer))
            return std::move(*tokens);
        const TokenRefusal& refusal = std::get<TokenRefusal>(answer);
        // Section 3.5 names the answers of a poll.
        if (refusal.error == "authorization_pending")
            continue;
        if (refusal.error == "slow_down") {
            authorization.interval += kSlowDownStep;
            continue;
        }
        if (refusal.error == "expired_token")
            throw OAuthError(expired);
        if (refusal.error == "access_denied")
            throw OAuthError("Die Anmeldung bei " + settings.ProviderName() + " wurde abgelehnt.");
        throw OAuthError(endpoint.FailureText(refusal));
    }
}

} // namespace sendolin::oauth
