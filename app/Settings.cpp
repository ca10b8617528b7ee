#include "app/Settings.h"

#include "oauth/OAuthError.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/IniFile.h"

namespace sendolin {

void Settings::ReadSmtp()
{
    const platform::IniFile ini(iniFileName);
    serverName = ini.ReadString(ini::kSmtp, ini::kServerName, ini::kDefaultServerName);
    serverUser = ini.ReadString(ini::kSmtp, ini::kServerUser, ini::kDefaultServerUser);
    serverPassword = ScramblePassword(ini.ReadString(ini::kSmtp, ini::kServerPassword, ini::kDefaultServerPassword));
    authenticationType = ini.ReadInteger(ini::kSmtp, ini::kSMTPAuthenticationType, 0);
    security = ini.ReadInteger(ini::kSmtp, ini::kSecurity, 1);
    caFile = ini.ReadString(ini::kSmtp, ini::kCAFile, "");
    timeout = ini.ReadInteger(ini::kSmtp, ini::kTimeout, -1);
    serverPort = platform::StrToInt(ini.ReadString(ini::kSmtp, ini::kServerPort, ini::kDefaultServerPort));
}

std::optional<oauth::OAuthSettings> ReadOAuthSection(const std::string& fileName)
{
    try {
        return oauth::ReadOAuthSettings(platform::IniFile(fileName));
    } catch (const oauth::OAuthError& e) {
        // The sign-in's messages are UTF-8; the program's are ANSI.
        throw Error(platform::AnsiFromUtf8(e.Message()));
    }
}

std::string ScramblePassword(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ SENDOLIN_SCRAMBLE_KEY);
    return result;
}

bool IsStorablePassword(std::string_view password)
{
    const std::string scrambled = ScramblePassword(password);
    for (const char c : scrambled)
        if (static_cast<unsigned char>(c) < 32)
            return false;
    return scrambled.empty() || (scrambled.front() != ' ' && scrambled.back() != ' ');
}

} // namespace sendolin
