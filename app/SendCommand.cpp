// The send command: the fields become the message, the attempt is logged in
// Email.log, and the SMTP client delivers it in one session.
#include "app/Composer.h"

#include "app/Settings.h"
#include "app/UserDialogs.h"
#include "mail/TextUtil.h"
#include "mail/Message.h"
#include "platform/PlatformErrors.h"
#include "platform/Files.h"
#include "platform/RegionalFormats.h"
#include "smtp/SmtpClient.h"

namespace sendolin {

namespace {

// The lines of a text between its line breaks: CR LF, LF and CR alike. The
// on-screen wrapping of the body never makes a line break of its own.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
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

// A stored value that names no mode counts as the default: STARTTLS when
// the server offers it.
TlsMode SecurityOf(int setting)
{
    return setting >= 0 && setting <= 3 ? static_cast<TlsMode>(setting) : TlsMode::StartTlsIfOffered;
}

// Without a setting the limits of RFC 5321 (section 4.5.3.2) hold; N > 0
// seconds bound every wait alike, 0 leaves every wait unbounded.
SmtpTimeouts TimeLimitsOf(int seconds)
{
    return seconds < 0 ? SmtpTimeouts::Rfc5321() : SmtpTimeouts::Uniform(seconds);
}

} // namespace

void Composer::Send()
{
    if (Trim(draft_.subject).empty() &&
        !dialogs_.Confirm("Wollen Sie wirklich keinen Betreff der E-mail eingeben?")) {
        lastSendOutcome_ = SendOutcome::Declined;
        return;
    }
    SendMail(draft_.to);
}

void Composer::SendOnStart()
{
    lastSendOutcome_ = SendOutcome::Failed;
    if (!missingFiles_.empty())
        throw platform::FileOpenError(missingFiles_.front());
    Send();
}

void Composer::SendMail(const std::string& recipients)
{
    if (Trim(recipients).empty()) {
        lastSendOutcome_ = SendOutcome::NoRecipients;
        return;
    }
    lastSendOutcome_ = SendOutcome::Failed;
    ShowStatus(platform::LongTime(platform::NowLocal()) + ": Mail wird an " + recipients + " versendet");

    platform::AppendToFile(settings_.logFileName, platform::ShortDateLongTime(platform::NowLocal()) + "\t" +
                                                         recipients + "\t" + draft_.subject + "\r\n");

    FillMessage(recipients);
    ConfigureClient();

    SmtpClient& smtp = *smtp_;
    smtp.ConnectToHost();
    try {
        smtp.DeliverMessage(*mail_);
    } catch (...) {
        CloseQuietly(smtp);
        throw;
    }
    CloseQuietly(smtp);

    lastSendOutcome_ = SendOutcome::Delivered;
    ShowStatus(platform::LongTime(platform::NowLocal()) + ": Mail ist an " + recipients + " versendet worden.");
}

void Composer::FillMessage(const std::string& recipients)
{
    Message& message = *mail_;
    message.Body() = SplitLines(draft_.body);
    message.From().SetText(draft_.displayName.empty() ? settings_.personalEmail
                                                   : draft_.displayName + " <" + settings_.personalEmail + ">");
    message.Recipients().SetAddressesText(recipients);
    message.SetSubject(draft_.subject);
    message.SetPriority(static_cast<Priority>(draft_.priority));
    message.CCList().SetAddressesText(draft_.cc);
    message.BccList().SetAddressesText(draft_.bcc);
    message.ReplyTo().SetAddressesText(draft_.replyTo);
    message.ReceiptRecipient().SetText(draft_.readReceipt ? message.From().Text() : std::string());
}

void Composer::ConfigureClient()
{
    SmtpClient& smtp = *smtp_;
    // Any other value keeps what the client had.
    if (settings_.authenticationType == 0)
        smtp.SetAuthenticationType(AuthMethod::None);
    else if (settings_.authenticationType == 1)
        smtp.SetAuthenticationType(AuthMethod::Login);
    smtp.SetUserId(settings_.serverUser);
    smtp.SetPassword(settings_.serverPassword);
    smtp.SetHost(settings_.serverName);
    smtp.SetPort(settings_.serverPort);
    smtp.SetSecurity(SecurityOf(settings_.security));
    smtp.SetCAFile(settings_.caFile);
    smtp.SetTimeLimits(TimeLimitsOf(settings_.timeout));
}

void Composer::ShowStatus(const std::string& text)
{
    if (OnStatus)
        OnStatus(text);
}

} // namespace sendolin
