#include "compose/SendMail.h"

#include "compose/BodyFile.h"
#include "compose/ExitCode.h"
#include "compose/FinishedMessage.h"
#include "compose/MessageDraft.h"
#include "compose/SentCopy.h"
#include "compose/Settings.h"
#include "compose/SmtpTransport.h"
#include "compose/WebTransport.h"
#include "mail/HeaderEncoding.h"
#include "mail/Mailbox.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "mime/MessageId.h"
#include "mime/MessageWriter.h"
#include "net/WorkProgress.h"
#include "platform/Files.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "platform/PlatformErrors.h"
#include "platform/RegionalFormats.h"
#include "platform/ShownText.h"
#include "smtp/SmtpClient.h"
#include "smtp/SmtpReplyError.h"

#include <algorithm>
#include <filesystem>
#include <memory>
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

// The sender is the address of the settings, which the From field updates
// once the focus leaves it.
void FillMessage(const MessageDraft& draft, const Settings& settings, const SendOptions& options, Message& message)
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
    // Extra fields are coded like every other header text (RFC 2047).
    message.ExtraHeaders().Clear();
    for (const std::string& field : options.extraFields) {
        const size_t colon = field.find(':');
        const std::string name = field.substr(0, colon);
        HeaderFields one;
        one.WriteValue(name, EncodeHeaderText(Trim(std::string_view(field).substr(colon + 1)), {}, name.size() + 2));
        message.ExtraHeaders().AddStrings(one);
    }
    // Before a connection is made: what is no address goes nowhere.
    CheckMessageAddresses(message);
    // Known before the message is written, so that the record and a request
    // for notifications can name it.
    message.SetMessageId(NewMessageId(message.From().Address(), platform::RandomToken));
}

void ShowStatus(const StatusReport& report, const std::string& text)
{
    if (report)
        report(text);
}

// A field of a line of Email.log, so that every line is one record of four
// tab-separated fields: a tab, a line end or any other control character in
// it is written as an escape ("\x09"), as on the screen, and kept whole.
std::string LogField(std::string_view text)
{
    return platform::ShownText(text, std::string::npos);
}

// The failure's text as the last field: the line breaks of the program's
// own messages separate their sentences, and become blanks.
std::string LogFailure(std::string_view text)
{
    std::string joined;
    ForEachLinePiece(text, [&joined](std::string_view piece) {
        if (piece.empty())
            return;
        if (!joined.empty())
            joined += ' ';
        joined += piece;
    });
    return LogField(joined);
}

// The last field of a line of Email.log: the outcome of the attempt.
constexpr const char* kLogDelivered = "versendet";
constexpr const char* kLogFailed = "fehlgeschlagen: ";

// A path from the settings as it is used: a relative one lies beside the
// settings file.
std::string BesideSettings(const Settings& settings, const std::string& path)
{
    const std::filesystem::path given = platform::SystemPath(path);
    if (given.is_absolute())
        return path;
    return platform::Utf8Path(platform::SystemPath(settings.iniFileName).parent_path() / given);
}

// What one attempt sends, in the words of the log and the record.
struct Attempt {
    std::string shownRecipients; // the log's recipients
    std::string subject;
    std::string sender;
    std::vector<std::string> recipients; // every envelope recipient, in order
    std::string messageId;
    int64_t expectedSize = 0;
    // Fills in what the attempt sends, once its log line is under way; may
    // be empty.
    std::function<void(Attempt&)> prepare;
    // What the transport delivers.
    OutgoingMessage outgoing;
};

// Appends the record to the record file, when the settings name one; a
// record that cannot be written is a warning, as the send is over.
void StoreRecord(const Settings& settings, const SendRecord& record, const SendEvents& events)
{
    if (events.onRecord)
        events.onRecord(record);
    if (Trim(settings.recordFile).empty())
        return;
    const std::string file = BesideSettings(settings, settings.recordFile);
    try {
        if (!platform::FileExists(file))
            platform::CreateEmptyFile(file);
        platform::AppendToFile(file, RecordJson(record) + "\n");
    } catch (const std::exception& failure) {
        ShowStatus(events.onWarning,
                   "Der Datensatz des Versands kann nicht in " + file + " geschrieben werden: " + failure.what());
    }
}

