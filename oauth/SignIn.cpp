#include "oauth/SignIn.h"

#include "oauth/BrowserSignIn.h"
#include "oauth/DeviceSignIn.h"
#include "oauth/TokenEndpoint.h"

namespace sendolin::oauth {

TokenSet SignIn(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options)
{
    switch (settings.flow) {
    case SignInFlow::Browser: return SignInWithBrowser(settings, http, options);
    case SignInFlow::Device: return SignInWithDeviceCode(settings, http, options);
    case SignInFlow::ClientCredentials: break;
    }
    return TokenEndpoint(settings, http).ClientCredentials();
}

} // namespace sendolin::oauth
