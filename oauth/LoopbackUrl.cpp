#include "oauth/LoopbackUrl.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace sendolin::oauth {

namespace {

constexpr std::array<std::string_view, 3> kLoopbackHosts = {"127.0.0.1", "[::1]", "localhost"};

// A browser drops tabs and line ends anywhere and blanks and controls at the
// ends; "\" is "/" to it in http addresses, and an end of the host, where
// libcurl reads on.
bool HasAmbiguousByte(std::string_view url)
{
    return std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '\\';
    });
}

} // namespace

bool IsLoopbackHttpUrl(std::string_view url)
{
    constexpr std::string_view kPrefix = "http://";
    if (url.size() < kPrefix.size() || !platform::SameText(url.substr(0, kPrefix.size()), kPrefix) ||
        HasAmbiguousByte(url))
        return false;
    const std::string_view rest = url.substr(kPrefix.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));

    // Only host and port: "@" (user name), "%" (an encoded host) and
    // anything else a host may not hold make it no address of this computer.
    const size_t colon = authority.rfind(':');
    const bool hasPort = colon != std::string_view::npos && authority.back() != ']';
    const std::string_view host = hasPort ? authority.substr(0, colon) : authority;
    if (hasPort) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    return std::any_of(kLoopbackHosts.begin(), kLoopbackHosts.end(),
                       [host](std::string_view loopback) { return platform::SameText(host, loopback); });
}

} // namespace sendolin::oauth
