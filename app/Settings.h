// The process-wide settings shared by start-up, the editor window, the send
// command and the Setup dialog.
#pragma once

#include <string>

namespace sendolin {

struct Settings {
    std::string serverName;
    int serverPort = 25;
    std::string serverUser;
    std::string serverPassword;  // plain; only Mail.ini holds it scrambled
    int authenticationType = 0;  // 0 none, 1 LOGIN, other values keep the client's setting
    int security = 1;            // 0 none, 1 STARTTLS when offered, 2 STARTTLS required, 3 TLS from the start
    std::string caFile;          // trusted certificates; empty: the system's
    int timeout = -1;            // seconds for every wait; 0 none; absent (-1): RFC 5321's limits
    std::string personalEmail;
    std::string sentObjects;
    std::string iniFileName;  // message defaults and saving on close
    std::string logFileName;  // Email.log beside the program
};

extern Settings MailSettings;

} // namespace sendolin
