// Signing in on another device (RFC 8628): the provider gives a code, the
// user enters it on a page in any browser, and the program asks the token
// endpoint until the sign-in is confirmed, refused or too late.
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/SignInOptions.h"
#include "oauth/TokenSet.h"

#include <chrono>
#include <string>

namespace sendolin::oauth {

// What the device authorization endpoint gives (section 3.2), its numbers
// brought into bounds: a poll every 1 to 60 seconds (5 when it names none),
// a lifetime within the flow's time limit (the limit when it names none).
struct DeviceAuthorization {
    std::string deviceCode;
    std::string userCode;
    std::string verificationUri;
    std::chrono::seconds lifetime{0};
    std::chrono::seconds interval{5};
};

// The answer of the device authorization endpoint read. Raises OAuthError
// naming the provider for a refusal, an answer without the codes and the
// address, and a device code larger than kMaxTokenBytes.
DeviceAuthorization ReadDeviceAuthorization(const HttpResponse& response, const std::string& providerName,
                                            std::chrono::seconds timeLimit);

// Shows the page's address and the code through the status, then polls.
// Raises OAuthError when the user refuses or the code expires.
TokenSet SignInWithDeviceCode(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options);

} // namespace sendolin::oauth
