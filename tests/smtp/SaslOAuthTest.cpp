#include "smtp/SaslOAuth.h"

#include <gtest/gtest.h>

namespace sendolin {
namespace {

// RFC 7628 section 4.1: the initial client response of the IMAP example.
TEST(SaslOAuthTest, OAuthBearerOfTheRfcExample)
{
    EXPECT_EQ(OAuthBearerInitialResponse("user@example.com", "server.example.com", 143,
                                         "vF9dft4qmTc2Nvb3RlckBhbHRhdmlzdGEuY29tCg=="),
              "bixhPXVzZXJAZXhhbXBsZS5jb20sAWhvc3Q9c2VydmVyLmV4YW1wbGUuY29tAXBvcnQ9MTQzAWF1dGg9QmVhcmVyIHZGOWRmdDRxbVRj"
              "Mk52YjNSbGNrQmhiSFJoZG1semRHRXVZMjl0Q2c9PQEB");
}

// Google's description of the XOAUTH2 mechanism, with its example.
TEST(SaslOAuthTest, XOAuth2OfTheProvidersExample)
{
    EXPECT_EQ(XOAuth2InitialResponse("someuser@example.com", "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg"),
              "dXNlcj1zb21ldXNlckBleGFtcGxlLmNvbQFhdXRoPUJlYXJlciB5YTI5LnZGOWRmdDRxbVRjMk52YjNSbGNrQmhkSFJoZG1semRHRX"
              "VZMjl0Q2cBAQ==");
}

// RFC 5801 section 4: "," and "=" in the authorization identity are escaped.
TEST(SaslOAuthTest, OAuthBearerEscapesCommaAndEqualsInTheUser)
{
    // base64 of "n,a=a=2Cb=3Dc,\x01host=h\x01port=587\x01auth=Bearer t\x01\x01"
    EXPECT_EQ(OAuthBearerInitialResponse("a,b=c", "h", 587, "t"),
              "bixhPWE9MkNiPTNEYywBaG9zdD1oAXBvcnQ9NTg3AWF1dGg9QmVhcmVyIHQBAQ==");
}

} // namespace
} // namespace sendolin
