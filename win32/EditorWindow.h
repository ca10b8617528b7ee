// The editor window on Windows: every field of the one message being
// composed, the attachment list, the body, the menu, the tool bar and the
// status bar, laid out by the resource template IDD_EDITOR. The state and
// the commands behind it are the Composer it owns, as in every view.
#pragma once

#include "compose/Composer.h"
#include "win32/AttachmentView.h"
#include "win32/SendThread.h"

#include <shellapi.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sendolin {

class EditorWindow {
public:
    // Extras, Optionen: the Setup dialog for the settings file; true when
    // it saved. Without one the entry is greyed out.
    using SetupAction = std::function<bool(HWND owner, const std::string& iniFileName)>;

    EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs, SetupAction setup);
    // Ends a send that still runs: it uses the Composer's message.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    HWND Handle() const { return window_; }
    // Shows the window; what the start asks for (the send of "/sofort", the
    // stored draft) follows once it can be seen.
    void Show(int showCommand);
    // The window's part in the message loop: Tab and the Alt keys across
    // the address pages, the menu's keys, the dialog keys. True when the
    // message was taken.
    bool PreTranslate(MSG& message);
    bool IsSending() const { return sender_->IsRunning(); }

private:
    struct MessageState {
        std::string to, cc, bcc, subject, body;
        std::vector<std::string> attachments;
        bool operator==(const MessageState&) const = default;
    };
    // What becomes of the window when a send ends (as in every view).
    enum class Closing { No, WhenDelivered, WhenDeliveredOrDeclined, Now, DuringSend };

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Create(HWND window);
    void CreateToolBar();
    void CreateStatusBar();
    void Layout();
    void LayoutPage(int page, RECT area);
    RECT Dlu(int left, int top, int width, int height) const;
    void Place(int id, RECT box) const;
    void ShowPage(int page);
    int CurrentPage() const;
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    std::string Text(int id) const;
    void SetText(int id, const std::string& text) const;

    void OnCommand(int id, int code);
    void OnNotify(const NMHDR& header);
    bool MoveThroughFields(bool forward);
    bool TakeAltKey(wchar_t key);

    void StartUp();
    void OfferSetup();
    void OpenSettings();
    void SendOnStart();
    void Send();
    bool ConfirmSendingAgain();
    void ShowSending(bool sending);
    void TakeReport(const SendReport& report);
    void ShowPhase(SendPhase phase);
    void ShowBytesSent(int64_t sent, int64_t total);
    void ShowStatus(const std::string& text, const std::string& details);
    void SendFinished(SendOutcome outcome, const std::string& error);
    void FinishStartedSend(SendOutcome outcome);
    void Close();

    void NewMessage();
    void AddAttachment();
    void AttachFiles(const std::vector<std::string>& files);
    void RemoveSelectedAttachment();
    void RefreshAttachmentList();
    void TakeDrop(HDROP drop);
    void OnSenderEdited();

    MessageState CurrentState() const;
    bool HasUnsentText() const;
    void PlaceOnScreen();
    void KeepPlacement();
    void FocusFirstEmptyField();
    void Focus(int id);
    void ShowDraft();
    void TakeDraft();
    void SaveChangedDraft();
    void ForgetDraft();
    void OfferStoredDraft();
    void SignBody();
    void FollowSender(const std::string& shownSignature);
    void ReplaceBody(const std::string& body);

    Settings& settings_;
    UserDialogs& dialogs_;
    SetupAction setup_;
    Composer composer_;
    HWND window_ = nullptr;
    HWND toolBar_ = nullptr;
    HWND statusBar_ = nullptr;
    HWND progress_ = nullptr;
    HWND cancelButton_ = nullptr;
    HACCEL keys_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::unique_ptr<AttachmentView> attachments_;
    std::unique_ptr<SendThread> sender_;

    std::optional<std::pair<MessageDraft, std::vector<std::string>>> savedDraft_;
    MessageState sending_;
    std::optional<MessageState> sent_;
    std::string sendingRecipients_;
    std::string lastStatus_;
    bool cancelRequested_ = false;
    bool endOfMessageLeft_ = false;
    std::vector<std::string> sendWarnings_;
    Closing closing_ = Closing::No;
    std::string signedAs_;
    bool started_ = false;
    bool startMaximized_ = false;
};

} // namespace sendolin
