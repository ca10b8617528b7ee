// The errors of signing in and of getting tokens. Their messages never hold
// a token, a code or a secret.
#pragma once

#include "platform/Error.h"

namespace sendolin::oauth {

// A sign-in or a token request that failed: the provider refused, could not
// be reached, or answered what no provider should.
class OAuthError : public Error {
public:
    explicit OAuthError(std::string message) : Error(std::move(message), FailureKind::SignIn) {}
};

// The program holds no sign-in that still works (none was made, or the
// provider refused the stored one): the user has to sign in again.
class SignInRequiredError : public OAuthError {
public:
    using OAuthError::OAuthError;
};

} // namespace sendolin::oauth
