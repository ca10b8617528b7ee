// What the program knows of the mail providers it can sign in to: their
// OAuth 2.0 endpoints and scopes, and the SMTP server that goes with them.
#pragma once

#include <span>
#include <string_view>

namespace sendolin::oauth {

enum class Provider { Microsoft, Google, Custom };

struct ProviderPreset {
    Provider provider;
    std::string_view name;        // the value of Provider= in the settings
    std::string_view displayName; // how messages name the provider; empty for Custom
    // Endpoints; "{tenant}" stands for the tenant (Microsoft). Empty for Custom.
    std::string_view authorizeUrl;
    std::string_view tokenUrl;
    std::string_view deviceUrl;
    std::string_view defaultTenant;
    // The scope of a user's sign-in (browser and device), and of an
    // application's own (client credentials); empty where there is none.
    std::string_view userScope;
    std::string_view clientScope;
    // The provider's submission server.
    std::string_view smtpServer;
    int smtpPort;
    bool implicitTls; // TLS from the first byte; otherwise STARTTLS is required
};

// Every provider, Custom last.
std::span<const ProviderPreset> ProviderPresets();

const ProviderPreset& PresetOf(Provider provider);

// The preset whose name matches without regard to case; nullptr for none.
const ProviderPreset* FindPreset(std::string_view name);

} // namespace sendolin::oauth
