// The web transports: Microsoft Graph's sendMail and the Gmail API's
// messages.send, which take the finished message with the OAuth 2.0
// access token of the settings' sign-in.
#pragma once

#include "compose/MessageTransport.h"
#include "compose/SendMail.h"

namespace sendolin::web {
class ServiceSession;
}

namespace sendolin {

struct Settings;

class WebTransport : public MessageTransport {
public:
    // The settings choose Graph or Gmail; they and the tokens must outlive
    // the transport.
    WebTransport(const Settings& settings, const SendTokens& tokens);

    // Writes the message, a Bcc field for its blind recipients before it,
    // and hands it to the service in one request; a message too large for
    // one request to Graph goes through a draft. Raises Error of the
    // configuration when the settings hold no OAuth 2.0 sign-in, and what
    // the service's refusal raises (web/ServiceSession.h), with the
    // explanation of ReplyExplanations below it when one fits.
    std::string Deliver(const OutgoingMessage& outgoing, SendProgress& progress, SendRecord& record,
                        const MessageTextSink& onText) override;

private:
    // The message to Graph (in one request or through a draft) or to Gmail.
    void Send(web::ServiceSession& session, const std::string& serviceUrl, const OutgoingMessage& outgoing,
              const std::string& message, const std::string& bccField, bool graph) const;

    const Settings& settings_;
    const SendTokens& tokens_;
};

} // namespace sendolin