SendRecord StartRecord(const Settings& settings, const SendOptions& options, const Attempt& attempt)
{
    SendRecord record;
    record.time = RecordTime();
    record.attempt = options.attempt;
    record.sender = attempt.sender;
    record.subject = attempt.subject;
    record.messageId = attempt.messageId;
    record.server = settings.serverName;
    record.port = settings.serverPort.value_or(0);
    for (const std::string& address : attempt.recipients)
        record.recipients.push_back({address, std::nullopt, {}});
    return record;
}

// The transport the settings choose.
std::unique_ptr<MessageTransport> TransportOf(const Settings& settings, SmtpClient& smtp, const SendTokens& accessToken,
                                              const SendOptions& options)
{
    if (settings.Transport() == MailTransport::Smtp)
        return std::make_unique<SmtpTransport>(settings, smtp, accessToken.token, options.dsn);
    return std::make_unique<WebTransport>(settings, accessToken);
}

// The delivery of one attempt; the sent copy kept once the message is
// accepted. Returns a remark for the log, or "".
std::string Deliver(const Settings& settings, SmtpClient& smtp, const SendEvents& events, const SendTokens& accessToken,
                    const SendOptions& options, Attempt& attempt, SendRecord& record)
{
    attempt.outgoing.sender = attempt.sender;
    attempt.outgoing.recipients = attempt.recipients;
    attempt.outgoing.messageId = attempt.messageId;
    const std::unique_ptr<MessageTransport> transport = TransportOf(settings, smtp, accessToken, options);
    SendProgress progress(events.progress, attempt.expectedSize);
    std::optional<SentCopy> copy;
    if (!Trim(settings.sentObjects).empty())
        copy.emplace(BesideSettings(settings, settings.sentObjects), platform::NowLocal(), attempt.subject);
    const std::string remark =
        transport->Deliver(attempt.outgoing, progress, record, [&copy, &record](std::string_view text) {
            record.size += static_cast<int64_t>(text.size());
            if (copy)
                copy->Append(text);
        });
    if (!remark.empty())
        ShowStatus(events.onWarning, "Hinweis: " + remark + ".");
    if (copy) {
        const std::string copyWarning = copy->Keep();
        if (!copyWarning.empty())
            ShowStatus(events.onWarning, copyWarning);
        record.sentCopy = copy->Path();
    }
    return remark;
}

// One attempt: status, log line and record around the delivery.
SendOutcome RunAttempt(const Settings& settings, SmtpClient& smtp, const SendEvents& events,
                       const SendTokens& accessToken, const SendOptions& options, Attempt& attempt)
{
    const std::string& recipients = attempt.shownRecipients;
    const StatusReport& report = events.onStatus;
    ShowStatus(report, platform::LongTime(platform::NowLocal()) + ": Mail wird an " + recipients + " versendet");

    // The line of the attempt is written once its outcome is known; a log
    // that cannot take it stops the send before anything goes out.
    const std::string logLine = platform::ShortDateLongTime(platform::NowLocal()) + "\t" + LogField(recipients) + "\t" +
                                LogField(attempt.subject) + "\t";
    platform::AppendToFile(settings.logFileName, "");
    SendRecord record;
    std::string warning;
    try {
        if (attempt.prepare)
            attempt.prepare(attempt);
        record = StartRecord(settings, options, attempt);
        warning = Deliver(settings, smtp, events, accessToken, options, attempt, record);
    } catch (const std::exception& failure) {
        if (record.time.empty())
            record = StartRecord(settings, options, attempt);
        platform::AppendToFile(settings.logFileName,
                               logLine + kLogFailed + LogFailure(failure.what()) + std::string(platform::kLineEnd));
        record.outcome = "failed";
        record.failureKind = KindOfFailure(failure);
        record.exitCode = ExitCodeOf(record.failureKind);
        record.error = failure.what();
        if (const auto* refusal = dynamic_cast<const SmtpReplyError*>(&failure)) {
            record.replyCode = refusal->ReplyCode();
            record.replyText = refusal->Message();
        }
        StoreRecord(settings, record, events);
        throw;
    }
    platform::AppendToFile(settings.logFileName, logLine + kLogDelivered + (warning.empty() ? "" : "; " + warning) +
                                                     std::string(platform::kLineEnd));
    record.outcome = "delivered";
    StoreRecord(settings, record, events);

    ShowStatus(report, platform::LongTime(platform::NowLocal()) + ": Mail ist an " + recipients + " versendet worden.");
    return SendOutcome::Delivered;
}

