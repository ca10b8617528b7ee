// The process-wide settings shared by start-up, the editor window, the send
// command and the Setup dialog.
#pragma once

#include <string>

namespace sendolin {

struct TMailSettings {
    std::string ServerName;
    int ServerPort = 25;
    std::string ServerUser;
    std::string ServerPassword;  // plain; only Mail.ini holds it scrambled
    int SMTPAuthenticationType = 0;  // 0 none, 1 LOGIN, other values keep the client's setting
    std::string PersonalEmail;
    std::string SentObjects;
    std::string IniFileName;  // message defaults and saving on close
    std::string LogFileName;  // Email.log beside the program
};

extern TMailSettings MailSettings;

} // namespace sendolin
