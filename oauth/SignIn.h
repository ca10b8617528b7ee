// Signing in the way the settings choose: in the browser, with a code on
// another device, or as the application itself.
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/SignInOptions.h"
#include "oauth/TokenSet.h"

namespace sendolin::oauth {

// The tokens of a new sign-in; raises OAuthError when it fails.
TokenSet SignIn(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options);

} // namespace sendolin::oauth
