#include "app/Settings.h"

#include "oauth/OAuthError.h"
#include "platform/Charsets.h"
#include "platform/Convert.h"
#include "platform/IniFile.h"

namespace sendolin {

void Settings::ReadSmtp(const platform::IniContent& ini)
{
    serverName = ini.ReadString(ini::kSmtp, ini::kServerName, "");
    serverUser = ini.ReadString(ini::kSmtp, ini::kServerUser, "");
    serverPassword = PasswordFromStored(ini.ReadString(ini::kSmtp, ini::kServerPassword, ""));
    authenticationType = ini.ReadInteger(ini::kSmtp, ini::kSMTPAuthenticationType, 0);
    security = ini.ReadInteger(ini::kSmtp, ini::kSecurity, 1);
    caFile = ini.ReadString(ini::kSmtp, ini::kCAFile, "");
    timeout = ini.ReadInteger(ini::kSmtp, ini::kTimeout, -1);
    serverPort = platform::StrToInt(ini.ReadString(ini::kSmtp, ini::kServerPort, ini::kDefaultServerPort));
}

std::optional<oauth::OAuthSettings> ReadOAuthSection(const platform::IniContent& ini)
{
    try {
        return oauth::ReadOAuthSettings(ini);
    } catch (const oauth::OAuthError& e) {
        // The sign-in's messages are UTF-8; the program's are ANSI.
        throw Error(e.Message());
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
