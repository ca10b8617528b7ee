// The message editor's state and commands, with or without a window: start-up
// from Mail.ini and the command line, the send command, and saving the
// sender data. The window (EditorWindow) shows the fields; a run without
// a display uses the editor alone.
#pragma once

#include "app/CommandLine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sendolin {

class Message;
class SmtpClient;
class UserDialogs;
struct Settings;

// What the editor is started with.
struct Startup {
    std::string programFolder;           // Mail.ini and Email.log lie here
    std::vector<std::string> arguments;  // the command line without the program name, ANSI
};

// The contents of the window's fields, as ANSI text.
struct MessageDraft {
    std::string displayName;
    std::string from;     // sender address
    std::string replyTo;  // reply-to addresses
    std::string to;
    std::string subject;
    int priority = 2;     // 0 Highest .. 4 Lowest
    bool readReceipt = false;
    std::string cc;
    std::string bcc;
    std::string body;     // lines broken by CR LF, LF or CR
};

// How the last send ended; without a display it becomes the exit status.
enum class SendOutcome { None, Delivered, Failed, NoRecipients, Declined };

class Composer {
public:
    Composer(Startup startup, Settings& settings, UserDialogs& dialogs);
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // The start-up sequence. Every step runs even when one before it failed;
    // each failure is shown on its own.
    void Start();
    void LoadDefaults(const std::string& iniFileName);

    // Asks before sending without a subject, then sends to the To field.
    void Send();
    void SendMail(const std::string& recipients);

    // The send of a start with "/sofort": a file named on the command line
    // that is missing stops it before anything is sent.
    void SendOnStart();

    // Saves the sender data to the settings file, unless started with
    // "/sofort" or the sender data could not be read at start-up.
    void SaveSenderData();

    void OnSenderEdited();

    MessageDraft& Draft() { return draft_; }
    Message& Mail() { return *mail_; }
    SmtpClient& Smtp() { return *smtp_; }
    bool SendImmediately() const { return sendImmediately_; }
    SendOutcome LastSendOutcome() const { return lastSendOutcome_; }
    const std::string& ProgramFolder() const { return startup_.programFolder; }

    // Receives the two status texts of a send.
    std::function<void(const std::string&)> OnStatus;

private:
    void ApplyCommandLine(const CommandLine& options);
    void ApplySubjectStamp(char kind);
    void ApplyLateOptions(const CommandLine& options);
    void WriteSenderData();
    void FillMessage(const std::string& recipients);
    void ConfigureClient();
    void ShowStatus(const std::string& text);

    Startup startup_;
    Settings& settings_;
    UserDialogs& dialogs_;
    MessageDraft draft_;
    std::unique_ptr<Message> mail_;
    std::unique_ptr<SmtpClient> smtp_;
    bool sendImmediately_ = false;
    bool senderDataLoaded_ = false;
    std::vector<std::string> missingFiles_;  // /A: and /B: files that do not exist
    SendOutcome lastSendOutcome_ = SendOutcome::None;
};

} // namespace sendolin
