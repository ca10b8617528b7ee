// Signing in on another device (RFC 8628): the provider gives a code, the
// user enters it on a page in any browser, and the program asks the token
// endpoint until the sign-in is confirmed, refused or too late.
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/SignInOptions.h"
#include "oauth/TokenSet.h"

namespace sendolin::oauth {

// Shows the page's address and the code through the status, then polls.
// Raises OAuthError when the user refuses or the code expires.
TokenSet SignInWithDeviceCode(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options);

} // namespace sendolin::oauth
