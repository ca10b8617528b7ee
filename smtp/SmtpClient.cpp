#include "smtp/SmtpClient.h"

#include "coders/Base64Encoder.h"
#include "mail/Message.h"
#include "mail/TextPart.h"
#include "mail/TextUtil.h"
#include "net/ConnectionClosedError.h"
#include "net/Deadline.h"
#include "net/NetworkError.h"
#include "net/SocketApi.h"
#include "platform/Convert.h"
#include "platform/Stream.h"
#include "smtp/EhloKeywords.h"
#include "smtp/Envelope.h"
#include "smtp/SaslOAuth.h"
#include "smtp/SecurityPolicyError.h"
#include "smtp/SmtpReplyError.h"

#include <algorithm>
#include <string_view>

namespace sendolin {

namespace {

// The command words, spelled exactly as this client has always sent them.
constexpr std::string_view kCmdEhlo = "ehlo ";
constexpr std::string_view kCmdHelo = "Helo ";
// The command and the EHLO keyword that offers it (RFC 3207, section 4).
constexpr std::string_view kCmdStartTls = "STARTTLS";
constexpr std::string_view kCmdRset = "Rset";
constexpr std::string_view kCmdAuthLogin = "auth LOGIN";
// AUTH with the initial response (RFC 4954, section 4): the mechanism, a
// blank and the response in base64.
constexpr std::string_view kCmdAuthPlain = "AUTH PLAIN ";
constexpr std::string_view kCmdAuthXOAuth2 = "AUTH XOAUTH2 ";
constexpr std::string_view kCmdAuthOAuthBearer = "AUTH OAUTHBEARER ";
// OAUTHBEARER's answer to a failure challenge: a single ^A (RFC 7628,
// section 3.2.3), in base64.
constexpr std::string_view kOAuthBearerFailureAnswer = "AQ==";

// The SASL mechanisms by the names EHLO offers them under.
constexpr std::string_view kMechPlain = "PLAIN";
constexpr std::string_view kMechLogin = "LOGIN";
constexpr std::string_view kMechXOAuth2 = "XOAUTH2";
constexpr std::string_view kMechOAuthBearer = "OAUTHBEARER";

constexpr int kAuthAccepted = 235;
constexpr int kAuthChallenge = 334;
// The EHLO keywords of the service extensions the delivery uses.
constexpr std::string_view kExt8BitMime = "8BITMIME";
constexpr std::string_view kExtSize = "SIZE";
constexpr std::string_view kExtSmtpUtf8 = "SMTPUTF8";
constexpr std::string_view kExtPipelining = "PIPELINING";
constexpr std::string_view kExtDsn = "DSN";
constexpr std::string_view kParamBody8BitMime = "BODY=8BITMIME";
constexpr std::string_view kParamSize = "SIZE=";
constexpr std::string_view kCmdMailFrom = "Mail from:<";
constexpr std::string_view kCmdRcptTo = "RCPT to:<";
constexpr std::string_view kCmdData = "Data";
constexpr std::string_view kCmdEndOfData = ".";
constexpr std::string_view kCmdQuit = "Quit";

constexpr const char* kClosedAfterEndOfData =
    "Der Server hat die Verbindung nach dem Ende der Nachricht getrennt, ohne den Empfang zu bestätigen; "
    "ob die Nachricht zugestellt wurde, ist ungewiss.";
constexpr const char* kEarlyReply =
    "Der Server hat eine Antwort gesendet, bevor der zugehörige Befehl gesendet war; die Sitzung wurde beendet.";

// 251, "user not local; will forward", accepts the recipient too (RFC 5321,
// section 4.2.2).
bool RecipientAccepted(int reply)
{
    return reply == 250 || reply == 251;
}

std::string Enveloped(std::string_view command, const std::string& address,
                      const std::vector<std::string>& parameters = {})
{
    std::string line(command);
    line.append(address).append(">");
    for (const std::string& parameter : parameters)
        line.append(" ").append(parameter);
    return line;
}

// The number with a "." between each group of three digits, as German
// text writes it: 10.485.760.
std::string GroupedDecimal(int64_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

// The address with its control bytes in caret notation (CR as ^M), so that
// the error box shows where they are.
std::string Visible(std::string_view address)
{
    std::string shown;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32) {
            shown += '^';
            shown += static_cast<char>(byte + 64);
        } else {
            shown += c;
        }
    }
    return shown;
}

// A control byte in an address would end the command line or the header
// line that carries it, and let the rest pass as a command of its own or a
// header field of its own (RFC 5321, section 4.1.2, allows none).
void CheckAddress(std::string_view field, const std::string& address)
{
    const bool bad =
        std::any_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (bad) {
        throw Error(std::string("Ungültige E-Mail-Adresse in ") + std::string(field) + ": " + Visible(address),
                    FailureKind::InputData);
    }
}

void CheckAddresses(std::string_view field, const AddressList& list)
{
    for (const MailAddress& item : list)
        CheckAddress(field, item.Address());
}

// Every address the delivery sends, in the envelope or in the header block.
void CheckAddresses(const Message& message)
{
    CheckAddress("From", message.From().Address());
    CheckAddresses("To", message.To());
    CheckAddresses("Cc", message.Cc());
    CheckAddresses("Bcc", message.Bcc());
    CheckAddresses("Reply-To", message.ReplyTo());
    CheckAddress("Sender", message.Sender().Address());
    CheckAddress("Disposition-Notification-To", message.ReceiptRecipient().Address());
}

// Each attachment is opened before MAIL, so that one that cannot be read
// stops the delivery before any of it goes out (FileOpenError names it).
void CheckAttachmentsReadable(const Message& message)
{
    for (const MessageParts* parts : {&message.InlineParts(), &message.Parts()}) {
        for (int i = 0; i < parts->Count(); ++i) {
            if (const auto* attachment = dynamic_cast<const Attachment*>(&(*parts)[i]))
                const platform::FileStream readable(attachment->FileName(), platform::FileStream::Mode::OpenRead);
        }
    }
}

void AddLines(const std::vector<std::string>& lines, int64_t& size)
{
    for (const std::string& line : lines)
        size += static_cast<int64_t>(line.size()) + 2;
}

// The most the message data can come to, for the session's bound: the size
// measured, or, where only 8-bit text was looked for, an estimate that no
// coding exceeds: each byte of text three times (quoted-printable's worst,
// RFC 2045, section 6.7), each attachment twice (base64 with its line ends
// is 1.37 times), and room for the header blocks.
int64_t DataSizeAtMost(const Message& message, const MessageMeasure& measure)
{
    if (measure.size > 0)
        return measure.size;
    constexpr int64_t kHeaderRoom = 64 * 1024;
    int64_t text = 0;
    AddLines(message.Body(), text);
    const MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i)
        if (const auto* part = dynamic_cast<const TextPart*>(&parts[i]))
            AddLines(part->Body(), text);
    int64_t attachments = 0;
    for (const int64_t size : measure.attachmentSizes)
        attachments += size;
    return kHeaderRoom + 3 * text + 2 * attachments;
}

} // namespace

