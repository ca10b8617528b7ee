#include "oauth/Pkce.h"

#include "oauth/Encoding.h"
#include "oauth/HttpsModule.h"

namespace sendolin::oauth {

Pkce Pkce::Generate()
{
    std::string verifier = RandomUrlSafeText(32);
    std::string challenge = ChallengeOf(verifier);
    return {std::move(verifier), std::move(challenge)};
}

std::string Pkce::ChallengeOf(std::string_view verifier)
{
    const Sha256Digest digest = Https().sha256(verifier);
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

} // namespace sendolin::oauth
