// Composing the one message, with or without a window: start-up from Mail.ini
// and the command line, the send, and saving the sender data. The window
// (EditorWindow) shows the draft; a run without a display uses the Composer
// alone.
#pragma once

#include "compose/AddressBook.h"
#include "compose/AttachmentReminder.h"
#include "compose/BodyFile.h"
#include "compose/CommandLine.h"
#include "compose/DraftStore.h"
#include "compose/FileLocations.h"
#include "compose/MessageDraft.h"
#include "compose/SendMail.h"
#include "compose/Signatures.h"
#include "compose/WindowPlacement.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sendolin {

namespace platform {
class IniContent;
}

class LoginSecrets;
class Message;
class SmtpClient;
class UserDialogs;
struct Settings;

// What the Composer is started with.
struct Startup {
    std::string programFolder;          // decides where Mail.ini and Email.log lie
    std::vector<std::string> arguments; // the command line without the program name
};

class Composer {
public:
    Composer(Startup startup, Settings& settings, UserDialogs& dialogs);
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // The start-up sequence. Every step runs even when one before it failed;
    // each failure is shown on its own.
    void Start();
    // The sender data and message defaults from the settings file as read.
    void LoadDefaults(const platform::IniContent& ini);

    // Asks before sending without a subject, then sends to the recipients.
    void Send();

    // The question before a send without a subject; false when the user
    // declines (the outcome is then Declined).
    bool ConfirmSubject();
    // The question before a send whose text mentions an attachment while
    // none is attached; false when the user declines.
    bool ConfirmAttachmentMention();

    // The send of a start with "/sofort": a file named on the command line
    // that is missing, or a body file that cannot be read, stops it before
    // anything is sent.
    void SendOnStart();
    // Raises the error of the first file named on the command line that is
    // missing, or of a body file that cannot be read whole.
    void CheckStartFiles() const;
    // The run of "/EML:": the files named on the command line checked as
    // for a send, then the message written to the file at path.
    void WriteOnStart(const std::string& path);
    // What the sends do beyond the draft: set from the command line.
    SendOptions& Options() { return sendOptions_; }

    // Attaches the files in order, each file once: one that is attached
    // already, under this path or another, is passed over. Returns the
    // files passed over.
    std::vector<std::string> AttachFiles(const std::vector<std::string>& files);

    // The access tokens of an OAuth 2.0 login, for a send that runs apart
    // from the Composer.
    SendTokens AccessTokens();

    // Saves the sender data to the settings file, unless started with
    // "/sofort" or the sender data could not be read at start-up.
    void SaveSenderData();

    void OnSenderEdited();

    // The message as it is written now, kept in the state folder until it
    // is sent or discarded: saved, offered back at a start, restored with
    // its attachments, and deleted.
    void SaveDraft();
    std::optional<SavedDraft> StoredDraft() const;
    void RestoreDraft(const SavedDraft& saved);
    void DeleteDraft();
    // The paths of the attached files, in order.
    std::vector<std::string> AttachmentPaths() const;

    // Empties the message but for its sender: recipients, subject, text,
    // attachments, and priority and read receipt to their defaults.
    void StartNewMessage();

    MessageDraft& Draft() { return draft_; }
    Message& Mail() { return *mail_; }
    const Message& Mail() const { return *mail_; }
    SmtpClient& Smtp() { return *smtp_; }
    bool SendImmediately() const { return sendImmediately_; }
    SendOutcome LastSendOutcome() const { return lastSendOutcome_; }
    const FileLocations& Files() const { return files_; }
    LoginSecrets& Secrets() { return *secrets_; }
    // The sender's signature, from the settings file as read at the start
    // or by ReadSignatures (after Setup has changed them).
    std::string Signature(std::string_view sender) const { return signatures_.For(sender); }
    void ReadSignatures();
    // The addresses of sent messages, read at the start.
    AddressBook& Addresses() { return addresses_; }

    // The window's placement: read with the sender data, and saved with them.
    const std::optional<WindowPlacement>& Placement() const { return placement_; }
    void SetPlacement(const WindowPlacement& placement) { placement_ = placement; }

    // What a send reports: the status texts and its progress.
    SendEvents Events;

private:
    void ApplyCommandLine(const CommandLine& options);
    void ApplyHtmlFile(const CommandLine& options);
    // Adds the files an attachment option names, or notes the failure.
    void AttachStartFiles(const AttachmentOption& attachment);
    void ApplySubjectStamp(char kind);
    void ApplyLateOptions(const CommandLine& options);
    void NoteStartFileFailure(std::exception_ptr failure);
    void WriteSenderData();

    Startup startup_;
    Settings& settings_;
    FileLocations files_;
    DraftStore drafts_;
    AddressBook addresses_;
    Signatures signatures_;
    UserDialogs& dialogs_;
    MessageDraft draft_;
    std::unique_ptr<Message> mail_;
    std::unique_ptr<SmtpClient> smtp_;
    std::unique_ptr<LoginSecrets> secrets_;
    bool sendImmediately_ = false;
    bool senderDataLoaded_ = false;
    // The largest body file, from [Optionen] MaxTextSize.
    uint64_t maxTextSize_ = kDefaultMaxTextSize;
    AttachmentReminder attachmentReminder_;
    // The first failure of an /A: or /B: file: missing, or a body that
    // cannot be read.
    std::exception_ptr startFileFailure_;
    SendOutcome lastSendOutcome_ = SendOutcome::None;
    std::optional<WindowPlacement> placement_;
    SendOptions sendOptions_;
};

} // namespace sendolin