SmtpClient::SmtpClient() : writer_([this](std::string_view text) { SendMessageData(text); }, connection_.Progress())
{
    connection_.SetPort(25);
    // The connection hands over whole command phases and message blocks
    // itself; Nagle's algorithm would only hold back the last small block
    // (the end-of-data line, say) until the server's delayed acknowledgement.
    connection_.SetUseNagle(false);
}

void SmtpClient::ConnectToHost()
{
    // A new connection is a new session, whatever became of the last one.
    sessionAuthenticated_ = false;
    startTlsRefusal_.clear();
    connection_.SetConnectTimeout(timeLimits_.Connect);
    LimitWaits(timeLimits_.Command, timeLimits_.Command);
    // The whole session is bounded from here on; each delivery adds its own
    // share (DeliverMessage).
    connection_.SetOverallDeadline(Deadline::After(timeLimits_.OpeningLimit()));
    connectionStands_ = false;
    connection_.SetAbortiveClose(false);
    connection_.ConnectToHost();
    connectionStands_ = true;
    try {
        // RFC 8314, section 3.3: TLS begins with the connection, and the
        // whole dialogue runs inside it.
        if (security_ == TlsMode::Implicit)
            connection_.StartTls(Host(), caFile_);
        const Reply greeting = connection_.ReadReply();
        // A server that greets with 554 takes no mail (RFC 5321, section 3.1).
        if (greeting.code != 220)
            throw SmtpReplyError(greeting, FailureKind::Connection);
        SayHello();
        if (security_ == TlsMode::StartTlsIfOffered || security_ == TlsMode::StartTlsRequired)
            NegotiateStartTls();
    } catch (...) {
        // The caller must read why the session failed, not why saying
        // goodbye failed after it.
        try {
            CloseConnection();
        } catch (...) {
        }
        throw;
    }
}

