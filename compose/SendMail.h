// Sending a draft: it becomes the message, the SMTP client delivers it in
// one session, and the attempt and its outcome are logged in Email.log.
#pragma once

#include "compose/SendProgress.h"
#include "smtp/SmtpClient.h"

#include <functional>
#include <string>

namespace sendolin {

class Message;
struct MessageDraft;
struct Settings;

// How a send ended; without a display it becomes the exit status.
enum class SendOutcome { None, Delivered, Failed, Cancelled, NoRecipients, Declined };

// Receives a text of a send; may be empty.
using StatusReport = std::function<void(const std::string&)>;

// What a send reports while it runs, on the thread that sends; every member
// may be empty.
struct SendEvents {
    StatusReport onStatus;   // the two status texts
    ProgressReport progress; // the phase and the bytes of the message
    StatusReport onWarning;  // a delivered message whose copy could not be stored
};

// Whether the draft names a recipient: in To, CC or BCC.
bool HasRecipients(const MessageDraft& draft);

// The recipients a send names in its status texts and its log line: the To
// field as typed, or, when it is empty, the CC field, or else the BCC field.
const std::string& ShownRecipients(const MessageDraft& draft);

// Sends the draft to the addresses of its To, CC and BCC fields. message
// holds the attachments and receives every other part of the draft; smtp
// keeps what the settings leave open from one send to the next;
// accessToken gives the token of an OAuth 2.0 login. Without a recipient
// nothing is logged or sent and the outcome is NoRecipients; otherwise it is
// Delivered, and every failure is raised. Every attempt adds one line to the
// log, with the system's line end: date and time, recipients, subject and
// "versendet", or "fehlgeschlagen: " and the failure's text, separated by
// tabs. A log that cannot be written stops the send before it connects.
// When the settings name a sent-objects folder, a delivered message is kept
// there as an .eml file (SentCopy); a copy that cannot be stored is a
// warning, not a failure.
SendOutcome SendMail(const MessageDraft& draft, const Settings& settings, Message& message, SmtpClient& smtp,
                     const SendEvents& events, const AccessTokenSource& accessToken = {});

} // namespace sendolin
