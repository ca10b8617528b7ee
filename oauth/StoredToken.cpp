#include "oauth/StoredToken.h"

#include <charconv>

namespace sendolin::oauth {

std::string EncodeStoredToken(const TokenSet& tokens)
{
    const auto end = std::chrono::duration_cast<std::chrono::seconds>(tokens.expiresAt.time_since_epoch()).count();
    return std::to_string(end) + " " + tokens.accessToken;
}

std::optional<TokenSet> DecodeStoredToken(std::string_view stored, std::chrono::system_clock::time_point now)
{
    const size_t blank = stored.find(' ');
    if (blank == std::string_view::npos || blank == 0 || blank + 1 == stored.size())
        return std::nullopt;
    long long end = 0;
    const auto [last, error] = std::from_chars(stored.data(), stored.data() + blank, end);
    if (error != std::errc() || last != stored.data() + blank || end < 0)
        return std::nullopt;
    const auto latest =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch() + kLongestTokenLifetime);
    if (end > latest.count())
        return std::nullopt;
    TokenSet tokens;
    tokens.expiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(end));
    tokens.accessToken = std::string(stored.substr(blank + 1));
    return tokens;
}

} // namespace sendolin::oauth