// EHLO, or HELO for a server that does not know EHLO (RFC 5321, section
// 3.2). Whatever an earlier reply offered is forgotten first.
void SmtpClient::SayHello()
{
    offeredAuthSchemes_.clear();
    startTlsOffered_ = false;
    smtpUtf8Offered_ = false;
    eightBitMimeOffered_ = false;
    pipeliningOffered_ = false;
    dsnOffered_ = false;
    sizeLimit_.reset();
    const std::string hostName = HelloName(Sockets().LocalHostName(), connection_.SocketHandle().IP());
    const Reply ehlo = SendCommand(std::string(kCmdEhlo) + hostName);
    if (ehlo.code == 250) {
        ParseEhloAuthSchemes(ehlo);
        startTlsOffered_ = EhloOffers(ehlo, kCmdStartTls);
        smtpUtf8Offered_ = EhloOffers(ehlo, kExtSmtpUtf8);
        eightBitMimeOffered_ = EhloOffers(ehlo, kExt8BitMime);
        pipeliningOffered_ = EhloOffers(ehlo, kExtPipelining);
        dsnOffered_ = EhloOffers(ehlo, kExtDsn);
        if (const std::optional<std::string> size = EhloParameters(ehlo, kExtSize))
            sizeLimit_ = SizeLimit(*size);
    } else {
        SendRequiringCode(std::string(kCmdHelo) + hostName, 250);
    }
}

// Whether a line of the EHLO reply after the salutation names the
// keyword, alone or with parameters (RFC 5321, section 4.1.1.1).
bool SmtpClient::EhloOffers(const Reply& ehlo, std::string_view keyword)
{
    return EhloParameters(ehlo, keyword).has_value();
}

std::optional<std::string> SmtpClient::EhloParameters(const Reply& ehlo, std::string_view keyword)
{
    return sendolin::EhloParameters(ehlo.lines, keyword);
}

// RFC 3207: STARTTLS, and on its 220 the handshake. The server's go-ahead
// is the last thing read in plain text; everything learned before it may
// have been forged on the way, so EHLO is sent again and its reply alone
// counts (section 4.2). A refusal leaves the session as it was: plain text
// for StartTlsIfOffered, the end for StartTlsRequired.
void SmtpClient::NegotiateStartTls()
{
    const bool required = security_ == TlsMode::StartTlsRequired;
    if (!startTlsOffered_) {
        if (required)
            throw SecurityPolicyError(SecurityFailure::EncryptionRequired);
        return;
    }
    const Reply reply = SendCommand(kCmdStartTls);
    if (reply.code != 220) {
        if (required)
            throw SecurityPolicyError(SecurityFailure::EncryptionRequired, reply.LastLine());
        startTlsRefusal_ = reply.LastLine();
        return;
    }
    connection_.StartTls(Host(), caFile_);
    SayHello();
}

void SmtpClient::ParseEhloAuthSchemes(const Reply& ehlo)
{
    AddEhloAuthMechanisms(ehlo.lines, offeredAuthSchemes_);
}

bool SmtpClient::Offers(std::string_view mechanism) const
{
    return std::any_of(offeredAuthSchemes_.begin(), offeredAuthSchemes_.end(),
                       [mechanism](const std::string& offered) { return SameText(offered, mechanism); });
}

bool SmtpClient::IsAuthSchemeOffered(LoginType type) const
{
    switch (type) {
    case LoginType::Password: return Offers(kMechPlain) || Offers(kMechLogin);
    case LoginType::OAuth: return Offers(kMechXOAuth2) || Offers(kMechOAuthBearer);
    case LoginType::None: break;
    }
    return false;
}

