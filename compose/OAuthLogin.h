// The OAuth 2.0 login of the settings: signing in, which keeps the tokens
// among the login's secrets, and the access token for sending, renewed
// there when it has ended.
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/SignInOptions.h"
#include "oauth/TokenSource.h"

#include <string>

namespace sendolin {

class LoginSecrets;
struct Settings;

class OAuthLogin {
public:
    // The settings' [OAuth2] section with its client secret wherever the
    // secrets keep it. Raises Error when the section names no provider.
    // The secrets must outlive the login.
    OAuthLogin(const Settings& settings, LoginSecrets& secrets);

    // Signs in the way the settings choose and keeps the tokens. The status
    // lines of the options are UTF-8.
    void SignIn(const oauth::SignInOptions& options);

    // A valid access token.
    std::string AccessToken();

    // A service refused the token: the next AccessToken is a new one.
    void Refused(const std::string& accessToken);

    // Every failure of both raises Error with an ANSI message that holds
    // no token or secret; after a refused refresh it asks the user to sign
    // in again.

private:
    oauth::OAuthSettings oauth_;
    oauth::HttpClient http_;
    oauth::TokenSource tokens_;
};

} // namespace sendolin
