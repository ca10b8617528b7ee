// The process-wide settings shared by start-up, the editor window, the send
// command and the Setup dialog.
#pragma once

#include <string>

namespace sendolin {

struct Settings {
    std::string ServerName;
    int ServerPort = 25;
    std::string ServerUser;
    std::string ServerPassword;  // plain; only Mail.ini holds it scrambled
    int SMTPAuthenticationType = 0;  // 0 none, 1 LOGIN, other values keep the client's setting
    int Security = 1;                // 0 none, 1 STARTTLS when offered, 2 STARTTLS required, 3 TLS from the start
    std::string CAFile;              // trusted certificates; empty: the system's
    int Timeout = -1;                // seconds for every wait; 0 none; absent (-1): RFC 5321's limits
    std::string PersonalEmail;
    std::string SentObjects;
    std::string IniFileName;  // message defaults and saving on close
    std::string LogFileName;  // Email.log beside the program
};

extern Settings MailSettings;

} // namespace sendolin