bool SmtpClient::RunAuthentication()
{
    if (loginType_ != LoginType::None)
        CheckLoginIsProtected();
    switch (loginType_) {
    case LoginType::Password:
        if (Offers(kMechPlain))
            AuthPlain();
        else
            AuthLogin();
        break;
    case LoginType::OAuth: AuthBearer(); break;
    case LoginType::None: break;
    }
    sessionAuthenticated_ = true;
    return loginType_ != LoginType::None;
}

// RFC 4616: authorization identity (empty: the same as the user), user and
// password, separated by NUL, as UTF-8, in one AUTH command.
void SmtpClient::AuthPlain()
{
    report_.loginMechanism = kMechPlain;
    std::string message(1, '\0');
    message.append(userId_).append(1, '\0').append(password_);
    SendRequiringCode(std::string(kCmdAuthPlain) + EncodeTextBase64(message), kAuthAccepted, FailureKind::SignIn);
}

void SmtpClient::AuthLogin()
{
    report_.loginMechanism = kMechLogin;
    // The server's challenges ("Username:", "Password:") are not read:
    // the order of the two answers is fixed.
    SendRequiringCode(kCmdAuthLogin, kAuthChallenge, FailureKind::SignIn);
    SendRequiringCode(EncodeTextBase64(userId_), kAuthChallenge, FailureKind::SignIn);
    SendRequiringCode(EncodeTextBase64(password_), kAuthAccepted, FailureKind::SignIn);
}

// The token travels in the initial response. A refused token is answered
// with a failure challenge, 334 and the reason as JSON (RFC 7628, section
// 3.2.2; XOAUTH2 alike); the client ends the exchange, and the server's
// final reply is what the user reads.
void SmtpClient::AuthBearer()
{
    if (!accessTokenSource_)
        throw Error("Für die Anmeldung mit OAuth 2.0 ist kein Zugriffstoken vorhanden.", FailureKind::SignIn);
    const std::string token = accessTokenSource_();
    const std::string user = userId_;
    const bool xoauth2 = Offers(kMechXOAuth2) || !Offers(kMechOAuthBearer);
    report_.loginMechanism = xoauth2 ? kMechXOAuth2 : kMechOAuthBearer;
    const std::string command =
        xoauth2 ? std::string(kCmdAuthXOAuth2) + XOAuth2InitialResponse(user, token)
                : std::string(kCmdAuthOAuthBearer) + OAuthBearerInitialResponse(user, Host(), Port(), token);
    Reply reply = SendCommand(command);
    if (reply.code == kAuthChallenge)
        reply = SendCommand(xoauth2 ? std::string_view() : kOAuthBearerFailureAnswer);
    if (reply.code != kAuthAccepted)
        throw SmtpReplyError(reply, FailureKind::SignIn);
}

void SmtpClient::DeliverMessage(const Message& message)
{
    report_ = DeliveryReport();
    CheckAddresses(message);
    const Envelope envelope(message, smtpUtf8Offered_);
    CheckAttachmentsReadable(message);
    // A delivery that cannot log in sends nothing at all.
    if (loginType_ != LoginType::None)
        CheckLoginIsProtected();
    writer_.SetTransport(eightBitMimeOffered_ ? BodyTransport::EightBit : BodyTransport::SevenBit);
    // Only SIZE (RFC 1870) needs the message coded in full before it is
    // sent; BODY=8BITMIME (RFC 6152) needs only whether it holds 8-bit text.
    // Either way a message the writer refuses is refused before RSET, and
    // the attachments go out with the sizes measured here.
    const MessageMeasure measure = sizeLimit_ ? writer_.MeasureMessage(message) : writer_.MeasureEightBit(message);
    Transmit(envelope, measure, DataSizeAtMost(message, measure), [&] { writer_.WriteMessage(message, measure); });
}

