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

void Composer::sendenClick()
{
    if (Trim(fields_.edtSubject).empty() &&
        !dialogs_.Confirm("Wollen Sie wirklich keinen Betreff der E-mail eingeben?")) {
        lastSendOutcome_ = SendOutcome::Declined;
        return;
    }
    SendMail(fields_.edtTo);
}

void Composer::SendOnStart()
{
    lastSendOutcome_ = SendOutcome::Failed;
    if (!missingFiles_.empty())
        throw platform::FileOpenError(missingFiles_.front());
    sendenClick();
}

void Composer::SendMail(const std::string& recipients)
{
    if (Trim(recipients).empty()) {
        lastSendOutcome_ = SendOutcome::NoRecipients;
        return;
    }
    lastSendOutcome_ = SendOutcome::Failed;
    ShowStatus(platform::LongTime(platform::NowLocal()) + ": Mail wird an " + recipients + " versendet");

    platform::AppendToFile(MailSettings.LogFileName, platform::ShortDateLongTime(platform::NowLocal()) + "\t" +
                                                         recipients + "\t" + fields_.edtSubject + "\r\n");

    FillMessage(recipients);
    ConfigureClient();

    SmtpClient& smtp = *SMTP_;
    smtp.ConnectToHost();
    try {
        smtp.DeliverMessage(*IdMsgSend_);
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
    Message& message = *IdMsgSend_;
    message.Body() = SplitLines(fields_.Memo);
    message.From().SetText(fields_.edtreal.empty() ? MailSettings.PersonalEmail
                                                   : fields_.edtreal + " <" + MailSettings.PersonalEmail + ">");
    message.Recipients().SetAddressesText(recipients);
    message.SetSubject(fields_.edtSubject);
    message.SetPriority(static_cast<Priority>(fields_.cboPriority));
    message.CCList().SetAddressesText(fields_.edtCC);
    message.BccList().SetAddressesText(fields_.edtBCC);
    message.ReplyTo().SetAddressesText(fields_.edtReply);
    message.ReceiptRecipient().SetText(fields_.chkReturnReciept ? message.From().Text() : std::string());
}

void Composer::ConfigureClient()
{
    SmtpClient& smtp = *SMTP_;
    // Any other value keeps what the client had.
    if (MailSettings.SMTPAuthenticationType == 0)
        smtp.SetAuthenticationType(AuthMethod::None);
    else if (MailSettings.SMTPAuthenticationType == 1)
        smtp.SetAuthenticationType(AuthMethod::Login);
    smtp.SetUserId(MailSettings.ServerUser);
    smtp.SetPassword(MailSettings.ServerPassword);
    smtp.SetHost(MailSettings.ServerName);
    smtp.SetPort(MailSettings.ServerPort);
    smtp.SetSecurity(SecurityOf(MailSettings.Security));
    smtp.SetCAFile(MailSettings.CAFile);
    smtp.SetTimeLimits(TimeLimitsOf(MailSettings.Timeout));
}

void Composer::ShowStatus(const std::string& text)
{
    if (OnStatus)
        OnStatus(text);
}

} // namespace sendolin
