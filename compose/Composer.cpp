#include "compose/Composer.h"

#include "compose/AttachmentFiles.h"
#include "compose/BodyFile.h"
#include "compose/HtmlBodyFile.h"
#include "compose/LoginSecrets.h"
#include "compose/OAuthLogin.h"
#include "compose/SendMail.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlatformErrors.h"
#include "platform/RegionalFormats.h"
#include "smtp/SmtpClient.h"

#include <filesystem>

namespace sendolin {

namespace {

// The SMTP client reads at most this much per receive call.
constexpr int kReceiveBufferSize = 8192;

constexpr const char* kDraftFileName = "Entwurf.json";
constexpr const char* kAddressFileName = "Adressen.txt";

// The file a path leads to, through "..", "." and links, as far as it exists.
std::filesystem::path FileOfPath(const std::string& path)
{
    std::error_code failed;
    std::filesystem::path file = std::filesystem::weakly_canonical(platform::SystemPath(path), failed);
    return failed ? platform::SystemPath(path) : file;
}

bool IsAttached(const MessageParts& parts, const std::string& path)
{
    const std::filesystem::path file = FileOfPath(path);
    for (int i = 0; i < parts.Count(); ++i)
        if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i]))
            if (FileOfPath(attachment->FileName()) == file)
                return true;
    return false;
}

} // namespace

Composer::Composer(Startup startup, Settings& settings, UserDialogs& dialogs)
    : startup_(std::move(startup)),
      settings_(settings),
      files_(LocateFiles(startup_.programFolder)),
      drafts_(StateFile(files_, kDraftFileName)),
      addresses_(StateFile(files_, kAddressFileName)),
      dialogs_(dialogs),
      mail_(std::make_unique<Message>()),
      smtp_(std::make_unique<SmtpClient>()),
      secrets_(LoginSecrets::Open(files_.settingsFile))
{
    mail_->SetContentType("text/plain");
    smtp_->SetRecvBufferSize(kReceiveBufferSize);
}

Composer::~Composer() = default;

void Composer::Start()
{
    draft_.priority = mail_->Priority();

    // The SMTP settings always come from the program's Mail.ini.
    settings_.iniFileName = files_.settingsFile;
    // The file is read once, and every setting of the start comes from that
    // reading; a file that cannot be read fails each step that needs it.
    std::optional<platform::IniContent> ini;
    std::exception_ptr unreadable;
    try {
        ini = platform::IniContent::Read(files_.settingsFile);
    } catch (const Error&) {
        unreadable = std::current_exception();
    }
    const auto settingsFile = [&]() -> const platform::IniContent& {
        if (!ini)
            std::rethrow_exception(unreadable);
        return *ini;
    };
    RunGuarded(dialogs_, [&] { settings_.ReadSmtp(settingsFile()); });
    RunGuarded(dialogs_, [&] { settings_.oauth = ReadOAuthSection(settingsFile()); });
    RunGuarded(dialogs_, [this] { settings_.serverPassword = secrets_->Password(settings_); });
    if (ini) {
        maxTextSize_ = MaxTextSize(*ini);
        attachmentReminder_ = AttachmentReminder::Read(*ini);
        signatures_ = Signatures::Read(*ini);
    }

    sendImmediately_ = false;
    settings_.logFileName = files_.logFile;

    // A command line that cannot be used is shown, and the start goes on
    // without it.
    CommandLine options;
    RunGuarded(dialogs_, [&] { options = ParseCommandLine(startup_.arguments); });
    ApplyCommandLine(options);

    // Another file named on the command line holds the sender data instead.
    senderDataLoaded_ = RunGuarded(dialogs_, [&] {
        LoadDefaults(settings_.iniFileName == files_.settingsFile ? settingsFile()
                                                                  : platform::IniContent::Read(settings_.iniFileName));
    });

    ApplySubjectStamp(options.subjectStamp);

    RunGuarded(dialogs_, [this] {
        CreateFolders(files_);
        if (!platform::FileExists(settings_.logFileName))
            platform::CreateEmptyFile(settings_.logFileName);
    });

    ApplyLateOptions(options);
    // Only a message the user writes is completed.
    if (!sendImmediately_)
        RunGuarded(dialogs_, [this] { addresses_.Load(); });
}

