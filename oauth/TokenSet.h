// The tokens that a sign-in or a refresh yields.
#pragma once

#include <chrono>
#include <string>

namespace sendolin::oauth {

struct TokenSet {
    std::string accessToken;
    std::string refreshToken; // empty when the provider gave none
    // When the access token ends; the time of the answer when the provider
    // named no lifetime, so that such a token is used once only.
    std::chrono::system_clock::time_point expiresAt;
};

} // namespace sendolin::oauth
