// The settings of the OAuth 2.0 sign-in, section [OAuth2] of the settings
// file, with the provider's presets filled in for what the file leaves out.
#pragma once

#include "oauth/ProviderPresets.h"

#include <optional>
#include <string>

namespace sendolin::platform {
class IniContent;
}

namespace sendolin::oauth {

inline constexpr const char* kOAuthSection = "OAuth2";

// How the program signs in.
enum class SignInFlow {
    Browser,           // authorization code with PKCE, the browser returns to a loopback port
    Device,            // the user enters a code on another device (RFC 8628)
    ClientCredentials, // the application signs in as itself with its secret, nobody present
};

struct OAuthSettings {
    Provider provider = Provider::Custom;
    std::string clientId;
    std::string clientSecret; // empty for a public client
    std::string tenant;       // Microsoft only
    std::string scope;
    std::string authorizeUrl; // with the tenant filled in
    std::string tokenUrl;
    std::string deviceUrl;
    SignInFlow flow = SignInFlow::Browser;

    // How messages name the provider: "Microsoft 365", "Google", or for a
    // custom provider the host of its token endpoint.
    std::string ProviderName() const;
};

// The settings of the file's [OAuth2] section; nothing when the section names
// no provider. Keys (case-insensitive): Provider (microsoft, google, custom),
// ClientId, ClientSecret, Tenant (default "organizations"), Scope,
// AuthorizeUrl, TokenUrl, DeviceUrl, Flow (browser, device, client). An
// unknown provider or flow, and client credentials with a provider that has
// none, raise OAuthError.
std::optional<OAuthSettings> ReadOAuthSettings(const platform::IniContent& file);

// Raises OAuthError naming the key when a setting that the sign-in needs is empty.
void RequireSetting(const std::string& value, std::string_view key);

} // namespace sendolin::oauth
