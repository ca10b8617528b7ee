// HTTP for the OAuth 2.0 endpoints and the web services that send mail: a
// request with any method, headers and body, the status, headers and body of
// the answer read. Only https leaves the computer (RFC 6749 section 3.1 and
// 3.2 require TLS for the endpoints; the services carry tokens and mail);
// plain http is spoken to the computer itself only. The server's certificate
// and name are always checked, and redirections are not followed.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sendolin::oauth {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Header fields, name and value; the names of an answer's in lower case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// No answer of an OAuth endpoint or a mail service comes near this; a larger
// one is refused rather than read into memory without end.
inline constexpr std::size_t kMaxResponseBytes = 1024 * 1024;

struct HttpRequest {
    std::string method = "GET"; // GET, POST or PUT
    std::string url;
    HttpHeaders headers;
    // The body, of any size; the caller keeps it until the answer is in.
    std::string_view body;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    // The fields of the final answer (not of an interim 1xx one).
    HttpHeaders headers;

    // The value of the first field of that name (any case); empty when
    // there is none.
    std::string Header(std::string_view name) const;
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

    // Sends the request and returns the answer, whatever its status. Raises
    // OAuthError as PostForm does, and when a header field's name or value
    // could end the field early (a line break, a colon in the name), or the
    // method is not one of GET, POST and PUT.
    HttpResponse Send(const HttpRequest& request) const;

    // Raises OAuthError unless the address is https, or http to 127.0.0.1,
    // ::1 or localhost in a form that nobody can read as another host
    // (IsLoopbackHttpUrl).
    static void RequireSecureUrl(const std::string& url);

    // The host of an address; empty when it is no valid address.
    static std::string HostOf(const std::string& url);

    // Replaces the time limit of every exchange.
    void SetTimeLimit(std::chrono::seconds limit) { options_.timeLimit = limit; }

    // The fields as a query or form body: name=value pairs joined by "&".
    static std::string EncodeForm(const FormFields& fields);

private:
    HttpOptions options_;
};

} // namespace sendolin::oauth
