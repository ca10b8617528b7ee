// Sending a draft: it becomes the message, the attempt is logged in
// Email.log, and the SMTP client delivers it in one session.
#pragma once

#include "smtp/SmtpClient.h"

#include <functional>
#include <string>

namespace sendolin {

class Message;
struct MessageDraft;
struct Settings;

// How a send ended; without a display it becomes the exit status.
enum class SendOutcome { None, Delivered, Failed, NoRecipients, Declined };

// Receives the two status texts of a send; may be empty.
using StatusReport = std::function<void(const std::string&)>;

// Sends the draft to the addresses of its To field. message holds the
// attachments and receives every other part of the draft; smtp keeps what
// the settings leave open from one send to the next; accessToken gives the
// token of an OAuth 2.0 login. Without a recipient nothing is logged or sent
// and the outcome is NoRecipients; otherwise it is Delivered, and every
// failure is raised.
SendOutcome SendMail(const MessageDraft& draft, const Settings& settings, Message& message, SmtpClient& smtp,
                     const StatusReport& report, const AccessTokenSource& accessToken = {});

} // namespace sendolin
