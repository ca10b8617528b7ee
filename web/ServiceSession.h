// Requests to a mail service that takes the OAuth 2.0 access token as a
// bearer token (RFC 6750): the token added, renewed once when the service
// refuses it, and every refusal turned into the program's German error.
#pragma once

#include "oauth/HttpClient.h"
#include "platform/Error.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace sendolin::web {

// The access token of the sign-in: current gives one, refused says that the
// service did not take that one, so that the next current renews it.
struct ServiceTokens {
    std::function<std::string()> current;
    std::function<void(const std::string&)> refused;
};

// The service is busy or throttles the sender (429, 503): a temporary
// failure, to be tried again after the wait it names, when it names one.
class ServiceBusyError : public Error {
public:
    ServiceBusyError(std::string message, std::optional<std::chrono::seconds> retryAfter)
        : Error(std::move(message), FailureKind::Temporary),
          retryAfter_(retryAfter)
    {}
    std::optional<std::chrono::seconds> RetryAfter() const { return retryAfter_; }

private:
    std::optional<std::chrono::seconds> retryAfter_;
};

// The wait of a Retry-After field in seconds (RFC 9110, section 10.2.3);
// nothing for a date or a value that is no number.
std::optional<std::chrono::seconds> RetryAfterSeconds(const std::string& value);

// The service's own words of a refusal: "code: message" of the JSON error
// object both services answer with, shown safely (control characters
// escaped, cut to the length of a shown reply line); the start of the body
// when it holds no such object.
std::string ServiceWords(const std::string& body);

class ServiceSession {
public:
    // serviceName names the service in the errors ("Microsoft Graph").
    ServiceSession(std::string serviceName, const oauth::HttpClient& http, ServiceTokens tokens);

    // Sends the request with the token and returns the answer when its
    // status is 2xx. A 401 renews the token and sends once more. Raises
    // Error: of the kind SignIn for a token refused twice or a missing
    // permission (403), ServiceBusyError for 429 and 503, Temporary for
    // another 5xx, MessageRefused for another 4xx, Connection when the
    // service cannot be reached. No message holds the token.
    oauth::HttpResponse Send(oauth::HttpRequest request);

    // As Send, without a token: for an address that carries its own
    // permission (an upload session's).
    oauth::HttpResponse SendUnsigned(const oauth::HttpRequest& request);

    const std::string& ServiceName() const { return serviceName_; }

private:
    oauth::HttpResponse Exchange(const oauth::HttpRequest& request) const;
    [[noreturn]] void Refuse(const oauth::HttpResponse& response) const;

    std::string serviceName_;
    const oauth::HttpClient& http_;
    ServiceTokens tokens_;
};

} // namespace sendolin::web
