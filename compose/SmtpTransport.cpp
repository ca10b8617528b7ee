#include "compose/SmtpTransport.h"

#include "compose/Settings.h"
#include "mail/Message.h"
#include "net/WorkProgress.h"

namespace sendolin {

namespace {

// Closes the session in every case. A failure of the closing itself is
// dropped: after a refusal the refusal is what the user must read, and after
// a delivery the server has already accepted the message.
void CloseQuietly(SmtpClient& smtp)
{
    try {
        smtp.CloseConnection();
    } catch (const std::exception&) {
    }
}

// The identifier of the notifications: the Message-ID without its brackets.
std::string EnvelopeId(const std::string& messageId)
{
    if (messageId.size() >= 2 && messageId.front() == '<' && messageId.back() == '>')
        return messageId.substr(1, messageId.size() - 2);
    return messageId;
}

constexpr const char* kNoNotification = "keine Zustellbenachrichtigung angefordert: der Server bietet DSN nicht an";

// Hands what the client's connection reports to the progress of the send,
// and the message text to the sent copy and the count of its bytes, while
// it lives; the client keeps no handler beyond it.
class ClientWatch {
public:
    ClientWatch(SmtpClient& smtp, SendProgress& progress, const MessageTextSink& onText)
        : smtp_(smtp),
          reports_(smtp.Connection().Progress())
    {
        reports_.OnStatus = [&progress](ConnectionStatus status, const std::string&) {
            if (status == ConnectionStatus::Resolving || status == ConnectionStatus::Connecting)
                progress.Connecting();
            else if (status == ConnectionStatus::Connected)
                progress.Connected();
        };
        reports_.OnWorkBegin = [&progress](WorkMode mode, int64_t) {
            if (mode == WorkMode::Write)
                progress.MessageStarted();
        };
        reports_.OnWork = [&progress](WorkMode mode, int64_t count) {
            if (mode == WorkMode::Write)
                progress.MessageWritten(count);
        };
        smtp_.OnEndOfData = [&progress] { progress.EndOfDataSent(); };
        smtp_.OnMessageText = onText;
    }
    ~ClientWatch()
    {
        reports_.OnStatus = nullptr;
        reports_.OnWorkBegin = nullptr;
        reports_.OnWork = nullptr;
        smtp_.OnEndOfData = nullptr;
        smtp_.OnMessageText = nullptr;
    }
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;

private:
    SmtpClient& smtp_;
    WorkProgress& reports_;
};

// What the session learned, into the record.
void NoteSession(const SmtpClient& smtp, SendRecord& record)
{
    const DeliveryReport& report = smtp.Report();
    for (size_t i = 0; i < report.recipients.size() && i < record.recipients.size(); ++i) {
        record.recipients[i].replyCode = report.recipients[i].second.code;
        record.recipients[i].replyText = report.recipients[i].second.LastLine();
    }
    record.loginMechanism = report.loginMechanism;
    record.dsn = !report.dsnRequested ? "none" : report.dsnOffered ? "requested" : "not-offered";
    if (report.verdict) {
        record.replyCode = report.verdict->code;
        record.replyText = report.verdict->LastLine();
    }
}

} // namespace

void ConfigureSmtpClient(const Settings& settings, const AccessTokenSource& accessToken, SmtpClient& smtp)
{
    smtp.SetLoginType(settings.loginType);
    smtp.SetAccessTokenSource(accessToken);
    smtp.SetUserId(settings.serverUser);
    smtp.SetPassword(settings.serverPassword);
    smtp.SetHost(settings.serverName);
    smtp.SetPort(settings.Port());
    smtp.SetSecurity(settings.security);
    smtp.SetCAFile(settings.caFile);
    smtp.SetTimeLimits(settings.TimeLimits());
}

SmtpTransport::SmtpTransport(const Settings& settings, SmtpClient& smtp, const AccessTokenSource& accessToken,
                             std::optional<DsnRequest> dsn)
    : settings_(settings),
      smtp_(smtp),
      accessToken_(accessToken),
      dsn_(std::move(dsn))
{}

std::string SmtpTransport::Deliver(const OutgoingMessage& outgoing, SendProgress& progress, SendRecord& record,
                                   const MessageTextSink& onText)
{
    ConfigureSmtpClient(settings_, accessToken_, smtp_);
    std::optional<DsnRequest> dsn = dsn_;
    if (dsn)
        dsn->envelopeId = EnvelopeId(outgoing.messageId);
    smtp_.SetDsnRequest(dsn);
    {
        const ClientWatch watch(smtp_, progress, onText);
        progress.Connecting();
        smtp_.ConnectToHost();
        record.tlsVersion = smtp_.Connection().TlsVersion();
        try {
            if (outgoing.message != nullptr)
                smtp_.DeliverMessage(*outgoing.message);
            else
                smtp_.DeliverMessageText(outgoing.sender, outgoing.recipients, *outgoing.text);
        } catch (...) {
            NoteSession(smtp_, record);
            CloseQuietly(smtp_);
            throw;
        }
        NoteSession(smtp_, record);
        progress.Delivered();
        CloseQuietly(smtp_);
    }
    if (smtp_.Report().dsnRequested && !smtp_.Report().dsnOffered)
        return kNoNotification;
    return {};
}

} // namespace sendolin
