#include "compose/SendMail.h"

#include "compose/MessageDraft.h"
#include "compose/SentCopy.h"
#include "compose/Settings.h"
#include "mail/Mailbox.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "platform/Files.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "platform/RegionalFormats.h"
#include "smtp/SmtpClient.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace sendolin {

namespace {

// The lines of a text between its line breaks: CR LF, LF and CR alike. The
// on-screen wrapping of the body never makes a line break of its own.
std::vector<std::string> SplitLines(std::string_view text)
{
    // Counted first: a vector that grows by doubling holds its old storage
    // and twice as much new at once, which for a body of millions of lines
    // is hundreds of megabytes.
    size_t count = 0;
    ForEachLinePiece(text, [&count](std::string_view) { ++count; });
    std::vector<std::string> lines;
    lines.reserve(count);
    ForEachLinePiece(text, [&lines](std::string_view piece) { lines.emplace_back(piece); });
    // A line break at the end starts no line of its own.
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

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

// The sender is the address of the settings, which the From field updates
// once the focus leaves it.
void FillMessage(const MessageDraft& draft, const Settings& settings, Message& message)
{
    message.Body() = SplitLines(draft.body);
    message.SetFlowedBody(draft.flowedBody);
    message.Html() = draft.html.empty() ? std::vector<std::string>() : SplitLines(draft.html);
    message.InlineParts().Clear();
    for (const html::InlineImage& image : draft.inlineImages) {
        Attachment& part = message.InlineParts().AddAttachment(image.fileName);
        part.SetContentType(platform::MediaTypes::System().TypeOf(platform::FileNameOfPath(image.fileName)));
        part.SetContentDisposition("inline");
        part.ExtraHeaders().Add("Content-ID: <" + image.contentId + ">");
    }
    // The name as typed: parsed out of "Name <address>", a name holding "<"
    // or "," would lose part of itself to the address.
    if (draft.displayName.empty()) {
        message.From().SetText(settings.personalEmail);
    } else {
        message.From().SetName(draft.displayName);
        message.From().SetAddress(std::string(Trim(settings.personalEmail)));
    }
    message.To().SetAddressesText(draft.to);
    message.SetSubject(draft.subject);
    message.SetPriority(draft.priority);
    message.Cc().SetAddressesText(draft.cc);
    message.Bcc().SetAddressesText(draft.bcc);
    message.ReplyTo().SetAddressesText(draft.replyTo);
    message.ReceiptRecipient() = draft.readReceipt ? message.From() : MailAddress();
    // Before a connection is made: what is no address goes nowhere.
    CheckMessageAddresses(message);
}

void ConfigureClient(const Settings& settings, const AccessTokenSource& accessToken, SmtpClient& smtp)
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

void ShowStatus(const StatusReport& report, const std::string& text)
{
    if (report)
        report(text);
}

// A field of a line of Email.log: a tab, CR or LF inside it becomes a
// blank, so that every line is one record of four tab-separated fields.
std::string LogField(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// The last field of a line of Email.log: the outcome of the attempt.
constexpr const char* kLogDelivered = "versendet";
constexpr const char* kLogFailed = "fehlgeschlagen: ";

// Hands what the client's connection reports to the progress of the send,
// and the message text to the sent copy, while it lives; the client keeps
// no handler beyond it.
class ClientWatch {
public:
    ClientWatch(SmtpClient& smtp, SendProgress& progress, SentCopy* copy)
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
        if (copy != nullptr)
            smtp_.OnMessageText = [copy](std::string_view text) { copy->Append(text); };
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

// The sent-objects folder as a path: a relative one lies beside the
// settings file.
std::string SentObjectsFolder(const Settings& settings)
{
    const std::filesystem::path folder = platform::SystemPath(settings.sentObjects);
    if (folder.is_absolute())
        return settings.sentObjects;
    return platform::Utf8Path(platform::SystemPath(settings.iniFileName).parent_path() / folder);
}

// The session of one send: the message and the client filled in, connect,
// deliver, close; the sent copy kept once the server has the message.
void Deliver(const MessageDraft& draft, const Settings& settings, Message& message, SmtpClient& smtp,
             const SendEvents& events, const AccessTokenSource& accessToken)
{
    FillMessage(draft, settings, message);
    ConfigureClient(settings, accessToken, smtp);

    SendProgress progress(events.progress, ExpectedMessageSize(message));
    std::optional<SentCopy> copy;
    if (!Trim(settings.sentObjects).empty())
        copy.emplace(SentObjectsFolder(settings), platform::NowLocal(), draft.subject);
    {
        const ClientWatch watch(smtp, progress, copy ? &*copy : nullptr);
        progress.Connecting();
        smtp.ConnectToHost();
        try {
            smtp.DeliverMessage(message);
        } catch (...) {
            CloseQuietly(smtp);
            throw;
        }
        progress.Delivered();
        CloseQuietly(smtp);
    }
    if (copy) {
        const std::string warning = copy->Keep();
        if (!warning.empty())
            ShowStatus(events.onWarning, warning);
    }
}

} // namespace

bool HasRecipients(const MessageDraft& draft)
{
    return !Trim(draft.to).empty() || !Trim(draft.cc).empty() || !Trim(draft.bcc).empty();
}

const std::string& ShownRecipients(const MessageDraft& draft)
{
    if (!Trim(draft.to).empty() || !HasRecipients(draft))
        return draft.to;
    return Trim(draft.cc).empty() ? draft.bcc : draft.cc;
}

SendOutcome SendMail(const MessageDraft& draft, const Settings& settings, Message& message, SmtpClient& smtp,
                     const SendEvents& events, const AccessTokenSource& accessToken)
{
    if (!HasRecipients(draft))
        return SendOutcome::NoRecipients;
    const std::string& recipients = ShownRecipients(draft);
    const StatusReport& report = events.onStatus;
    ShowStatus(report, platform::LongTime(platform::NowLocal()) + ": Mail wird an " + recipients + " versendet");

    // The line of the attempt is written once its outcome is known; a log
    // that cannot take it stops the send before anything goes out.
    const std::string logLine = platform::ShortDateLongTime(platform::NowLocal()) + "\t" + LogField(recipients) + "\t" +
                                LogField(draft.subject) + "\t";
    platform::AppendToFile(settings.logFileName, "");
    try {
        Deliver(draft, settings, message, smtp, events, accessToken);
    } catch (const std::exception& failure) {
        platform::AppendToFile(settings.logFileName,
                               logLine + kLogFailed + LogField(failure.what()) + std::string(platform::kLineEnd));
        throw;
    }
    platform::AppendToFile(settings.logFileName, logLine + kLogDelivered + std::string(platform::kLineEnd));

    ShowStatus(report, platform::LongTime(platform::NowLocal()) + ": Mail ist an " + recipients + " versendet worden.");
    return SendOutcome::Delivered;
}

} // namespace sendolin
