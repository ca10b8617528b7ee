#include "oauth/OAuthSettings.h"

#include "oauth/HttpClient.h"
#include "oauth/OAuthError.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sendolin::oauth {

namespace {

constexpr std::array<std::pair<std::string_view, SignInFlow>, 3> kFlowNames = {{
    {"browser", SignInFlow::Browser},
    {"device", SignInFlow::Device},
    {"client", SignInFlow::ClientCredentials},
}};

std::string WithTenant(std::string url, std::string_view tenant)
{
    constexpr std::string_view kPlaceholder = "{tenant}";
    for (size_t at = url.find(kPlaceholder); at != std::string::npos; at = url.find(kPlaceholder, at + tenant.size()))
        url.replace(at, kPlaceholder.size(), tenant);
    return url;
}

std::string UnknownValue(const platform::IniContent& file, std::string_view key, std::string_view value,
                         std::string_view allowed)
{
    return "In " + file.FileName() + " ist " + std::string(key) + "=" + std::string(value) + " im Abschnitt [" +
           kOAuthSection + "] unbekannt; möglich sind " + std::string(allowed) + ".";
}

} // namespace

std::string OAuthSettings::ProviderName() const
{
    const std::string_view name = PresetOf(provider).displayName;
    if (!name.empty())
        return std::string(name);
    const std::string host = HttpClient::HostOf(tokenUrl);
    return host.empty() ? "dem Anmeldedienst" : host;
}

std::optional<OAuthSettings> ReadOAuthSettings(const platform::IniContent& file)
{
    auto read = [&file](std::string_view key, std::string_view defaultValue = {}) {
        return file.ReadString(kOAuthSection, key, defaultValue);
    };

    const std::string providerName = read("Provider");
    if (providerName.empty())
        return std::nullopt;
    const ProviderPreset* preset = FindPreset(providerName);
    if (preset == nullptr)
        throw OAuthError(UnknownValue(file, "Provider", providerName, "microsoft, google und custom"));

    OAuthSettings settings;
    settings.provider = preset->provider;
    const std::string flowName = read("Flow", "browser");
    const auto flow = std::find_if(kFlowNames.begin(), kFlowNames.end(),
                                   [&](const auto& entry) { return platform::SameText(entry.first, flowName); });
    if (flow == kFlowNames.end())
        throw OAuthError(UnknownValue(file, "Flow", flowName, "browser, device und client"));
    settings.flow = flow->second;
    if (settings.flow == SignInFlow::ClientCredentials && preset->provider == Provider::Google)
        throw OAuthError("Google bietet keine Anmeldung ohne Benutzer (Flow=client) an; bitte wählen Sie "
                         "Flow=browser oder Flow=device.");

    settings.clientId = read("ClientId");
    settings.clientSecret = read("ClientSecret");
    if (preset->provider == Provider::Microsoft)
        settings.tenant = read("Tenant", preset->defaultTenant);
    const std::string_view presetScope =
        settings.flow == SignInFlow::ClientCredentials ? preset->clientScope : preset->userScope;
    settings.scope = read("Scope", presetScope);
    settings.authorizeUrl = WithTenant(read("AuthorizeUrl", preset->authorizeUrl), settings.tenant);
    settings.tokenUrl = WithTenant(read("TokenUrl", preset->tokenUrl), settings.tenant);
    settings.deviceUrl = WithTenant(read("DeviceUrl", preset->deviceUrl), settings.tenant);
    return settings;
}

void RequireSetting(const std::string& value, std::string_view key)
{
    if (value.empty())
        throw OAuthError("Für die Anmeldung fehlt im Abschnitt [" + std::string(kOAuthSection) + "] der Eintrag " +
                         std::string(key) + ".");
}

} // namespace sendolin::oauth
