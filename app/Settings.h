// The settings of one run: the SMTP server and login from the Mail.ini
// beside the program, the sender address, and where the message defaults and
// the send log lie. Start-up fills them, the Setup dialog changes them and
// every send reads them; whoever starts the Composer or the window owns them.
#pragma once

#include "oauth/OAuthSettings.h"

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

constexpr const char* kDateien = "Dateien";
constexpr const char* kNachricht = "Nachricht";

// Defaults where a key is absent. Server, login and password have none: an
// example there would be sent as if the user had typed it. The Setup dialog
// shows the examples as hints in the empty fields.
constexpr const char* kDefaultServerPort = "25";
constexpr const char* kDefaultPersonalEmail = "absender@example.com";
constexpr const char* kExampleServerName = "smtp.example.com";
constexpr const char* kExampleServerUser = "your_login";

} // namespace ini

// The values of SMTPAuthenticationType.
enum class LoginType { None = 0, Password = 1, OAuth = 2 };

struct Settings {
    std::string serverName;
    int serverPort = 25;
    std::string serverUser;
    std::string serverPassword;  // plain; only Mail.ini holds it scrambled
    int authenticationType = 0;  // a LoginType; other values keep the client's setting
    int security = 1;            // 0 none, 1 STARTTLS when offered, 2 STARTTLS required, 3 TLS from the start
    std::string caFile;          // trusted certificates; empty: the system's
    int timeout = -1;            // seconds for every wait; 0 none; absent (-1): RFC 5321's limits
    std::string personalEmail;
    std::string sentObjects;
    // The [OAuth2] section; nothing when it names no provider. The client
    // secret is the file's; LoginSecrets knows where else it may be.
    std::optional<oauth::OAuthSettings> oauth;
    std::string iniFileName;  // message defaults and saving on close
    std::string logFileName;  // Email.log

    // Reads the [Smtp] section from the settings file as read (the one
    // named iniFileName); an absent key gives its default. A port that is
    // not a number raises its error after every other value has been read.
    void ReadSmtp(const platform::IniContent& ini);
};

// The [OAuth2] section of the file as read; nothing when it names no
// provider. An unknown provider or flow raises its error.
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