// The addresses of the first list that the second does not hold, compared
// without regard to case.
std::vector<std::string> NotAmong(const std::vector<std::string>& addresses, const std::vector<std::string>& others)
{
    std::vector<std::string> result;
    for (const std::string& address : addresses)
        if (std::none_of(others.begin(), others.end(),
                         [&address](const std::string& other) { return SameText(address, other); }))
            result.push_back(address);
    return result;
}

std::vector<std::string> AddressesOf(const Message& message)
{
    std::vector<std::string> addresses;
    for (const AddressList* list : {&message.To(), &message.Cc(), &message.Bcc()})
        for (const MailAddress& item : *list)
            addresses.push_back(item.Address());
    return addresses;
}

SendOutcome SendFinishedMessage(const MessageDraft& draft, const Settings& settings, SmtpClient& smtp,
                                const SendEvents& events, const SendTokens& accessToken, const SendOptions& options)
{
    const FinishedMessage finished = ReadFinishedMessage(options.finishedMessage, kDefaultMaxTextSize);
    Attempt attempt;
    attempt.sender = options.envelopeSender && !options.envelopeSender->empty()
                         ? std::string(Trim(*options.envelopeSender))
                         : finished.sender;
    if (attempt.sender.empty())
        throw Error("Die Nachricht „" + options.finishedMessage +
                        "“ nennt keinen Absender (From oder Sender); geben Sie ihn mit /E: an.",
                    FailureKind::InputData);
    if (HasRecipients(draft)) {
        Message envelope;
        envelope.To().SetAddressesText(draft.to);
        envelope.Cc().SetAddressesText(draft.cc);
        envelope.Bcc().SetAddressesText(draft.bcc);
        attempt.recipients = AddressesOf(envelope);
        attempt.shownRecipients = ShownRecipients(draft);
    } else {
        attempt.recipients = finished.recipients;
        attempt.shownRecipients = finished.to;
    }
    if (attempt.recipients.empty())
        return SendOutcome::NoRecipients;
    attempt.subject = finished.subject;
    attempt.messageId = finished.messageId;
    attempt.expectedSize = static_cast<int64_t>(finished.text.size());
    attempt.outgoing.text = &finished.text;
    attempt.outgoing.blindRecipients = NotAmong(attempt.recipients, finished.shownRecipients);
    return RunAttempt(settings, smtp, events, accessToken, options, attempt);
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
                     const SendEvents& events, const SendTokens& accessToken, const SendOptions& options)
{
    if (!options.finishedMessage.empty())
        return SendFinishedMessage(draft, settings, smtp, events, accessToken, options);
    if (!HasRecipients(draft))
        return SendOutcome::NoRecipients;
    Attempt attempt;
    attempt.shownRecipients = ShownRecipients(draft);
    attempt.subject = draft.subject;
    // An entry that is no address fails the attempt, which is logged.
    attempt.prepare = [&](Attempt& filled) {
        FillMessage(draft, settings, options, message);
        filled.sender = message.From().Address();
        filled.recipients = AddressesOf(message);
        filled.messageId = message.MessageId();
        filled.expectedSize = ExpectedMessageSize(message);
        filled.outgoing.blindRecipients.clear();
        for (const MailAddress& item : message.Bcc())
            filled.outgoing.blindRecipients.push_back(item.Address());
    };
    attempt.outgoing.message = &message;
    return RunAttempt(settings, smtp, events, accessToken, options, attempt);
}

void WriteMessageFile(const MessageDraft& draft, const Settings& settings, Message& message, const SendOptions& options,
                      const std::string& path, const SendEvents& events)
{
    FillMessage(draft, settings, options, message);
    std::string text;
    WorkProgress unseen;
    MessageWriter writer([&text](std::string_view bytes) { text.append(bytes); }, unseen);
    writer.WriteMessage(message);
    if (!platform::ReplaceFileContent(path, text, platform::NewFileMode()))
        throw platform::FileCreateError(path);

    Attempt attempt;
    attempt.subject = draft.subject;
    attempt.sender = message.From().Address();
    attempt.recipients = AddressesOf(message);
    attempt.messageId = message.MessageId();
    SendRecord record = StartRecord(settings, options, attempt);
    record.outcome = "written";
    record.size = static_cast<int64_t>(text.size());
    record.messageFile = path;
    record.server.clear();
    record.port = 0;
    if (events.onRecord)
        events.onRecord(record);
}

} // namespace sendolin
