#include "oauth/RedirectRequest.h"

#include "oauth/Encoding.h"

namespace sendolin::oauth {

std::optional<RedirectRequest> ParseRedirectRequest(std::string_view head)
{
    const std::string_view line = head.substr(0, head.find("\r\n"));
    constexpr std::string_view kMethod = "GET ";
    if (!line.starts_with(kMethod))
        return std::nullopt;
    const std::string_view rest = line.substr(kMethod.size());
    const size_t targetEnd = rest.find(' ');
    if (targetEnd == std::string_view::npos || !rest.substr(targetEnd + 1).starts_with("HTTP/1."))
        return std::nullopt;
    const std::string_view target = rest.substr(0, targetEnd);
    // RFC 9112 section 3.2.1: the origin form starts with "/".
    if (!target.starts_with('/'))
        return std::nullopt;

    RedirectRequest request;
    const size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        if (!request.query.emplace(PercentDecode(pair.substr(0, equals)), PercentDecode(value)).second)
            return std::nullopt;
    }
    return request;
}

} // namespace sendolin::oauth
