// Proof Key for Code Exchange (RFC 7636) with the S256 method: the sign-in
// keeps a random verifier and shows the provider only its hash, so that a
// code caught on its way through the browser is worth nothing to anyone else.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::oauth {

struct Pkce {
    std::string verifier;  // sent with the code to the token endpoint
    std::string challenge; // sent with the authorization request

    // A new verifier of 32 random bytes (43 characters, section 4.1) and its challenge.
    static Pkce Generate();

    // BASE64URL(SHA256(verifier)), section 4.2.
    static std::string ChallengeOf(std::string_view verifier);
};

} // namespace sendolin::oauth
