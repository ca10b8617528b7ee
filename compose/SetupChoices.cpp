#include "compose/SetupChoices.h"

#include "compose/LoginSecrets.h"
#include "compose/Settings.h"
#include "platform/Convert.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace sendolin {

namespace {

// The Flow values of Mail.ini, in the order of oauth::SignInFlow.
constexpr const char* kFlowValues[] = {"browser", "device", "client"};

void StoreOAuthChoices(const SetupChoices& choices, const std::string& iniFile, Settings& settings,
                       LoginSecrets& secrets)
{
    // The web services take the message with the OAuth 2.0 sign-in only.
    if (choices.loginType != LoginType::OAuth && choices.transport == MailTransport::Smtp && !settings.oauth)
        return;
    platform::IniFile ini(iniFile);
    const oauth::ProviderPreset& preset = oauth::PresetOf(choices.oauthProvider);
    ini.WriteString(oauth::kOAuthSection, ini::kProvider, std::string(preset.name));
    ini.WriteString(oauth::kOAuthSection, ini::kClientId, choices.clientId);
    if (HasTenant(choices.oauthProvider))
        ini.WriteString(oauth::kOAuthSection, ini::kTenant, choices.tenant);
    ini.WriteString(oauth::kOAuthSection, ini::kFlow, kFlowValues[static_cast<int>(choices.flow)]);
    secrets.StoreClientSecret(settings, choices.clientSecret);
    // Read back, so that this run has the presets filled in as at start-up.
    settings.oauth = ReadOAuthSection(platform::IniContent::Read(iniFile));
}

} // namespace

std::optional<std::uint16_t> PortOfText(std::string_view typed)
{
    const std::optional<int> number = platform::ParseInteger(platform::Trim(typed));
    if (!number || *number < 1 || *number > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

std::optional<SetupFault> FindSetupFault(const SetupChoices& choices, const LoginSecrets& secrets)
{
    if (!PortOfText(choices.port))
        return SetupFault{SetupFault::Field::Port, kPortRangeMessage};
    if (!secrets.InKeyring() && !IsStorablePassword(choices.password))
        return SetupFault{SetupFault::Field::Password, kUnstorablePasswordMessage};
    return std::nullopt;
}

void StoreSetupChoices(const SetupChoices& choices, const std::string& iniFile, Settings& settings,
                       LoginSecrets& secrets)
{
    platform::IniFile ini(iniFile);

    ini.WriteString(ini::kSmtp, ini::kServerName, choices.server);
    settings.serverName = choices.server;

    const std::uint16_t port = *PortOfText(choices.port);
    ini.WriteString(ini::kSmtp, ini::kServerPort, std::to_string(port));
    settings.serverPort = port;

    ini.WriteString(ini::kSmtp, ini::kServerUser, choices.user);
    settings.serverUser = choices.user;

    secrets.StorePassword(settings, choices.password);
    settings.serverPassword = choices.password;

    ini.WriteInteger(ini::kSmtp, ini::kSMTPAuthenticationType, NumberOf(choices.loginType));
    settings.loginType = choices.loginType;

    ini.WriteInteger(ini::kSmtp, ini::kSecurity, NumberOf(choices.security));
    settings.security = choices.security;

    if (choices.transport != MailTransport::Smtp || !ini.ReadString(ini::kSmtp, ini::kTransport, "").empty())
        ini.WriteString(ini::kSmtp, ini::kTransport, std::string(NameOf(choices.transport)));
    settings.transport = choices.transport;

    StoreOAuthChoices(choices, iniFile, settings, secrets);
}

void ApplyMailProvider(const MailProvider& provider, const std::string& sender, SetupChoices& choices)
{
    choices.server = provider.server;
    choices.port = std::to_string(provider.port);
    choices.security = provider.security;
    choices.loginType = provider.login;
    if (platform::Trim(choices.user).empty())
        choices.user = sender;
    if (provider.login == LoginType::OAuth) {
        choices.oauthProvider = provider.oauthProvider;
        choices.tenant = provider.tenant;
    }
}

bool ApplyOAuthServer(oauth::Provider provider, SetupChoices& choices)
{
    const oauth::ProviderPreset& preset = oauth::PresetOf(provider);
    if (preset.smtpServer.empty())
        return false;
    choices.server = preset.smtpServer;
    choices.port = std::to_string(preset.smtpPort);
    choices.security = preset.implicitTls ? TlsMode::Implicit : TlsMode::StartTlsRequired;
    return true;
}

bool HasTenant(oauth::Provider provider)
{
    return provider == oauth::Provider::Microsoft;
}

std::string MailProviderNote(const MailProvider& provider)
{
    return "Kontoname: " + std::string(provider.loginName) + ".\n" + std::string(provider.passwordNote);
}

std::string SenderProviderNote(const MailProvider& provider)
{
    return "Nach der Absenderadresse eingetragen: " + std::string(provider.name) + ". Mit OK übernehmen.\n" +
           MailProviderNote(provider);
}

int IndexOfPreset(oauth::Provider provider)
{
    const auto presets = oauth::ProviderPresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].provider == provider)
            return static_cast<int>(i);
    return 0;
}

} // namespace sendolin
