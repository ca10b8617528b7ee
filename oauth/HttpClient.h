// HTTP for the OAuth 2.0 endpoints, through libcurl: a form posted, the
// status and body of the answer read. Only https leaves the computer (RFC
// 6749 section 3.1 and 3.2 require TLS for the endpoints); plain http is
// spoken to the computer itself only. The server's certificate and name are
// always checked.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sendolin::oauth {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// No answer of an OAuth endpoint comes near this; a larger one is refused
// rather than read into memory without end.
inline constexpr std::size_t kMaxResponseBytes = 1024 * 1024;

struct HttpResponse {
    long status = 0;
    std::string body;
};

struct HttpOptions {
    // PEM file of the certificates to trust instead of the system's; empty
    // for the system's.
    std::string caFile;
    // For the whole exchange, connecting included.
    std::chrono::seconds timeLimit{60};
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});

    // Posts the fields as application/x-www-form-urlencoded and returns the
    // answer, whatever its status. Raises OAuthError (German text that names
    // the host, never a field's value) when the address is not allowed or
    // the exchange fails or the answer is larger than kMaxResponseBytes;
    // redirections are not followed.
    HttpResponse PostForm(const std::string& url, const FormFields& fields) const;

    // Raises OAuthError unless the address is https, or http to 127.0.0.1,
    // ::1 or localhost in a form that nobody can read as another host
    // (IsLoopbackHttpUrl).
    static void RequireSecureUrl(const std::string& url);

    // The host of an address; empty when it is no valid address.
    static std::string HostOf(const std::string& url);

    // The fields as a query or form body: name=value pairs joined by "&".
    static std::string EncodeForm(const FormFields& fields);

private:
    HttpOptions options_;
};

} // namespace sendolin::oauth