// The options that act at once, before the message defaults are read.
void Composer::ApplyCommandLine(const CommandLine& options)
{
    sendImmediately_ = options.sendImmediately;
    if (options.subject)
        draft_.subject = *options.subject;
    sendOptions_.extraFields = options.extraFields;
    sendOptions_.dsn = options.dsn;
    sendOptions_.finishedMessage = options.finishedMessage.value_or("");
    sendOptions_.envelopeSender = options.email;
    for (const AttachmentOption& attachment : options.attachments)
        AttachStartFiles(attachment);
    for (const std::string& file : options.bodyFiles) {
        const bool standardInput = file == kStandardInput;
        if (!standardInput && !platform::FileExists(file)) {
            NoteStartFileFailure(std::make_exception_ptr(platform::FileOpenError(file)));
            continue;
        }
        try {
            draft_.body = standardInput ? ReadBodyFromStandardInput(maxTextSize_) : ReadBodyFile(file, maxTextSize_);
        } catch (const std::exception& failure) {
            // A body that cannot be read whole must not go out as part of
            // it, or as none: the immediate send stops on it; the window
            // shows it now and lets the user write the text.
            NoteStartFileFailure(std::current_exception());
            if (!sendImmediately_)
                dialogs_.ShowError(failure.what());
        }
    }
    ApplyHtmlFile(options);
    for (const std::string& file : options.iniFiles)
        if (platform::FileExists(file))
            settings_.iniFileName = file;
}

// With /H: the message gets its HTML body; without /B: its text is made
// from the HTML. Without /H: the files of /I: are attachments.
void Composer::ApplyHtmlFile(const CommandLine& options)
{
    if (!options.htmlFile) {
        for (const std::string& file : options.inlineFiles)
            AttachStartFiles({file});
        return;
    }
    try {
        HtmlBodyFile file = ReadHtmlBodyFile(*options.htmlFile, options.inlineFiles, maxTextSize_);
        draft_.html = std::move(file.html.html);
        draft_.inlineImages = std::move(file.html.images);
        if (options.bodyFiles.empty()) {
            draft_.body.clear();
            for (const std::string& line : file.text.lines)
                draft_.body.append(line).append("\n");
            draft_.flowedBody = file.text.flowed;
        }
    } catch (const std::exception& failure) {
        // As for a body file: an HTML body that cannot be read whole stops
        // the immediate send; the window shows the failure now.
        NoteStartFileFailure(std::current_exception());
        if (!sendImmediately_)
            dialogs_.ShowError(failure.what());
    }
}

void Composer::AttachStartFiles(const AttachmentOption& attachment)
{
    try {
        for (const std::string& file : AttachmentFiles(attachment))
            mail_->Parts().AddAttachment(file);
    } catch (const Error&) {
        NoteStartFileFailure(std::current_exception());
    }
}

void Composer::LoadDefaults(const platform::IniContent& ini)
{
    settings_.personalEmail = ini.ReadString(ini::kEmail, ini::kPersonalEmailRead, "");
    draft_.from = settings_.personalEmail;
    draft_.displayName = ini.ReadString(ini::kEmail, ini::kRealnameRead, "");
    draft_.replyTo = ini.ReadString(ini::kEmail, ini::kReplyTo, "");
    draft_.subject = ini.ReadString(ini::kEmail, ini::kSubject, draft_.subject);
    settings_.sentObjects = ini.ReadString(ini::kOptionen, ini::kSentObjectsRead, "");
    settings_.recordFile = ini.ReadString(ini::kOptionen, ini::kJsonLog, "");
    placement_ = WindowPlacement::Read(ini);
    const std::string message = ini.ReadString(ini::kDateien, ini::kNachricht, "");
    if (!message.empty() && platform::FileExists(message))
        draft_.body = ReadBodyFile(message, maxTextSize_);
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
    draft_.subject += " (" + stamp + ")";
}

// These win over the message defaults.
void Composer::ApplyLateOptions(const CommandLine& options)
{
    if (options.email && !options.email->empty()) {
        draft_.from = *options.email;
        settings_.personalEmail = *options.email;
    }
    if (options.name && !options.name->empty())
        draft_.displayName = *options.name;
    if (options.replyTo && !options.replyTo->empty())
        draft_.replyTo = *options.replyTo;
    if (options.to)
        draft_.to = *options.to;
    if (options.cc)
        draft_.cc = *options.cc;
    if (options.bcc)
        draft_.bcc = *options.bcc;
}

