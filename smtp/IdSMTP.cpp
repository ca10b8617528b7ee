#include "smtp/IdSMTP.h"

#include "coders/IdBase64Encoder.h"
#include "mail/IdException.h"
#include "mail/IdGlobal.h"
#include "mail/IdMessage.h"
#include "net/SocketStack.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <string_view>

namespace sendolin {

namespace {

// The command words, spelled exactly as this client has always sent them.
constexpr std::string_view CmdEhlo = "ehlo ";
constexpr std::string_view CmdHelo = "Helo ";
constexpr std::string_view CmdRset = "Rset";
constexpr std::string_view CmdAuthLogin = "auth LOGIN";
constexpr std::string_view CmdMailFrom = "Mail from:<";
constexpr std::string_view CmdRcptTo = "RCPT to:<";
constexpr std::string_view CmdData = "Data";
constexpr std::string_view CmdEndOfData = ".";
constexpr std::string_view CmdQuit = "Quit";

constexpr int AnyReply = -1;

std::string Enveloped(std::string_view command, const std::string& address)
{
    std::string line(command);
    line.append(address).append(">");
    return line;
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
    const bool bad = std::any_of(address.begin(), address.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (bad) {
        throw EIdException(platform::AnsiFromUtf8("Ungültige E-Mail-Adresse in ") + std::string(field) + ": " +
                           Visible(address));
    }
}

void CheckAddresses(std::string_view field, const TIdEMailAddressList& list)
{
    for (const TIdEMailAddressItem& item : list)
        CheckAddress(field, item.Address());
}

// Every address the delivery sends, in the envelope or in the header block.
void CheckAddresses(const TIdMessage& message)
{
    CheckAddress("From", message.From().Address());
    CheckAddresses("To", message.Recipients());
    CheckAddresses("Cc", message.CCList());
    CheckAddresses("Bcc", message.BccList());
    CheckAddresses("Reply-To", message.ReplyTo());
    CheckAddress("Sender", message.Sender().Address());
    CheckAddress("Disposition-Notification-To", message.ReceiptRecipient().Address());
}

} // namespace

TIdSMTP::TIdSMTP()
{
    SetPort(25);
}

void TIdSMTP::ConnectToHost()
{
    // A new connection is a new session, whatever became of the last one.
    sessionAuthenticated_ = false;
    TIdTCPClient::ConnectToHost();
    try {
        ReadReply({220});
        offeredAuthSchemes_.clear();
        const std::string hostName = GStack().LocalHostName();
        // RFC 5321, section 3.2: a server that does not know EHLO gets HELO.
        if (SendCommand(std::string(CmdEhlo) + hostName, AnyReply) == 250)
            ParseEhloAuthSchemes();
        else
            SendCommand(std::string(CmdHelo) + hostName, 250);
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

void TIdSMTP::ParseEhloAuthSchemes()
{
    const std::vector<std::string>& lines = ReplyLines();
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string upper = UpperCase(lines[i]);
        // "250-AUTH LOGIN PLAIN" and the older "250-AUTH=LOGIN": "AUTH" right
        // after the code and its separator, then a blank or "=".
        if (FindSubstring("AUTH", upper) != 5 || upper.size() < 9 || (upper[8] != ' ' && upper[8] != '='))
            continue;
        std::string rest = upper.substr(9);
        std::replace(rest.begin(), rest.end(), '=', ' ');
        while (!rest.empty()) {
            std::string name = CutToken(rest, " ");
            const bool known = std::any_of(offeredAuthSchemes_.begin(), offeredAuthSchemes_.end(),
                                           [&name](const std::string& offered) { return SameText(offered, name); });
            if (!known)
                offeredAuthSchemes_.push_back(std::move(name));
        }
    }
}

bool TIdSMTP::IsAuthSchemeOffered(TAuthenticationType type) const
{
    if (type != TAuthenticationType::atLogin)
        return false;
    return std::any_of(offeredAuthSchemes_.begin(), offeredAuthSchemes_.end(),
                       [](const std::string& offered) { return SameText(offered, "LOGIN"); });
}

bool TIdSMTP::RunAuthentication()
{
    bool ran = false;
    if (authenticationType_ == TAuthenticationType::atLogin) {
        // The server's challenges ("Username:", "Password:") are not read:
        // the order of the two answers is fixed.
        SendCommand(CmdAuthLogin, 334);
        SendCommand(EncodeTextBase64(userId_), 334);
        SendCommand(EncodeTextBase64(password_), 235);
        ran = true;
    }
    sessionAuthenticated_ = true;
    return ran;
}

void TIdSMTP::DeliverMessage(TIdMessage& message)
{
    CheckAddresses(message);

    // A delivery starts from a clean transaction, whatever the last one left;
    // a server that does not know RSET is no reason to stop.
    SendCommand(CmdRset, AnyReply);
    if (authenticationType_ != TAuthenticationType::atNone && IsAuthSchemeOffered(authenticationType_) &&
        !sessionAuthenticated_)
        RunAuthentication();

    SendCommand(Enveloped(CmdMailFrom, message.From().Address()), 250);
    for (const TIdEMailAddressList* list : {&message.Recipients(), &message.CCList(), &message.BccList()}) {
        for (const TIdEMailAddressItem& recipient : *list)
            SendCommand(Enveloped(CmdRcptTo, recipient.Address()), 250);
    }
    SendCommand(CmdData, 354);

    message.ExtraHeaders().WriteValue("X-Mailer", mailAgent_);
    WriteMessage(message);
    SendCommand(CmdEndOfData, 250);
}

void TIdSMTP::CloseConnection()
{
    try {
        // RFC 5321, section 4.1.1.10 lets the client close without waiting
        // for the reply to QUIT.
        if (IsConnected())
            SendLine(CmdQuit);
    } catch (...) {
        TIdMessageClient::CloseConnection();
        sessionAuthenticated_ = false;
        throw;
    }
    TIdMessageClient::CloseConnection();
    sessionAuthenticated_ = false;
}

void TIdSMTP::Assign(const TIdSMTP& source)
{
    authenticationType_ = source.authenticationType_;
    SetHost(source.Host());
    mailAgent_ = source.mailAgent_;
    password_ = source.password_;
    SetPort(source.Port());
    userId_ = source.userId_;
}

} // namespace sendolin
