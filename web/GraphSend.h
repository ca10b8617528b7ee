// Sending a finished message through Microsoft Graph: sendMail with the
// message in base64 (Content-Type text/plain) when it fits in one request;
// a larger one as a draft made of the message without its attachments, the
// attachments added to it (an upload session each for the large ones), and
// the draft sent.
#pragma once

#include "web/ServiceSession.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin::web {

inline constexpr const char* kGraphService = "https://graph.microsoft.com/v1.0";
// Graph takes about 4 MB per request; the base64 form of a message up to
// this size stays below it.
inline constexpr std::size_t kGraphSingleRequestLimit = 3 * 1024 * 1024 - 64 * 1024;

// An attachment added to a draft on its own.
struct GraphAttachment {
    std::string name;
    std::string contentType;
    std::string contentId; // without brackets; empty unless inline
    std::string bytes;
};

// A message for the draft path: the message without the attachments, and
// the attachments.
struct GraphDraft {
    std::string message;
    std::vector<GraphAttachment> attachments;
};

// The address of the mailbox that sends: serviceUrl (kGraphService, or
// another for the tests) and "/me" for the signed-in user, or
// "/users/<user>" for an application that signs in as itself.
std::string GraphMailbox(const std::string& serviceUrl, const std::string& user);

// Sends the message (its Bcc field names the blind recipients) from the
// mailbox in one request. The service's refusals raise what
// ServiceSession::Send raises.
void SendWithGraph(ServiceSession& session, const std::string& mailbox, std::string_view message);

// Sends the draft's message with its attachments from the mailbox through
// a draft; a refusal of any step raises what ServiceSession::Send raises.
void SendGraphDraft(ServiceSession& session, const std::string& mailbox, const GraphDraft& draft);

} // namespace sendolin::web
