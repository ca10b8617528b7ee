// The request that brings the browser back to the loopback listener (RFC
// 8252 section 7.3): "GET <path>?<query> HTTP/1.1" and its headers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sendolin::oauth {

struct RedirectRequest {
    std::string path;                         // as sent, before any "?"
    std::map<std::string, std::string> query; // names and values decoded
};

// The target of a GET request's first line. Nothing for another method, a
// target that is not a path, or a query that names a parameter twice (which
// of two states would count is no question to answer).
std::optional<RedirectRequest> ParseRedirectRequest(std::string_view head);

} // namespace sendolin::oauth
