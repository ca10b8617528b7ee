// The settings of one run: the SMTP server and login from the Mail.ini
// beside the program, the sender address, and where the message defaults and
// the send log lie. Start-up fills them, the Setup dialog changes them and
// every send reads them; whoever starts the Composer or the window owns them.
#pragma once

#include "oauth/OAuthSettings.h"
#include "smtp/LoginType.h"
#include "smtp/SmtpTimeouts.h"
#include "smtp/TlsMode.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sendolin {

namespace platform {
class IniContent;
}

// Sections and keys of Mail.ini. Several keys are written with another
// capitalisation than they are read with; names match without regard to case.
namespace ini {

constexpr const char* kSmtp = "Smtp";
constexpr const char* kServerName = "ServerName";
constexpr const char* kServerPort = "ServerPort";
constexpr const char* kServerUser = "ServerUser";
constexpr const char* kServerPassword = "ServerPassword";
constexpr const char* kSMTPAuthenticationType = "SMTPAuthenticationType";
constexpr const char* kSecurity = "Security";
constexpr const char* kCAFile = "CAFile";
constexpr const char* kTimeout = "Timeout";
// How a message leaves: SMTP, Graph or Gmail (MailTransport).
constexpr const char* kTransport = "Versand";
// The web service's address instead of Graph's or Gmail's own; for tests.
constexpr const char* kServiceUrl = "VersandAdresse";

// In the [OAuth2] section (oauth::kOAuthSection); its other keys are read by
// oauth::ReadOAuthSettings.
constexpr const char* kProvider = "Provider";
constexpr const char* kClientId = "ClientId";
constexpr const char* kClientSecret = "ClientSecret";
constexpr const char* kTenant = "Tenant";
constexpr const char* kFlow = "Flow";

constexpr const char* kEmail = "Email";
constexpr const char* kPersonalEmailRead = "PersonalEmail";
constexpr const char* kPersonalEmailWritten = "Personalemail";
constexpr const char* kRealnameRead = "Realname";
constexpr const char* kRealnameWritten = "realname";
constexpr const char* kReplyTo = "replyto";
constexpr const char* kSubject = "Subject";

constexpr const char* kOptionen = "Optionen";
constexpr const char* kSentObjectsRead = "SentObjects";
constexpr const char* kSentObjectsWritten = "Sentobjects";
constexpr const char* kMaxTextSize = "MaxTextSize";
constexpr const char* kJsonLog = "JsonLog";
constexpr const char* kAttachmentWords = "AttachmentWords";

constexpr const char* kSignaturen = "Signaturen";
// Numbered from 1: the sender's address and the signature's text.
constexpr const char* kSignatureSender = "Absender";
constexpr const char* kSignatureText = "Signatur";

constexpr const char* kDateien = "Dateien";
constexpr const char* kNachricht = "Nachricht";

// Defaults where a key is absent. Server, login, password and sender have
// none: an example there would be sent as if the user had typed it. The
// window and the Setup dialog show the examples as hints in the empty fields.
constexpr const char* kDefaultServerPort = "25";
constexpr const char* kExampleServerName = "smtp.example.com";
constexpr const char* kExampleServerUser = "your_login";
constexpr const char* kExamplePersonalEmail = "absender@example.com";

} // namespace ini

// The longest Timeout Mail.ini may give: a day, far beyond any server's
// pace, and a number of milliseconds no 32-bit count can wrap.
constexpr std::chrono::seconds kLongestTimeout = std::chrono::hours(24);

// How a message leaves: over an SMTP server, or through the web service of
// Microsoft 365 or of Google with the OAuth 2.0 sign-in.
enum class MailTransport { Smtp, Graph, Gmail };

// The names of the transports in Mail.ini ("SMTP", "Graph", "Gmail"), and
// back without regard to case; a name that names none gives nothing.
std::string_view NameOf(MailTransport transport);
std::optional<MailTransport> TransportFromName(std::string_view name);

