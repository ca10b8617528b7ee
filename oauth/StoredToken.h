// How a secret store keeps an access token: "<end in seconds since 1970>
// <token>", so that one token serves several sends until it ends.
#pragma once

#include "oauth/TokenSet.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sendolin::oauth {

// TokenEndpoint takes no lifetime longer than this.
inline constexpr std::chrono::seconds kLongestTokenLifetime = std::chrono::hours(24);

std::string EncodeStoredToken(const TokenSet& tokens);

// The access token and its end (no refresh token). Nothing when the text is
// no stored token, or names an end later than a token that began now could
// have: such an end would be believed for ever, and as a time of the clock
// it could overflow.
std::optional<TokenSet> DecodeStoredToken(std::string_view stored, std::chrono::system_clock::time_point now);

} // namespace sendolin::oauth
