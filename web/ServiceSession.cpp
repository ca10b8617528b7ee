/*
 * Carries requests to a mail service and turns what goes wrong into errors of a fixed kind. Send
 * and SendUnsigned both pass through Exchange, which reports an unreachable service, and hand an
 * answer outside 2xx to Refuse, which throws. Refuse takes its wording from ServiceWords and the
 * wait of a busy service from RetryAfterSeconds. Only Send touches the tokens, and only it repeats
 * a request.
 */
#include "web/ServiceSession.h"

#include "oauth/OAuthError.h"
#include "platform/ShownText.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace sendolin::web {

std::optional<std::chrono::seconds> RetryAfterSeconds(const std::string& value)
{
    long long seconds = 0;
    const char* end = value.data() + value.size();
    const auto [stop, fault] = std::from_chars(value.data(), end, seconds);
    // The whole value must be a number: "120" gives 120 seconds, "120s" stops before the end, "-5"
    // is read but negative, and a number too large for long long sets the fault.
    if (value.empty() || fault != std::errc() || stop != end || seconds < 0)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::string ServiceWords(const std::string& body)
{
    // Graph: {"error": {"code": "ErrorAccessDenied", "message": "…"}};
    // Gmail: {"error": {"code": 403, "message": "…", "status": "PERMISSION_DENIED"}}.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_object()) {
        const nlohmann::json& error = answer["error"];
        std::string words;
        // The first name that holds text wins. Gmail's status is taken and its numeric code passed
        // over; Graph has no status there, so its code is used.
        for (const char* name : {"status", "code"})
            if (words.empty() && error.contains(name) && error[name].is_string())
                words = error[name].get<std::string>();
        if (error.contains("message") && error["message"].is_string())
            words += (words.empty() ? "" : ": ") + error["message"].get<std::string>();
        if (!words.empty())
            return platform::ShownText(words);
    }
    // Also reached when the error object holds neither a code nor a message as text.
    return platform::ShownText(body);
}

// The HTTP client is kept by reference and must outlive the session. tokens.current must be set,
// as Send calls it unchecked; tokens.refused may be empty.
ServiceSession::ServiceSession(std::string serviceName, const oauth::HttpClient& http, ServiceTokens tokens)
    : serviceName_(std::move(serviceName)),
      http_(http),
      tokens_(std::move(tokens))
{}

oauth::HttpResponse ServiceSession::Exchange(const oauth::HttpRequest& request) const
{
    try {
        return http_.Send(request);
    } catch (const oauth::OAuthError& failure) {
        // Not the sign-in: the service itself cannot be reached.
        throw Error(failure.Message(), FailureKind::Connection);
    }
}

oauth::HttpResponse ServiceSession::Send(oauth::HttpRequest request)
{
    // Added once, ahead of the loop, and only overwritten there, so a second attempt does not
    // carry two Authorization fields. The request is the method's own copy; the caller's stays
    // without a token.
    request.headers.emplace_back("Authorization", "");
    for (int attempt = 1;; ++attempt) {
        const std::string token = tokens_.current();
        request.headers.back().second = "Bearer " + token;
        oauth::HttpResponse response = Exchange(request);
        // Only the first 401 leads to another attempt, and only when refused is set. A second one
        // falls through to Refuse and becomes a SignIn error.
        if (response.status == 401 && attempt == 1 && tokens_.refused) {
            tokens_.refused(token);
            continue;
        }
        if (response.status / 100 != 2)
            Refuse(response);
        return response;
    }
}

oauth::HttpResponse ServiceSession::SendUnsigned(const oauth::HttpRequest& request)
{
    // There is no token to renew, so a 401 is final at once.
    oauth::HttpResponse response = Exchange(request);
    if (response.status / 100 != 2)
        Refuse(response);
    return response;
}

void ServiceSession::Refuse(const oauth::HttpResponse& response) const
{
    const std::string status = " (HTTP " + std::to_string(response.status) + ")";
    const std::string words = ServiceWords(response.body);
    const std::string said = words.empty() ? "" : ":\n" + words;
    switch (response.status) {
    case 401:
        throw Error(serviceName_ + " nimmt die Anmeldung nicht an" + status + said +
                        "\nBitte melden Sie sich erneut an (Extras > Optionen > Anmelden… oder /ANMELDEN).",
                    FailureKind::SignIn);
    case 403:
        throw Error(serviceName_ + " verweigert den Versand" + status + said +
                        "\nDer App-Registrierung fehlt wohl die Berechtigung zum Senden, oder das Konto darf "
                        "nicht mit dieser Absenderadresse senden.",
                    FailureKind::SignIn);
    // Caught ahead of the general 5xx case, so that the caller also gets the wait the service asks
    // for.
    case 429:
    case 503:
        throw ServiceBusyError(serviceName_ + " nimmt gerade keine Nachrichten an" + status + said +
                                   "\nDer Versand kann später wiederholt werden.",
                               RetryAfterSeconds(response.Header("Retry-After")));
    default: break;
    }
    // The kind tells whether a later attempt may help: 502 becomes Temporary, 413 MessageRefused.
    throw Error(serviceName_ + " hat den Versand abgelehnt" + status + said,
                response.status >= 500 ? FailureKind::Temporary : FailureKind::MessageRefused);
}

} // namespace sendolin::web
