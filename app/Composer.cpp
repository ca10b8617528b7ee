#include "app/Composer.h"

#include "app/MailIni.h"
#include "app/Settings.h"
#include "app/Mtools.h"
#include "app/UserDialogs.h"
#include "mail/Message.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/PlatformErrors.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/RegionalFormats.h"
#include "smtp/SmtpClient.h"

namespace sendolin {

namespace {

// The SMTP client reads at most this much per receive call.
constexpr int kReceiveBufferSize = 8192;

std::string UserFileText(const std::string& path)
{
    return platform::UserTextToAnsi(platform::ReadWholeFile(path));
}

} // namespace

Composer::Composer(Startup startup, UserDialogs& dialogs)
    : startup_(std::move(startup)),
      dialogs_(dialogs),
      IdMsgSend_(std::make_unique<Message>()),
      SMTP_(std::make_unique<SmtpClient>())
{
    IdMsgSend_->SetContentType("text/plain");
    SMTP_->SetRecvBufferSize(kReceiveBufferSize);
}

Composer::~Composer() = default;

void Composer::FormCreate()
{
    fields_.cboPriority = static_cast<int>(IdMsgSend_->Priority());

    MailSettings = Settings{};
    MailSettings.IniFileName = startup_.ProgramFolder + "/Mail.ini";
    RunGuarded(dialogs_, [this] { ReadSmtpSettings(); });

    SendImmediately_ = false;
    MailSettings.LogFileName = startup_.ProgramFolder + "/Email.log";

    const CommandLine options = ParseCommandLine(startup_.Arguments);
    ApplyCommandLine(options);

    senderDataLoaded_ = RunGuarded(dialogs_, [this] { LoadMessageDefaults(MailSettings.IniFileName); });

    ApplySubjectStamp(options.SubjectStamp);

    RunGuarded(dialogs_, [] {
        if (!platform::FileExists(MailSettings.LogFileName))
            platform::CreateEmptyFile(MailSettings.LogFileName);
    });

    ApplyLateOptions(options);
}

// The SMTP settings always come from the Mail.ini beside the program.
void Composer::ReadSmtpSettings()
{
    const platform::IniFile ini(MailSettings.IniFileName);
    MailSettings.ServerName = ini.ReadString(ini::kSmtp, ini::kServerName, ini::kDefaultServerName);
    MailSettings.ServerUser = ini.ReadString(ini::kSmtp, ini::kServerUser, ini::kDefaultServerUser);
    MailSettings.ServerPassword =
        ScramblePassword(ini.ReadString(ini::kSmtp, ini::kServerPassword, ini::kDefaultServerPassword));
    MailSettings.SMTPAuthenticationType = ini.ReadInteger(ini::kSmtp, ini::kSMTPAuthenticationType, 0);
    MailSettings.Security = ini.ReadInteger(ini::kSmtp, ini::kSecurity, 1);
    MailSettings.CAFile = ini.ReadString(ini::kSmtp, ini::kCAFile, "");
    MailSettings.Timeout = ini.ReadInteger(ini::kSmtp, ini::kTimeout, -1);
    MailSettings.ServerPort = platform::StrToInt(ini.ReadString(ini::kSmtp, ini::kServerPort, ini::kDefaultServerPort));
}

// The options that act at once, before the message defaults are read.
void Composer::ApplyCommandLine(const CommandLine& options)
{
    SendImmediately_ = options.SendImmediately;
    if (options.Subject)
        fields_.edtSubject = *options.Subject;
    for (const std::string& file : options.Attachments) {
        if (platform::FileExists(file))
            IdMsgSend_->Parts().AddAttachment(file);
        else
            missingFiles_.push_back(file);
    }
    for (const std::string& file : options.BodyFiles) {
        if (platform::FileExists(file))
            RunGuarded(dialogs_, [&] { fields_.Memo = UserFileText(file); });
        else
            missingFiles_.push_back(file);
    }
    for (const std::string& file : options.IniFiles)
        if (platform::FileExists(file))
            MailSettings.IniFileName = file;
}

void Composer::LoadMessageDefaults(const std::string& iniFileName)
{
    const platform::IniFile ini(iniFileName);
    MailSettings.PersonalEmail = ini.ReadString(ini::kEmail, ini::kPersonalEmailRead, ini::kDefaultPersonalEmail);
    fields_.edtfrom = MailSettings.PersonalEmail;
    fields_.edtreal = ini.ReadString(ini::kEmail, ini::kRealnameRead, "");
    fields_.edtReply = ini.ReadString(ini::kEmail, ini::kReplyTo, "");
    fields_.edtSubject = ini.ReadString(ini::kEmail, ini::kSubject, fields_.edtSubject);
    MailSettings.SentObjects = ini.ReadString(ini::kOptionen, ini::kSentObjectsRead, "");
    const std::string message = ini.ReadString(ini::kDateien, ini::kNachricht, "");
    if (!message.empty() && platform::FileExists(message))
        fields_.Memo = UserFileText(message);
}

void Composer::ApplySubjectStamp(char kind)
{
    const platform::DateTime now = platform::NowLocal();
    std::string stamp;
    switch (kind) {
    case 'T': stamp = platform::LongTime(now); break;
    case 'D': stamp = platform::ShortDate(now); break;
    case 'A': stamp = platform::ShortDateLongTime(now); break;
    default: return;
    }
    fields_.edtSubject += " (" + stamp + ")";
}

// These win over the message defaults.
void Composer::ApplyLateOptions(const CommandLine& options)
{
    if (options.Email && !options.Email->empty()) {
        fields_.edtfrom = *options.Email;
        MailSettings.PersonalEmail = *options.Email;
    }
    if (options.Name && !options.Name->empty())
        fields_.edtreal = *options.Name;
    if (options.ReplyTo && !options.ReplyTo->empty())
        fields_.edtReply = *options.ReplyTo;
    if (options.To)
        fields_.edtTo = *options.To;
    if (options.CC)
        fields_.edtCC = *options.CC;
    if (options.BCC)
        fields_.edtBCC = *options.BCC;
}

void Composer::edtfromExit()
{
    MailSettings.PersonalEmail = fields_.edtfrom;
}

void Composer::FormClose()
{
    // Sender fields that never received the stored data must not replace it.
    if (SendImmediately_ || !senderDataLoaded_)
        return;
    RunGuarded(dialogs_, [this] { SaveSenderData(); });
}

void Composer::SaveSenderData()
{
    platform::IniFile ini(MailSettings.IniFileName);
    ini.WriteString(ini::kOptionen, ini::kSentObjectsWritten, MailSettings.SentObjects);
    ini.WriteString(ini::kEmail, ini::kRealnameWritten, fields_.edtreal);
    ini.WriteString(ini::kEmail, ini::kPersonalEmailWritten, fields_.edtfrom);
    ini.WriteString(ini::kEmail, ini::kReplyTo, fields_.edtReply);
}

} // namespace sendolin
