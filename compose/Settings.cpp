#include "compose/Settings.h"

#include "oauth/OAuthError.h"
#include "platform/Charsets.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/PlatformErrors.h"
#include "platform/Text.h"

namespace sendolin {

namespace {

constexpr int kAbsent = -1;

// Whole seconds, at most kLongestTimeout, so that no count of milliseconds
// made of them can wrap; 0 leaves every wait unbounded, as it always has.
std::optional<SmtpTimeouts> TimeLimitsFromText(const std::string& text)
{
    if (text.empty())
        return SmtpTimeouts::Rfc5321();
    const std::optional<int> seconds = platform::ParseInteger(text);
    if (!seconds || *seconds < 0 || *seconds > kLongestTimeout.count())
        return std::nullopt;
    return SmtpTimeouts::Uniform(*seconds);
}

} // namespace

std::optional<LoginType> LoginTypeFromNumber(int number)
{
    switch (number) {
    case 0: return LoginType::None;
    case 1: return LoginType::Password;
    case 2: return LoginType::OAuth;
    default: return std::nullopt;
    }
}

int NumberOf(LoginType type)
{
    switch (type) {
    case LoginType::None: return 0;
    case LoginType::Password: return 1;
    case LoginType::OAuth: return 2;
    }
    return 0;
}

std::optional<TlsMode> TlsModeFromNumber(int number)
{
    switch (number) {
    case 0: return TlsMode::None;
    case 1: return TlsMode::StartTlsIfOffered;
    case 2: return TlsMode::StartTlsRequired;
    case 3: return TlsMode::Implicit;
    default: return std::nullopt;
    }
}

int NumberOf(TlsMode mode)
{
    switch (mode) {
    case TlsMode::None: return 0;
    case TlsMode::StartTlsIfOffered: return 1;
    case TlsMode::StartTlsRequired: return 2;
    case TlsMode::Implicit: return 3;
    }
    return 1;
}

std::string_view NameOf(MailTransport transport)
{
    switch (transport) {
    case MailTransport::Smtp: return "SMTP";
    case MailTransport::Graph: return "Graph";
    case MailTransport::Gmail: return "Gmail";
    }
    return "SMTP";
}

std::optional<MailTransport> TransportFromName(std::string_view name)
{
    for (MailTransport transport : {MailTransport::Smtp, MailTransport::Graph, MailTransport::Gmail})
        if (platform::SameText(platform::Trim(name), NameOf(transport)))
            return transport;
    return std::nullopt;
}

void Settings::ReadSmtp(const platform::IniContent& ini)
{
    serverName = ini.ReadString(ini::kSmtp, ini::kServerName, "");
    serverUser = ini.ReadString(ini::kSmtp, ini::kServerUser, "");
    serverPassword = PasswordFromStored(ini.ReadString(ini::kSmtp, ini::kServerPassword, ""));
    // A number that names no login type logs in with none, as a client
    // that was never told one does.
    loginType =
        LoginTypeFromNumber(ini.ReadInteger(ini::kSmtp, ini::kSMTPAuthenticationType, 0)).value_or(LoginType::None);
    security =
        TlsModeFromNumber(ini.ReadInteger(ini::kSmtp, ini::kSecurity, kAbsent)).value_or(TlsMode::StartTlsIfOffered);
    caFile = ini.ReadString(ini::kSmtp, ini::kCAFile, "");
    timeLimits = TimeLimitsFromText(ini.ReadString(ini::kSmtp, ini::kTimeout, ""));
    transport = TransportFromName(ini.ReadString(ini::kSmtp, ini::kTransport, "SMTP"));
    serviceUrl = ini.ReadString(ini::kSmtp, ini::kServiceUrl, "");

    const std::string port = ini.ReadString(ini::kSmtp, ini::kServerPort, ini::kDefaultServerPort);
    const std::optional<int> number = platform::ParseInteger(port);
    serverPort =
        number && *number >= 1 && *number <= 65535 ? std::optional(static_cast<std::uint16_t>(*number)) : std::nullopt;
    if (!number)
        throw Error(platform::ConvertError(port).Message(), FailureKind::Configuration);
    if (!serverPort)
        throw Error(kPortRangeMessage, FailureKind::Configuration);
    if (!timeLimits)
        throw Error(kTimeoutRangeMessage, FailureKind::Configuration);
    if (!transport)
        throw Error(kTransportMessage, FailureKind::Configuration);
}

std::uint16_t Settings::Port() const
{
    if (!serverPort)
        throw Error(kPortRangeMessage, FailureKind::Configuration);
    return *serverPort;
}

MailTransport Settings::Transport() const
{
    if (!transport)
        throw Error(kTransportMessage, FailureKind::Configuration);
    return *transport;
}

const SmtpTimeouts& Settings::TimeLimits() const
{
    if (!timeLimits)
        throw Error(kTimeoutRangeMessage, FailureKind::Configuration);
    return *timeLimits;
}

std::optional<oauth::OAuthSettings> ReadOAuthSection(const platform::IniContent& ini)
{
    try {
        std::optional<oauth::OAuthSettings> settings = oauth::ReadOAuthSettings(ini);
        const bool ownScope = !ini.ReadString(oauth::kOAuthSection, "Scope", "").empty();
        if (!settings || ownScope || settings->provider == oauth::Provider::Custom)
            return settings;
        const bool application = settings->flow == oauth::SignInFlow::ClientCredentials;
        switch (TransportFromName(ini.ReadString(ini::kSmtp, ini::kTransport, "SMTP")).value_or(MailTransport::Smtp)) {
        case MailTransport::Smtp: break;
        case MailTransport::Graph:
            settings->scope = application ? "https://graph.microsoft.com/.default"
                                          : "https://graph.microsoft.com/Mail.Send offline_access";
            break;
        case MailTransport::Gmail: settings->scope = "https://www.googleapis.com/auth/gmail.send"; break;
        }
        return settings;
    } catch (const oauth::OAuthError& e) {
        // The sign-in's messages are UTF-8; the program's are ANSI.
        throw Error(e.Message(), FailureKind::Configuration);
    }
}

std::string ScramblePassword(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ SENDOLIN_SCRAMBLE_KEY);
    return result;
}

namespace {

// The bytes that are scrambled: the password in code page 1252 when that
// holds it, as Mail.ini files from Windows have it, otherwise in UTF-8.
std::string PasswordBytes(std::string_view password)
{
    return platform::Utf8ToCp1252(password).value_or(std::string(password));
}

} // namespace

std::string StoredPassword(std::string_view password)
{
    return platform::Cp1252ToUtf8(ScramblePassword(PasswordBytes(password)));
}

std::string PasswordFromStored(std::string_view stored)
{
    const std::string plain = ScramblePassword(platform::Utf8ToCp1252(stored).value_or(std::string(stored)));
    return platform::IsValidUtf8(plain) ? plain : platform::Cp1252ToUtf8(plain);
}

bool IsStorablePassword(std::string_view password)
{
    const std::string scrambled = ScramblePassword(PasswordBytes(password));
    for (const char c : scrambled)
        if (static_cast<unsigned char>(c) < 32)
            return false;
    return scrambled.empty() || (scrambled.front() != ' ' && scrambled.back() != ' ');
}

} // namespace sendolin
