#include "oauth/ProviderPresets.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace sendolin::oauth {

namespace {

// Microsoft identity platform (v2.0 endpoints): "organizations" lets any work
// or school account sign in. SMTP AUTH needs the delegated permission
// https://outlook.office.com/SMTP.Send, and offline_access for a refresh
// token. An application signing in as itself (client credentials, with the
// Exchange Online permission SMTP.SendAsApp) asks for the resource's
// ".default" scope, https://outlook.office365.com/.default, and needs its own
// tenant instead of "organizations". The submission server speaks STARTTLS
// on port 587.
//
// Google: the desktop-app endpoints, the scope https://mail.google.com/ that
// SMTP needs, and smtp.gmail.com with TLS from the first byte on port 465.
// Google issues no tokens for client credentials (service accounts sign JWTs
// instead), and its device flow accepts only a short list of scopes, which
// at the time of writing does not hold the mail scope.
constexpr std::array kPresets = {
    ProviderPreset{Provider::Microsoft, "microsoft", "Microsoft 365",
                   "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/authorize",
                   "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/token",
                   "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/devicecode", "organizations",
                   "https://outlook.office.com/SMTP.Send offline_access", "https://outlook.office365.com/.default",
                   "smtp.office365.com", 587, false},
    ProviderPreset{Provider::Google, "google", "Google", "https://accounts.google.com/o/oauth2/v2/auth",
                   "https://oauth2.googleapis.com/token", "https://oauth2.googleapis.com/device/code", "",
                   "https://mail.google.com/", "", "smtp.gmail.com", 465, true},
    ProviderPreset{Provider::Custom, "custom", "", "", "", "", "", "", "", "", 0, false},
};

} // namespace

std::span<const ProviderPreset> ProviderPresets()
{
    return kPresets;
}

const ProviderPreset& PresetOf(Provider provider)
{
    return *std::find_if(kPresets.begin(), kPresets.end(),
                         [provider](const ProviderPreset& preset) { return preset.provider == provider; });
}

const ProviderPreset* FindPreset(std::string_view name)
{
    const auto found = std::find_if(kPresets.begin(), kPresets.end(), [name](const ProviderPreset& preset) {
        return platform::SameText(preset.name, name);
    });
    return found == kPresets.end() ? nullptr : &*found;
}

} // namespace sendolin::oauth
