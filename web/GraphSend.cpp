/*
 * Delivers a finished message through Microsoft Graph in one of two ways, both starting from the
 * mailbox address that GraphMailbox builds. SendWithGraph posts the whole message at once.
 * SendGraphDraft creates a draft, takes its id from the answer, hangs the attachments on the
 * address made from that id and sends the draft last. The session raises an error for an answer
 * outside 2xx, so a failed step ends the sequence before the draft is sent.
 */
#include "web/GraphSend.h"

#include "oauth/Encoding.h"
#include "oauth/HttpsModule.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace sendolin::web {

namespace {

// An attachment under this size goes in one request of its own; a larger
// one through an upload session (3 MB, as Graph's guide on large
// attachments says).
constexpr std::size_t kSmallAttachment = 3 * 1024 * 1024;
// The pieces of an upload session: a multiple of 320 KiB, below 4 MB.
constexpr std::size_t kUploadPiece = 10 * 320 * 1024;

oauth::HttpRequest JsonRequest(const std::string& url, const std::string& body)
{
    oauth::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    request.body = body;
    return request;
}

// Parsing without exceptions turns broken JSON into a discarded value, which is no object either.
// An HTML page and a bare JSON array therefore end in the same Temporary error.
nlohmann::json AnswerJson(const oauth::HttpResponse& response, const std::string& service)
{
    nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
    if (!answer.is_object())
        throw Error(service + " hat unerwartet geantwortet (HTTP " + std::to_string(response.status) + ").",
                    FailureKind::Temporary);
    return answer;
}

std::string StringField(const nlohmann::json& answer, const char* name, const std::string& service)
{
    // The order of the tests matters: operator[] on a const object must not be used with a key
    // that is absent. An empty string counts as missing, because an empty id or upload address
    // would lead to a wrong request.
    if (!answer.contains(name) || !answer[name].is_string() || answer[name].get<std::string>().empty())
        throw Error(service + " hat unerwartet geantwortet: das Feld „" + name + "“ fehlt.", FailureKind::Temporary);
    return answer[name].get<std::string>();
}

void AddSmallAttachment(ServiceSession& session, const std::string& messageUrl, const GraphAttachment& attachment)
{
    // JSON has no binary type, so the bytes travel as base64, four characters for every three
    // bytes.
    nlohmann::json item = {{"@odata.type", "#microsoft.graph.fileAttachment"},
                           {"name", attachment.name},
                           {"contentType", attachment.contentType},
                           {"contentBytes", oauth::Https().base64(attachment.bytes)}};
    if (!attachment.contentId.empty()) {
        item["isInline"] = true;
        item["contentId"] = attachment.contentId;
    }
    session.Send(JsonRequest(messageUrl + "/attachments", item.dump()));
}

void UploadAttachment(ServiceSession& session, const std::string& messageUrl, const GraphAttachment& attachment)
{
    // The size is that of the raw bytes, not of an encoded form; the pieces below name the same
    // total in their Content-Range.
    nlohmann::json item = {{"attachmentType", "file"},
                           {"name", attachment.name},
                           {"size", attachment.bytes.size()},
                           {"contentType", attachment.contentType}};
    if (!attachment.contentId.empty()) {
        item["isInline"] = true;
        item["contentId"] = attachment.contentId;
    }
    const nlohmann::json body = {{"AttachmentItem", item}};
    // Only this first request goes out with the token. Its answer must name the address that takes
    // the pieces.
    const std::string uploadUrl =
        StringField(AnswerJson(session.Send(JsonRequest(messageUrl + "/attachments/createUploadSession", body.dump())),
                               session.ServiceName()),
                    "uploadUrl", session.ServiceName());
    // The upload address carries its own permission; a token sent along
    // would be refused.
    const std::size_t total = attachment.bytes.size();
    // The pieces go in order, each after the one before was accepted. Content-Range names the last
    // byte itself, hence the - 1: 5,000,000 bytes go as 0-3276799/5000000 and
    // 3276800-4999999/5000000. An empty attachment would send no piece, but those take the small
    // path.
    for (std::size_t offset = 0; offset < total;) {
        const std::size_t length = std::min(kUploadPiece, total - offset);
        oauth::HttpRequest piece;
        piece.method = "PUT";
        piece.url = uploadUrl;
        piece.headers = {{"Content-Type", "application/octet-stream"},
                         {"Content-Range", "bytes " + std::to_string(offset) + "-" +
                                               std::to_string(offset + length - 1) + "/" + std::to_string(total)}};
        piece.body = std::string_view(attachment.bytes).substr(offset, length);
        session.SendUnsigned(piece);
        offset += length;
    }
}

} // namespace

std::string GraphMailbox(const std::string& serviceUrl, const std::string& user)
{
    // Encoded so that a character such as # in the user's name stays part of the path.
    return user.empty() ? serviceUrl + "/me" : serviceUrl + "/users/" + oauth::PercentEncode(user);
}

void SendWithGraph(ServiceSession& session, const std::string& mailbox, std::string_view message)
{
    // The size is not checked here; the caller keeps to kGraphSingleRequestLimit. At that limit
    // 3,080,192 bytes become 4,106,924 characters of base64.
    const std::string body = oauth::Https().base64(message);
    oauth::HttpRequest request;
    request.method = "POST";
    request.url = mailbox + "/sendMail";
    request.headers = {{"Content-Type", "text/plain"}};
    request.body = body;
    session.Send(request);
}

void SendGraphDraft(ServiceSession& session, const std::string& mailbox, const GraphDraft& draft)
{
    const std::string mime = oauth::Https().base64(draft.message);
    oauth::HttpRequest create;
    create.method = "POST";
    create.url = mailbox + "/messages";
    create.headers = {{"Content-Type", "text/plain"}, {"Accept", "application/json"}};
    create.body = mime;
    const std::string id =
        StringField(AnswerJson(session.Send(create), session.ServiceName()), "id", session.ServiceName());
    // The id comes from the service and may hold characters that have a meaning of their own in an
    // address.
    const std::string messageUrl = mailbox + "/messages/" + oauth::PercentEncode(id);
    // Attachments are added one after the other in the order given. One of exactly 3,145,728 bytes
    // already takes the upload session.
    for (const GraphAttachment& attachment : draft.attachments) {
        if (attachment.bytes.size() < kSmallAttachment)
            AddSmallAttachment(session, messageUrl, attachment);
        else
            UploadAttachment(session, messageUrl, attachment);
    }
    // This has to come last, since the draft goes out with what it holds at this moment. The
    // request needs no body: the address alone names the draft.
    oauth::HttpRequest send;
    send.method = "POST";
    send.url = messageUrl + "/send";
    session.Send(send);
}

} // namespace sendolin::web