// The messages of a port and a Timeout that cannot be used.
constexpr const char* kPortRangeMessage = "Der Port muss eine Zahl von 1 bis 65535 sein";
constexpr const char* kTimeoutRangeMessage =
    "Timeout in Mail.ini muss eine Zahl von 0 bis 86400 Sekunden sein (0: ohne Zeitgrenze)";
constexpr const char* kTransportMessage = "Versand in Mail.ini muss SMTP, Graph oder Gmail sein";

struct Settings {
    std::string serverName;
    // None when Mail.ini holds a port that is not a number from 1 to 65535:
    // a send then stops before it connects (Port()).
    std::optional<std::uint16_t> serverPort = 25;
    std::string serverUser;
    std::string serverPassword; // plain; only Mail.ini holds it scrambled
    LoginType loginType = LoginType::None;
    TlsMode security = TlsMode::StartTlsIfOffered;
    std::string caFile; // trusted certificates; empty: the system's
    // The limits of every wait; none when Mail.ini holds a Timeout outside
    // 0 to kLongestTimeout seconds: a send then stops before it connects
    // (TimeLimits()).
    std::optional<SmtpTimeouts> timeLimits = SmtpTimeouts::Rfc5321();
    // None when Mail.ini names no transport it knows: a send then stops
    // before anything leaves (Transport()).
    std::optional<MailTransport> transport = MailTransport::Smtp;
    std::string serviceUrl; // empty: the service's own
    std::string personalEmail;
    std::string sentObjects;
    // [Optionen] JsonLog: the file that takes the record of every attempt
    // (JSON Lines); empty: none. A relative path lies beside the settings file.
    std::string recordFile;
    // The [OAuth2] section; nothing when it names no provider. The client
    // secret is the file's; LoginSecrets knows where else it may be.
    std::optional<oauth::OAuthSettings> oauth;
    std::string iniFileName; // message defaults and saving on close
    std::string logFileName; // Email.log

    // Reads the [Smtp] section from the settings file as read (the one
    // named iniFileName); an absent key gives its default, and so does a
    // login type or security that names none. A port or Timeout that cannot
    // be used raises its error after every other value has been read.
    void ReadSmtp(const platform::IniContent& ini);

    // The port and the time limits for a send; raise the error of a value
    // from Mail.ini that cannot be used.
    std::uint16_t Port() const;
    const SmtpTimeouts& TimeLimits() const;
    MailTransport Transport() const;
};

// Mail.ini's numbers of the login type and the security, and back; a number
// that names none gives nothing.
std::optional<LoginType> LoginTypeFromNumber(int number);
int NumberOf(LoginType type);
std::optional<TlsMode> TlsModeFromNumber(int number);
int NumberOf(TlsMode mode);

// The [OAuth2] section of the file as read; nothing when it names no
// provider. An unknown provider or flow raises its error. Without a Scope
// of its own, Microsoft's and Google's sign-in ask for the scope of the
// transport the [Smtp] section names: Mail.Send for Graph (.default for an
// application), gmail.send for the Gmail API.
std::optional<oauth::OAuthSettings> ReadOAuthSection(const platform::IniContent& ini);

// The reversible scrambling of the SMTP password stored in Mail.ini: every
// byte combined with one fixed key by exclusive-or, so the same call
// scrambles and unscrambles, and the empty text stays empty. The key is a
// build setting (SENDOLIN_SCRAMBLE_KEY); its top bit is set, so printable
// ASCII never scrambles into a control character.
std::string ScramblePassword(std::string_view text);

// The password as Mail.ini holds it: scrambled (in code page 1252 when that
// holds it, else in UTF-8), each byte written as the code page 1252
// character it stands for, so that the file stays UTF-8.
std::string StoredPassword(std::string_view password);

// The password from its stored form. A file from Windows holds the
// scrambled bytes themselves; read as code page 1252 they come back alike.
// A password in code page 1252 comes back in UTF-8.
std::string PasswordFromStored(std::string_view stored);

// True when the scrambled form of the password can be stored in Mail.ini and
// read back unchanged: no control character (a line end would cut the value),
// no blank at either end (reading trims the value).
bool IsStorablePassword(std::string_view password);

} // namespace sendolin
