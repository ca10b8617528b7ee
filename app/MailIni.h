// Sections and keys of Mail.ini. Several keys are written with another
// capitalisation than they are read with; names match without regard to case.
#pragma once

namespace sendolin::ini {

constexpr const char* kSmtp = "Smtp";
constexpr const char* kServerName = "ServerName";
constexpr const char* kServerPort = "ServerPort";
constexpr const char* kServerUser = "ServerUser";
constexpr const char* kServerPassword = "ServerPassword";
constexpr const char* kSMTPAuthenticationType = "SMTPAuthenticationType";
constexpr const char* kSecurity = "Security";
constexpr const char* kCAFile = "CAFile";
constexpr const char* kTimeout = "Timeout";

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

constexpr const char* kDateien = "Dateien";
constexpr const char* kNachricht = "Nachricht";

// Defaults where a key is absent.
constexpr const char* kDefaultServerName = "smtp.example.com";
constexpr const char* kDefaultServerPort = "25";
constexpr const char* kDefaultServerUser = "your_login";
constexpr const char* kDefaultServerPassword = "mein_kennwort";  // taken as a scrambled value
constexpr const char* kDefaultPersonalEmail = "absender@example.com";

} // namespace sendolin::ini
