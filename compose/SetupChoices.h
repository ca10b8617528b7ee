// What the Setup dialog's fields hold, and the rules every view of the
// dialog follows with them: which port and which password can be stored,
// what a listed provider fills in, and how OK stores the choices in Mail.ini,
// among the login's secrets and in the settings of this run.
#pragma once

#include "compose/MailProviders.h"
#include "compose/Settings.h"
#include "oauth/OAuthSettings.h"
#include "smtp/LoginType.h"
#include "smtp/TlsMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sendolin {

class LoginSecrets;
struct Settings;

constexpr const char* kUnstorablePasswordMessage = "Das Passwort enthält ein Zeichen, das in Mail.ini nicht "
                                                   "gespeichert werden kann. Bitte wählen Sie ein anderes Passwort";

// The first entry of the provider list, which keeps the fields as they are,
// and the name of the OAuth 2.0 provider without a preset.
constexpr const char* kOwnSettingsName = "eigene Einstellungen";
constexpr const char* kOwnProviderName = "eigener Anbieter";

// The choices of the sign-in, in the order of oauth::SignInFlow.
constexpr const char* kSignInFlowNames[] = {"im Browser", "mit Code auf einem anderen Gerät",
                                            "als Anwendung (Client-Geheimnis, ohne Benutzer)"};

struct SetupChoices {
    std::string server;
    std::string port; // as typed
    std::string user;
    std::string password;
    LoginType loginType = LoginType::None;
    TlsMode security = TlsMode::StartTlsIfOffered;
    // The [OAuth2] section's choices.
    oauth::Provider oauthProvider = oauth::Provider::Microsoft;
    std::string clientId;
    std::string clientSecret;
    std::string tenant;
    oauth::SignInFlow flow = oauth::SignInFlow::Browser;
    MailTransport transport = MailTransport::Smtp;
};

// A port from 1 to 65535, as typed (blanks around it aside); none for
// anything else.
std::optional<std::uint16_t> PortOfText(std::string_view typed);

// A choice that cannot be stored: its field and the German message.
struct SetupFault {
    enum class Field { Port, Password } field;
    std::string message;
};

// The first choice that cannot be stored, checked in the order the dialog
// shows them: a port that is no number from 1 to 65535 would send nowhere;
// the keyring keeps any password, Mail.ini only one whose scrambled form
// survives in a line. Nothing when every choice can be stored.
std::optional<SetupFault> FindSetupFault(const SetupChoices& choices, const LoginSecrets& secrets);

// Stores checked choices. Each step writes the file first and then the
// settings of this run, so a failed write leaves the steps before it in
// effect and the others undone. A Mail.ini without OAuth 2.0 gets no
// [OAuth2] section that nobody asked for, and one that never named a
// transport keeps its default unwritten.
void StoreSetupChoices(const SetupChoices& choices, const std::string& iniFile, Settings& settings,
                       LoginSecrets& secrets);

// The provider's server, port, encryption and login into the choices; a
// login name already typed stays, an empty one becomes the sender's address,
// which is every listed provider's login name.
void ApplyMailProvider(const MailProvider& provider, const std::string& sender, SetupChoices& choices);

// The OAuth 2.0 provider's submission server with the encryption it
// demands; false (and nothing changed) for a provider without one.
bool ApplyOAuthServer(oauth::Provider provider, SetupChoices& choices);

// Whether the tenant field means anything for the provider.
bool HasTenant(oauth::Provider provider);

// The note below the provider list: the login name and which password.
std::string MailProviderNote(const MailProvider& provider);
// The note when the provider was chosen from the sender's address.
std::string SenderProviderNote(const MailProvider& provider);

// The position of a provider in oauth::ProviderPresets().
int IndexOfPreset(oauth::Provider provider);

} // namespace sendolin
