#include "app/MessageEditor.h"

#include "app/MailIni.h"
#include "app/MailSettings.h"
#include "app/Mtools.h"
#include "app/UserDialogs.h"
#include "mail/IdMessage.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/RegionalFormats.h"
#include "smtp/IdSMTP.h"

namespace sendolin {

namespace {

// The SMTP client reads at most this much per receive call.
constexpr int kReceiveBufferSize = 8192;

std::string UserFileText(const std::string& path)
{
    return platform::UserTextToAnsi(platform::ReadWholeFile(path));
}

} // namespace

TMessageEditor::TMessageEditor(TStartup startup, TUserDialogs& dialogs)
    : startup_(std::move(startup)),
      dialogs_(dialogs),
      IdMsgSend_(std::make_unique<TIdMessage>()),
      SMTP_(std::make_unique<TIdSMTP>())
{
    IdMsgSend_->SetContentType("text/plain");
    SMTP_->SetRecvBufferSize(kReceiveBufferSize);
}

TMessageEditor::~TMessageEditor() = default;

void TMessageEditor::FormCreate()
{
    fields_.cboPriority = static_cast<int>(IdMsgSend_->Priority());

    MailSettings = TMailSettings{};
    MailSettings.IniFileName = startup_.ProgramFolder + "/Mail.ini";
    RunGuarded(dialogs_, [this] { ReadSmtpSettings(); });

    SendImmediately_ = false;
    MailSettings.LogFileName = startup_.ProgramFolder + "/Email.log";

    const TCommandLine options = ParseCommandLine(startup_.Arguments);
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
void TMessageEditor::ReadSmtpSettings()
{
    const platform::TIniFile ini(MailSettings.IniFileName);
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
void TMessageEditor::ApplyCommandLine(const TCommandLine& options)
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

void TMessageEditor::LoadMessageDefaults(const std::string& iniFileName)
{
    const platform::TIniFile ini(iniFileName);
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

void TMessageEditor::ApplySubjectStamp(char kind)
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
void TMessageEditor::ApplyLateOptions(const TCommandLine& options)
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

void TMessageEditor::edtfromExit()
{
    MailSettings.PersonalEmail = fields_.edtfrom;
}

void TMessageEditor::FormClose()
{
    // Sender fields that never received the stored data must not replace it.
    if (SendImmediately_ || !senderDataLoaded_)
        return;
    RunGuarded(dialogs_, [this] { SaveSenderData(); });
}

void TMessageEditor::SaveSenderData()
{
    platform::TIniFile ini(MailSettings.IniFileName);
    ini.WriteString(ini::kOptionen, ini::kSentObjectsWritten, MailSettings.SentObjects);
    ini.WriteString(ini::kEmail, ini::kRealnameWritten, fields_.edtreal);
    ini.WriteString(ini::kEmail, ini::kPersonalEmailWritten, fields_.edtfrom);
    ini.WriteString(ini::kEmail, ini::kReplyTo, fields_.edtReply);
}

} // namespace sendolin