void SmtpClient::DeliverMessageText(const std::string& from, const std::vector<std::string>& recipients,
                                    std::string_view text)
{
    report_ = DeliveryReport();
    const Envelope envelope(from, recipients, smtpUtf8Offered_);
    if (loginType_ != LoginType::None)
        CheckLoginIsProtected();
    MessageMeasure measure;
    measure.size = static_cast<int64_t>(text.size());
    measure.eightBit =
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
    Transmit(envelope, measure, measure.size, [&] {
        // In pieces, so that the progress moves and the filter's copy stays small.
        constexpr size_t kPiece = 65536;
        for (size_t at = 0; at < text.size(); at += kPiece)
            SendMessageData(text.substr(at, kPiece));
    });
}

void SmtpClient::Transmit(const Envelope& envelope, const MessageMeasure& measure, int64_t dataSizeAtMost,
                          const std::function<void()>& writeData)
{
    CheckSizeLimit(measure);
    connection_.SetOverallDeadline(connection_.OverallDeadline().ExtendedBy(
        timeLimits_.DeliveryLimit(dataSizeAtMost, envelope.Recipients().size())));
    report_.dsnRequested = dsnRequest_.has_value();
    report_.dsnOffered = dsnOffered_;

    LimitWaits(timeLimits_.Command, timeLimits_.Command);
    const std::string mailFrom = Enveloped(kCmdMailFrom, envelope.From(), MailParameters(envelope, measure));
    const bool logsIn = loginType_ != LoginType::None && IsAuthSchemeOffered(loginType_) && !sessionAuthenticated_;
    // A delivery starts from a clean transaction, whatever the last one left;
    // a server that does not know RSET is no reason to stop. With PIPELINING
    // RSET leaves with the group, unless a login, which waits for each of its
    // replies, comes between.
    const bool rsetInGroup = pipeliningOffered_ && !logsIn;
    if (!rsetInGroup)
        SendCommand(kCmdRset);
    if (logsIn)
        RunAuthentication();
    if (pipeliningOffered_)
        SendEnvelopeInOneGroup(mailFrom, envelope.Recipients(), rsetInGroup);
    else
        SendEnvelopeInStep(mailFrom, envelope.Recipients());

    LimitWaits(timeLimits_.DataBlock, timeLimits_.DataTermination);
    dataFilter_ = DataLineFilter();
    // Until the server has answered the end-of-data line, every close is
    // abortive: what the system has not yet sent is dropped and never
    // reaches the server, which discards the unfinished transaction (RFC
    // 5321, section 3.8) instead of storing a message the user cancelled.
    connection_.SetAbortiveClose(true);
    // The bytes of the message count as the server acknowledges them, up to
    // its answer.
    const WorkPhase data(connection_.Progress(), WorkMode::Write, 0);
    Reply verdict;
    try {
        writeData();
        verdict = EndMessageData();
    } catch (...) {
        // Whatever stops the message midway, the server must not take the
        // part sent so far for the whole message, nor read a command as
        // message text: the connection closes without QUIT.
        connection_.DropSocket();
        connectionStands_ = false;
        throw;
    }
    report_.verdict = verdict;
    // A refusal ends the transaction; the session goes on.
    if (verdict.code != 250)
        throw SmtpReplyError(verdict, FailureKind::MessageRefused);
}

Reply SmtpClient::EndMessageData()
{
    RefuseEarlyReply();
    connection_.SendLine(kCmdEndOfData);
    connection_.Flush();
    if (OnEndOfData)
        OnEndOfData();
    Reply verdict;
    try {
        verdict = connection_.ReadReply();
    } catch (const ConnectionClosedError&) {
        throw Error(kClosedAfterEndOfData, FailureKind::Temporary);
    } catch (const NetworkError& failure) {
        if (failure.Code() != NetError::ConnectionReset)
            throw;
        throw Error(kClosedAfterEndOfData, FailureKind::Temporary);
    }
    connection_.SetAbortiveClose(false);
    return verdict;
}

void SmtpClient::SendEnvelopeInStep(const std::string& mailFrom, const std::vector<std::string>& recipients)
{
    SendRequiringCode(mailFrom, 250, FailureKind::AddressRefused);
    for (const std::string& recipient : recipients) {
        const Reply reply = SendCommand(Enveloped(kCmdRcptTo, recipient, RcptParameters()));
        report_.recipients.emplace_back(recipient, reply);
        if (!RecipientAccepted(reply.code))
            throw SmtpReplyError(reply, FailureKind::AddressRefused);
    }
    LimitWaits(timeLimits_.Command, timeLimits_.DataInitiation);
    SendRequiringCode(kCmdData, 354, FailureKind::MessageRefused);
}

