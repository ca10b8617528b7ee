// What OAuth 2.0 and the web services need of libcurl and OpenSSL, in the module
// libsendolin-https.so: loaded when a sign-in or a token is first asked for,
// so that a send without OAuth never loads those libraries.
#pragma once

#include "oauth/HttpClient.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sendolin::oauth {

inline constexpr const char* kHttpsModule = "libsendolin-https.so";

// The scheme and host of an address, lower case as libcurl gives them; both
// empty when it is no valid address.
struct UrlParts {
    std::string scheme;
    std::string host;
};

using Sha256Digest = std::array<unsigned char, 32>;

// The module's functions.
struct HttpsFunctions {
    // Sets libcurl up for the process; OAuthError when it cannot be.
    void (*initialize)();
    UrlParts (*parseUrl)(const std::string& url);
    // Sends the request (its address and fields checked by HttpClient) and
    // returns the answer, whatever its status; OAuthError (naming host) when
    // the exchange fails or the answer's body is larger than kMaxResponseBytes.
    HttpResponse (*send)(const HttpRequest& request, const std::string& host, const HttpOptions& options);
    Sha256Digest (*sha256)(std::string_view bytes);
    // Fills the bytes from the system's CSPRNG; false when it has none.
    bool (*randomBytes)(unsigned char* bytes, std::size_t count);
    // Base64 with padding (RFC 4648, section 4).
    std::string (*base64)(std::string_view bytes);
};

// The functions, the module loaded on the first call. Error "Die
// Programmbibliothek … kann nicht geladen werden: …" when it cannot be.
const HttpsFunctions& Https();

} // namespace sendolin::oauth
