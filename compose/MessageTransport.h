// The way a message leaves: the send (SendMail) hands each attempt's
// message to a transport, an SMTP session or a web service of a provider,
// and keeps the log, the record and the sent copy alike for all of them.
#pragma once

#include "compose/SendProgress.h"
#include "compose/SendRecord.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

class Message;

// What one attempt hands to its transport: the message to write, or a
// finished message's text, and its envelope.
struct OutgoingMessage {
    std::string sender;
    std::vector<std::string> recipients; // every envelope recipient, in order
    // The recipients that the message's To and Cc fields do not name: a
    // service that reads the recipients from the message finds them in a
    // Bcc field.
    std::vector<std::string> blindRecipients;
    std::string messageId;
    Message* message = nullptr;        // the message, written as it leaves, or
    const std::string* text = nullptr; // the finished text, without a Bcc field
};

// Receives the message's text as it leaves: for the sent copy and the count
// of its bytes.
using MessageTextSink = std::function<void(std::string_view)>;

class MessageTransport {
public:
    virtual ~MessageTransport() = default;

    // Delivers the message, tells the progress how far it is, notes in the
    // record what it learns (server, replies, TLS) and hands the message's
    // text to onText. Returns a remark for the log ("" for none); raises
    // Error when the message was not accepted.
    virtual std::string Deliver(const OutgoingMessage& outgoing, SendProgress& progress, SendRecord& record,
                                const MessageTextSink& onText) = 0;
};

} // namespace sendolin