// RFC 2920, section 3.1: RSET, MAIL and RCPT may stand anywhere in a group and
// DATA ends it, so they leave in one write; then every reply is read, in
// order, and the first refusal is the one raised, as without PIPELINING.
// A DATA that the server accepted although something before it was refused
// is not answered with an empty message, which would reach the recipients
// it accepted: the connection closes without the end-of-data line, and the
// server discards the transaction (RFC 5321, section 3.8).
void SmtpClient::SendEnvelopeInOneGroup(const std::string& mailFrom, const std::vector<std::string>& recipients,
                                        bool withRset)
{
    RefuseEarlyReply();
    if (withRset)
        connection_.SendLine(kCmdRset);
    connection_.SendLine(mailFrom);
    for (const std::string& recipient : recipients)
        connection_.SendLine(Enveloped(kCmdRcptTo, recipient, RcptParameters()));
    connection_.SendLine(kCmdData);

    if (withRset)
        connection_.ReadReply();
    std::optional<SmtpReplyError> refusal;
    const auto note = [&refusal](const Reply& reply, bool accepted, FailureKind kind) {
        if (!accepted && !refusal)
            refusal.emplace(reply, kind);
    };
    const Reply mail = connection_.ReadReply();
    note(mail, mail.code == 250, FailureKind::AddressRefused);
    for (const std::string& recipient : recipients) {
        const Reply rcpt = connection_.ReadReply();
        report_.recipients.emplace_back(recipient, rcpt);
        note(rcpt, RecipientAccepted(rcpt.code), FailureKind::AddressRefused);
    }
    LimitWaits(timeLimits_.Command, timeLimits_.DataInitiation);
    const Reply data = connection_.ReadReply();
    if (refusal && data.code == 354) {
        connection_.DropSocket();
        connectionStands_ = false;
    }
    note(data, data.code == 354, FailureKind::MessageRefused);
    if (refusal)
        throw *refusal;
}

// RFC 1870, section 6.1: a message the server has said it will not take is
// not sent at all.
void SmtpClient::CheckSizeLimit(const MessageMeasure& measure) const
{
    if (sizeLimit_.value_or(0) > 0 && measure.size > *sizeLimit_) {
        throw Error("Die Nachricht ist " + GroupedDecimal(measure.size) + " Bytes groß; der Server nimmt höchstens " +
                        GroupedDecimal(*sizeLimit_) + " Bytes an.",
                    FailureKind::MessageRefused);
    }
}

std::vector<std::string> SmtpClient::MailParameters(const Envelope& envelope, const MessageMeasure& measure) const
{
    std::vector<std::string> parameters = envelope.MailParameters();
    // RFC 6152, section 3: the body is declared 8-bit when it is.
    if (eightBitMimeOffered_ && measure.eightBit)
        parameters.emplace_back(kParamBody8BitMime);
    // RFC 1870, section 6: the size lets the server refuse the message
    // before it is sent.
    if (sizeLimit_)
        parameters.push_back(std::string(kParamSize) + std::to_string(measure.size));
    // RFC 3461, sections 4.3 and 4.4: how much of the message a report of
    // a failure returns, and the identifier the reports carry.
    if (dsnRequest_ && dsnOffered_) {
        if (!dsnRequest_->ret.empty())
            parameters.push_back("RET=" + dsnRequest_->ret);
        if (!dsnRequest_->envelopeId.empty())
            parameters.push_back("ENVID=" + XText(dsnRequest_->envelopeId));
    }
    return parameters;
}

// RFC 3461, section 4.1: which reports each recipient's server sends.
std::vector<std::string> SmtpClient::RcptParameters() const
{
    if (dsnRequest_ && dsnOffered_ && !dsnRequest_->notify.empty())
        return {"NOTIFY=" + dsnRequest_->notify};
    return {};
}

