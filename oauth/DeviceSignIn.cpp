#include "oauth/DeviceSignIn.h"

#include "oauth/JsonFields.h"
#include "oauth/OAuthError.h"
#include "oauth/TokenEndpoint.h"
#include "platform/ShownText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace sendolin::oauth {

namespace {

using Json = nlohmann::json;
using std::chrono::seconds;

constexpr const char* kDeviceCodeGrant = "urn:ietf:params:oauth:grant-type:device_code";
// Section 3.2: without an interval the client waits 5 seconds between polls.
constexpr seconds kDefaultInterval{5};
// Whatever the provider asks, a poll every second at most and every minute
// at least, so that neither the provider nor the user waits without end.
constexpr seconds kLeastInterval{1};
constexpr seconds kMostInterval{60};
// Section 3.5: every slow_down adds 5 seconds for good.
constexpr seconds kSlowDownStep{5};

DeviceAuthorization RequestDeviceCode(const OAuthSettings& settings, const HttpClient& http, seconds timeLimit)
{
    FormFields request = {{"client_id", settings.clientId}};
    if (!settings.scope.empty())
        request.emplace_back("scope", settings.scope);
    return ReadDeviceAuthorization(http.PostForm(settings.deviceUrl, request), settings.ProviderName(), timeLimit);
}

} // namespace

DeviceAuthorization ReadDeviceAuthorization(const HttpResponse& response, const std::string& providerName,
                                            std::chrono::seconds timeLimit)
{
    const Json answer = Json::parse(response.body, nullptr, false);
    if (response.status < 200 || response.status >= 300) {
        std::string text = providerName + " gibt keinen Anmeldecode aus";
        if (answer.is_object() && !StringField(answer, "error").empty())
            text += ": " + platform::ShownText(StringField(answer, "error"));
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
        // A code without a lifetime, or with a longer one, lasts as long as
        // the flow may.
        authorization.lifetime = SecondsField(answer, "expires_in", seconds(0), timeLimit).value_or(timeLimit);
        if (authorization.lifetime <= seconds(0))
            authorization.lifetime = timeLimit;
        authorization.interval =
            SecondsField(answer, "interval", kLeastInterval, kMostInterval).value_or(kDefaultInterval);
    }
    if (authorization.deviceCode.empty() || authorization.userCode.empty() || authorization.verificationUri.empty())
        throw OAuthError("Die Antwort von " + providerName +
                         " auf die Bitte um einen Anmeldecode ist "
                         "unverständlich.");
    if (authorization.deviceCode.size() > kMaxTokenBytes)
        throw OAuthError(providerName + " hat einen Gerätecode von mehr als 16 KB ausgegeben; er wird nicht "
                                        "angenommen.");
    return authorization;
}

TokenSet SignInWithDeviceCode(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options)
{
    const TokenEndpoint endpoint(settings, http);
    RequireSetting(settings.deviceUrl, "DeviceUrl");
    const seconds timeLimit = std::max(options.deviceTimeLimit, seconds(0));
    DeviceAuthorization authorization = RequestDeviceCode(settings, http, timeLimit);
    const auto start = std::chrono::steady_clock::now();

    if (options.OnStatus)
        options.OnStatus("Bitte öffnen Sie in einem Browser die Adresse " +
                         platform::ShownText(authorization.verificationUri) + " und geben Sie dort den Code " +
                         platform::ShownText(authorization.userCode) + " ein.");

    const std::string expired = "Der Anmeldecode ist abgelaufen, bevor die Anmeldung bestätigt wurde. Bitte melden "
                                "Sie sich erneut an.";
    // The time the waits took, or the clock's when the polls made it more:
    // waits that end early (a test's) count as they were meant.
    seconds waited{0};
    auto elapsed = [&] {
        return std::max(waited, std::chrono::duration_cast<seconds>(std::chrono::steady_clock::now() - start));
    };
    for (;;) {
        // A poll after the code's end would only be refused.
        if (elapsed() + authorization.interval > authorization.lifetime)
            throw OAuthError(expired);
        // Section 3.4: never poll faster than the provider asks.
        options.wait(authorization.interval);
        waited += authorization.interval;
        auto answer =
            endpoint.TryExchange({{"grant_type", kDeviceCodeGrant}, {"device_code", authorization.deviceCode}});
        if (auto* tokens = std::get_if<TokenSet>(&answer))
            return std::move(*tokens);
        const TokenRefusal& refusal = std::get<TokenRefusal>(answer);
        // Section 3.5 names the answers of a poll.
        if (refusal.error == "authorization_pending")
            continue;
        if (refusal.error == "slow_down") {
            authorization.interval = std::min(authorization.interval + kSlowDownStep, kMostInterval);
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
