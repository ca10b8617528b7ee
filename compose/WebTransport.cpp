#include "compose/WebTransport.h"

#include "compose/ReplyExplanations.h"
#include "compose/Settings.h"
#include "mail/Message.h"
#include "mime/MessageWriter.h"
#include "net/WorkProgress.h"
#include "oauth/HttpClient.h"
#include "platform/Files.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "web/GmailSend.h"
#include "web/GraphSend.h"

#include <utility>

namespace sendolin {

namespace {

// An upload of 35 MB on a slow line takes minutes; the limit only ends a
// service that stopped answering.
constexpr std::chrono::minutes kServiceTimeLimit{30};

std::string MessageText(Message& message)
{
    std::string text;
    WorkProgress unseen;
    MessageWriter writer([&text](std::string_view bytes) { text.append(bytes); }, unseen);
    writer.WriteMessage(message);
    return text;
}

// "Bcc: a,\r\n b\r\n": the field both services read the blind recipients
// from, each address on a line of its own so that no line grows too long.
std::string BlindCopyField(const std::vector<std::string>& addresses)
{
    if (addresses.empty())
        return {};
    std::string field = "Bcc: ";
    for (size_t i = 0; i < addresses.size(); ++i)
        field += addresses[i] + (i + 1 < addresses.size() ? ",\r\n " : "\r\n");
    return field;
}

// The message for Graph's draft path: written without its attachments,
// which follow one by one.
web::GraphDraft DraftOf(Message& message, const std::string& bccField)
{
    web::GraphDraft draft;
    MessageParts attachments;
    MessageParts inlineParts;
    std::swap(attachments, message.Parts());
    std::swap(inlineParts, message.InlineParts());
    try {
        draft.message = bccField + MessageText(message);
    } catch (...) {
        std::swap(attachments, message.Parts());
        std::swap(inlineParts, message.InlineParts());
        throw;
    }
    std::swap(attachments, message.Parts());
    std::swap(inlineParts, message.InlineParts());
    for (const MessageParts* parts : {&message.Parts(), &message.InlineParts()}) {
        for (int i = 0; i < parts->Count(); ++i) {
            const auto* attachment = dynamic_cast<const Attachment*>(&(*parts)[i]);
            if (attachment == nullptr)
                continue;
            web::GraphAttachment item;
            item.name = std::string(platform::FileNameOfPath(attachment->FileName()));
            item.contentType = attachment->ContentType();
            if (item.contentType.empty())
                item.contentType = platform::MediaTypes::System().TypeOf(item.name);
            const std::string id = attachment->ExtraHeaders().ReadValue("Content-ID");
            if (id.size() >= 2 && id.front() == '<' && id.back() == '>')
                item.contentId = id.substr(1, id.size() - 2);
            item.bytes = platform::ReadWholeFile(attachment->FileName());
            draft.attachments.push_back(std::move(item));
        }
    }
    return draft;
}

} // namespace

void WebTransport::Send(web::ServiceSession& session, const std::string& serviceUrl, const OutgoingMessage& outgoing,
                        const std::string& message, const std::string& bccField, bool graph) const
{
    if (!graph) {
        web::SendWithGmail(session, serviceUrl, message);
        return;
    }
    // An application sends as the mailbox of the sender; a user as itself.
    const bool application = settings_.oauth->flow == oauth::SignInFlow::ClientCredentials;
    const std::string mailbox = web::GraphMailbox(serviceUrl, application ? outgoing.sender : "");
    if (message.size() <= web::kGraphSingleRequestLimit)
        web::SendWithGraph(session, mailbox, message);
    else if (outgoing.message != nullptr)
        web::SendGraphDraft(session, mailbox, DraftOf(*outgoing.message, bccField));
    else
        throw Error("Die Nachricht ist zu groß für einen Versand über Microsoft Graph in einer Anfrage; eine "
                    "fertige Nachricht (/SENDEML:) kann dort höchstens 3 MB groß sein.",
                    FailureKind::MessageRefused);
}

WebTransport::WebTransport(const Settings& settings, const SendTokens& tokens) : settings_(settings), tokens_(tokens) {}

std::string WebTransport::Deliver(const OutgoingMessage& outgoing, SendProgress& progress, SendRecord& record,
                                  const MessageTextSink& onText)
{
    const bool graph = settings_.Transport() == MailTransport::Graph;
    const std::string serviceName = graph ? "Microsoft Graph" : "Die Gmail-API";
    if (!settings_.oauth || !tokens_.token)
        throw Error(serviceName +
                        " braucht die Anmeldung mit OAuth 2.0: bitte in den Einstellungen den Anbieter wählen "
                        "(Abschnitt [OAuth2]).",
                    FailureKind::Configuration);
    const std::string serviceUrl = !settings_.serviceUrl.empty() ? settings_.serviceUrl
                                   : graph                       ? web::kGraphService
                                                                 : web::kGmailService;

    oauth::HttpOptions options;
    options.caFile = settings_.caFile;
    options.timeLimit = kServiceTimeLimit;
    const oauth::HttpClient http(options);
    record.server = oauth::HttpClient::HostOf(serviceUrl);
    record.port = 443;
    web::ServiceSession session(serviceName, http, {tokens_.token, tokens_.refused});

    progress.Connecting();
    const std::string bccField = BlindCopyField(outgoing.blindRecipients);
    const std::string text = outgoing.message != nullptr ? MessageText(*outgoing.message) : *outgoing.text;
    const std::string message = bccField + text;
    progress.MessageStarted();
    try {
        Send(session, serviceUrl, outgoing, message, bccField, graph);
    } catch (const web::ServiceBusyError&) {
        throw;
    } catch (const Error& refusal) {
        // A refusal the table knows from the providers' SMTP servers names
        // the setting to change here too.
        const std::string_view explanation = ExplainReply(0, refusal.Message(), "");
        if (explanation.empty())
            throw;
        throw Error(refusal.Message() + "\n" + std::string(explanation), refusal.Kind());
    }
    progress.MessageWritten(static_cast<int64_t>(text.size()));
    progress.EndOfDataSent();
    onText(text);
    progress.Delivered();
    return {};
}

} // namespace sendolin