// The password never goes out readable on the way, unless the user chose
// plain text (None) or the server is this computer, where nothing is on
// the way. Without TLS the login stops before anything is sent.
void SmtpClient::CheckLoginIsProtected()
{
    if (security_ == TlsMode::None || connection_.TlsActive() || !connection_.SocketHandle().IsOpen() ||
        PeerIsLoopback())
        return;
    throw SecurityPolicyError(SecurityFailure::PasswordUnprotected, startTlsRefusal_);
}

bool SmtpClient::PeerIsLoopback()
{
    return IsLoopbackAddress(connection_.SocketHandle().PeerIP());
}

namespace {

// An IPv4 address mapped into IPv6 (RFC 4291, section 2.5.5.2) is that
// IPv4 address.
std::string_view WithoutIpv4Mapping(std::string_view ip)
{
    constexpr std::string_view kMappedPrefix = "::ffff:";
    if (ip.size() > kMappedPrefix.size() && SameText(ip.substr(0, kMappedPrefix.size()), kMappedPrefix) &&
        SocketApi::IsDottedAddress(ip.substr(kMappedPrefix.size())))
        ip.remove_prefix(kMappedPrefix.size());
    return ip;
}

} // namespace

std::string SmtpClient::HelloName(std::string_view hostName, std::string_view localIp)
{
    if (hostName.find('.') != std::string_view::npos && hostName.front() != '.' && hostName.back() != '.')
        return std::string(hostName);
    // RFC 5321, section 4.1.3: the address literal forms.
    const std::string_view ip = WithoutIpv4Mapping(localIp);
    if (ip.find(':') != std::string_view::npos)
        return "[IPv6:" + std::string(ip) + "]";
    return "[" + std::string(ip) + "]";
}

bool SmtpClient::IsLoopbackAddress(std::string_view ip)
{
    ip = WithoutIpv4Mapping(ip);
    if (ip == "::1")
        return true;
    // 127.0.0.0/8 (RFC 1122, section 3.2.1.3).
    return SocketApi::IsDottedAddress(ip) && platform::ParseInteger(ip.substr(0, ip.find('.'))) == 127;
}

// Sets the limits for what follows (RFC 5321, section 4.5.3.2): each send
// call, and each whole reply. A limit that runs out closes the connection
// and raises NetworkError TimedOut.
void SmtpClient::LimitWaits(TimeLimit sendLimit, TimeLimit replyLimit)
{
    connection_.SetWriteTimeout(sendLimit);
    connection_.SetReadTimeout(replyLimit);
}

Reply SmtpClient::SendCommand(std::string_view command)
{
    RefuseEarlyReply();
    return connection_.SendCommand(command);
}

Reply SmtpClient::SendRequiringCode(std::string_view command, int code, FailureKind refusal)
{
    Reply reply = SendCommand(command);
    if (reply.code != code)
        throw SmtpReplyError(reply, refusal);
    return reply;
}

// RFC 5321, section 4.2: every reply answers a command sent before it, in
// order. One that is already there would be taken for the answer to the
// next command, the end-of-data line's included.
void SmtpClient::RefuseEarlyReply()
{
    if (!connection_.ReplyWaiting())
        return;
    connection_.DropSocket();
    connectionStands_ = false;
    throw Error(kEarlyReply);
}

// The one place where the message meets the connection: whatever the writer
// makes goes out as message data lines.
void SmtpClient::SendMessageData(std::string_view text)
{
    if (OnMessageText)
        OnMessageText(text);
    connection_.SendText(dataFilter_.Filter(text, dataOut_));
}

void SmtpClient::CloseConnection()
{
    try {
        LimitWaits(timeLimits_.Command, timeLimits_.Command);
        // RFC 5321, section 4.1.1.10 lets the client close without waiting
        // for the reply to QUIT. A socket whose connect ran out of time is
        // still open but leads nowhere: a goodbye there would only wait out
        // another limit.
        if (connectionStands_ && connection_.IsConnected())
            connection_.SendLine(kCmdQuit);
    } catch (...) {
        connection_.CloseConnection();
        sessionAuthenticated_ = false;
        connectionStands_ = false;
        throw;
    }
    connection_.CloseConnection();
    sessionAuthenticated_ = false;
    connectionStands_ = false;
}

} // namespace sendolin
