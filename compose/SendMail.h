// Sending a draft: it becomes the message, the transport of the settings
// (an SMTP session, Microsoft Graph or the Gmail API) delivers it, and the
// attempt and its outcome are logged in Email.log.
#pragma once

#include "compose/SendProgress.h"
#include "compose/SendRecord.h"
#include "smtp/DsnRequest.h"
#include "smtp/SmtpClient.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    StatusReport onWarning;  // a delivered message whose copy could not be stored, no notification asked for
    std::function<void(const SendRecord&)> onRecord; // the record of each attempt (also written to JsonLog)
};

// What a send does beyond the draft; the command line sets it.
struct SendOptions {
    // Further header fields, "Name: Wert", checked by the command line.
    std::vector<std::string> extraFields;
    // Delivery status notifications to ask for (RFC 3461).
    std::optional<DsnRequest> dsn;
    // A finished message to send as it stands instead of the draft; its
    // envelope sender is envelopeSender when given, its recipients those of
    // the draft when it names any, else the message's own.
    std::string finishedMessage;
    std::optional<std::string> envelopeSender;
    // The number of this attempt, for the record.
    int attempt = 1;
};

// The OAuth 2.0 access token of a send: token gives one; refused, when set,
// says that a web service did not take that one, so that the next is new.
struct SendTokens {
    SendTokens(AccessTokenSource source = {}, std::function<void(const std::string&)> refusal = {})
        : token(std::move(source)),
          refused(std::move(refusal))
    {}
    AccessTokenSource token;
    std::function<void(const std::string&)> refused;
};

// Whether the draft names a recipient: in To, CC or BCC.
bool HasRecipients(const MessageDraft& draft);

// The recipients a send names in its status texts and its log line: the To
// field as typed, or, when it is empty, the CC field, or else the BCC field.
const std::string& ShownRecipients(const MessageDraft& draft);

// Sends the draft to the addresses of its To, CC and BCC fields. message
// holds the attachments and receives every other part of the draft; smtp
// keeps what the settings leave open from one send to the next (it sends
// when the settings choose SMTP); accessToken gives the token of an OAuth
// 2.0 login, which the web services always need. Without a recipient
// nothing is logged or sent and the outcome is NoRecipients; otherwise it is
// Delivered, and every failure is raised. Every attempt adds one line to the
// log, with the system's line end: date and time, recipients, subject and
// "versendet", or "fehlgeschlagen: " and the failure's text, separated by
// tabs. A log that cannot be written stops the send before it connects.
// When the settings name a sent-objects folder, a delivered message is kept
// there as an .eml file (SentCopy); a copy that cannot be stored is a
// warning, not a failure.
// A record of each attempt goes to events.onRecord and, when the settings
// name a record file, is appended to it.
SendOutcome SendMail(const MessageDraft& draft, const Settings& settings, Message& message, SmtpClient& smtp,
                     const SendEvents& events, const SendTokens& accessToken = {}, const SendOptions& options = {});

// Writes the message the draft makes, as a send would hand it to a server
// that takes only 7-bit text, to the file at path, and sends nothing; its
// record (outcome "written") goes to events.onRecord. Raises what filling
// the message raises, and FileCreateError when the file cannot be written.
void WriteMessageFile(const MessageDraft& draft, const Settings& settings, Message& message, const SendOptions& options,
                      const std::string& path, const SendEvents& events);

} // namespace sendolin
