#include "oauth/Pkce.h"

#include "oauth/Encoding.h"

#include <openssl/sha.h>

namespace sendolin::oauth {

Pkce Pkce::Generate()
{
    std::string verifier = RandomUrlSafeText(32);
    std::string challenge = ChallengeOf(verifier);
    return {std::move(verifier), std::move(challenge)};
}

std::string Pkce::ChallengeOf(std::string_view verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

} // namespace sendolin::oauth