bool Composer::ConfirmSubject()
{
    if (Trim(draft_.subject).empty() && !dialogs_.Confirm("Wollen Sie wirklich keinen Betreff der E-mail eingeben?")) {
        lastSendOutcome_ = SendOutcome::Declined;
        return false;
    }
    return true;
}

std::vector<std::string> Composer::AttachFiles(const std::vector<std::string>& files)
{
    std::vector<std::string> refused;
    for (const std::string& file : files) {
        if (IsAttached(mail_->Parts(), file))
            refused.push_back(file);
        else
            mail_->Parts().AddAttachment(file);
    }
    return refused;
}

bool Composer::ConfirmAttachmentMention()
{
    if (mail_->Parts().Count() > 0 || !attachmentReminder_.Mentions(draft_.body) ||
        dialogs_.Confirm(kAttachmentQuestion))
        return true;
    lastSendOutcome_ = SendOutcome::Declined;
    return false;
}

void Composer::Send()
{
    if (!ConfirmSubject())
        return;
    lastSendOutcome_ = SendOutcome::Failed; // unless SendMail returns
    lastSendOutcome_ = SendMail(draft_, settings_, *mail_, *smtp_, Events, AccessTokens(), sendOptions_);
}

SendTokens Composer::AccessTokens()
{
    // Asked for only once the session logs in, after the attempt is logged
    // and the connection is known to be protected.
    return {[this] { return OAuthLogin(settings_, *secrets_).AccessToken(); },
            [this](const std::string& token) { OAuthLogin(settings_, *secrets_).Refused(token); }};
}

void Composer::NoteStartFileFailure(std::exception_ptr failure)
{
    if (!startFileFailure_)
        startFileFailure_ = std::move(failure);
}

void Composer::CheckStartFiles() const
{
    if (startFileFailure_)
        std::rethrow_exception(startFileFailure_);
}

void Composer::SendOnStart()
{
    lastSendOutcome_ = SendOutcome::Failed;
    CheckStartFiles();
    Send();
}

void Composer::WriteOnStart(const std::string& path)
{
    CheckStartFiles();
    WriteMessageFile(draft_, settings_, *mail_, sendOptions_, path, Events);
}

void Composer::OnSenderEdited()
{
    settings_.personalEmail = draft_.from;
}

std::vector<std::string> Composer::AttachmentPaths() const
{
    std::vector<std::string> paths;
    const MessageParts& parts = mail_->Parts();
    for (int i = 0; i < parts.Count(); ++i)
        if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i]))
            paths.push_back(attachment->FileName());
    return paths;
}

void Composer::SaveDraft()
{
    drafts_.Save(draft_, AttachmentPaths());
}

std::optional<SavedDraft> Composer::StoredDraft() const
{
    return drafts_.Load();
}

// A file that has gone since is attached all the same: the list shows it
// as missing, and the user decides.
void Composer::RestoreDraft(const SavedDraft& saved)
{
    draft_ = saved.fields;
    settings_.personalEmail = draft_.from;
    mail_->Parts().Clear();
    for (const std::string& file : saved.attachments)
        mail_->Parts().AddAttachment(file);
}

void Composer::DeleteDraft()
{
    drafts_.Delete();
}

void Composer::ReadSignatures()
{
    signatures_ = Signatures::Read(platform::IniContent::Read(files_.settingsFile));
}

void Composer::StartNewMessage()
{
    MessageDraft next;
    next.displayName = draft_.displayName;
    next.from = draft_.from;
    next.replyTo = draft_.replyTo;
    draft_ = std::move(next);
    mail_->Parts().Clear();
}

void Composer::SaveSenderData()
{
    // Sender fields that never received the stored data must not replace it.
    if (sendImmediately_ || !senderDataLoaded_)
        return;
    RunGuarded(dialogs_, [this] { WriteSenderData(); });
}

void Composer::WriteSenderData()
{
    platform::IniFile ini(settings_.iniFileName);
    ini.WriteString(ini::kOptionen, ini::kSentObjectsWritten, settings_.sentObjects);
    ini.WriteString(ini::kEmail, ini::kRealnameWritten, draft_.displayName);
    ini.WriteString(ini::kEmail, ini::kPersonalEmailWritten, draft_.from);
    ini.WriteString(ini::kEmail, ini::kReplyTo, draft_.replyTo);
    if (placement_)
        placement_->Write(ini);
}

} // namespace sendolin
