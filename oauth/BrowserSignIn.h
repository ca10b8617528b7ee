// Signing in through the browser: the authorization code grant (RFC 6749
// section 4.1) with PKCE (RFC 7636) and the browser's answer caught on a
// loopback port (RFC 8252).
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/SignInOptions.h"
#include "oauth/TokenSet.h"

namespace sendolin::oauth {

// Opens the provider's sign-in page, always also shows its address through
// the status, waits for the browser to come back and trades the code for
// tokens. Raises OAuthError when the user refuses, the answer belongs to
// another sign-in, the time runs out or the provider refuses the code.
TokenSet SignInWithBrowser(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options);

} // namespace sendolin::oauth
