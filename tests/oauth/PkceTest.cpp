#include "oauth/Pkce.h"

#include <gtest/gtest.h>

namespace sendolin::oauth {
namespace {

// RFC 7636 appendix B.
TEST(PkceTest, ChallengeOfTheRfcExample)
{
    EXPECT_EQ(Pkce::ChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, GeneratesAFreshVerifierOfUnreservedCharactersWithItsChallenge)
{
    const Pkce first = Pkce::Generate();
    const Pkce second = Pkce::Generate();
    // Section 4.1: 43 to 128 characters of [A-Z] / [a-z] / [0-9] / "-" / "." / "_" / "~".
    EXPECT_EQ(first.verifier.size(), 43u);
    EXPECT_EQ(first.verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
              std::string::npos);
    EXPECT_EQ(first.challenge, Pkce::ChallengeOf(first.verifier));
    EXPECT_NE(first.verifier, second.verifier);
}

} // namespace
} // namespace sendolin::oauth
