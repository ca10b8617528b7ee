// The editor window: every field of the one message being composed, the
// attachment list, the body, the menu, the tool bar and the status bar. The
// state and the commands behind it are the Composer it owns.
#pragma once

#include "compose/Composer.h"

#include <QMainWindow>
#include <QStringList>

#include <optional>
#include <vector>

class QAction;
class QTimer;

namespace sendolin {

class AddressTabs;
class AttachmentPanel;
class BodyEdit;
class FormatBar;
class SendStatusBar;
class SendWorker;
struct AddressFields;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs);
    ~EditorWindow() override;

    // Starts a send in the background, after the questions it may need.
    void Send();
    bool IsSending() const;
    void OpenSettings();
    // Datei, Neu: an empty message from the same sender, after a question
    // when the one on screen has not been sent.
    void NewMessage();
    void OnSenderEdited();
    void RefreshAttachmentList();
    // Attaches the files, in order, each once; a send that is running adds
    // nothing.
    void AttachFiles(const QStringList& files);

    Message& Mail() { return composer_.Mail(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // What a send is about, to tell whether the same message is sent again.
    struct MessageState {
        QString to, cc, bcc, subject, body, html;
        QStringList attachments;
        bool operator==(const MessageState&) const = default;
    };

    // What becomes of the window when a send ends.
    enum class Closing {
        No,
        // The user chose to send before closing: close once it is delivered.
        WhenDelivered,
        // A start with "/sofort": close once delivered or declined.
        WhenDeliveredOrDeclined,
        // Closing after such a send: no more questions.
        Now,
        // Closed during a send: its end shows nothing.
        DuringSend,
    };

    const AddressFields& Fields() const;

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateCentralWidgets();
    QWidget* CreateBodyPanel();
    void CreateSendWorker();
    void WatchFields();

    void StartUp();
    void OfferSetup();
    void SendOnStart();
    bool ConfirmSendingAgain();
    void ShowSending(bool sending);
    void OnPhase(SendPhase phase);
    void OnBytesSent(qint64 sent, qint64 total);
    void ShowStatus(const QString& text, const QString& details);
    void SendFinished(SendOutcome outcome, const QString& error);
    void FinishStartedSend(SendOutcome outcome);
    MessageState CurrentState() const;
    bool HasUnsentText() const;
    void PlaceOnScreen();
    void KeepPlacement();
    void FocusFirstEmptyField();
    bool TakeFileDrop(QDropEvent* event);
    void ShowDraft();
    void TakeDraft();
    // Plain text or HTML, as the user chose.
    void ChooseFormat(bool html);
    void ShowFormat(bool html);
    void CreateDraftTimer();
    void SaveChangedDraft();
    void ForgetDraft();
    void OfferStoredDraft();
    void SignBody();
    void CheckSpelling();
    void FollowSender(const std::string& shownSignature);
    void ReplaceBody(const std::string& body);

    Settings& settings_;
    UserDialogs& dialogs_;
    Composer composer_;

    QAction* sendAction_ = nullptr;
    QAction* sendToolAction_ = nullptr;
    QAction* newAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* textFormatAction_ = nullptr;
    QAction* htmlFormatAction_ = nullptr;
    QAction* optionsAction_ = nullptr;
    QAction* optionsToolAction_ = nullptr;
    AddressTabs* addressTabs_ = nullptr;
    AttachmentPanel* attachments_ = nullptr;
    BodyEdit* bodyEdit_ = nullptr;
    FormatBar* formatBar_ = nullptr;
    SendStatusBar* statusBar_ = nullptr;
    SendWorker* sendWorker_ = nullptr;
    QTimer* draftTimer_ = nullptr;
    // The draft as last saved, to save it again only when it changed.
    std::optional<std::pair<MessageDraft, std::vector<std::string>>> savedDraft_;
    // The fields in reading order, across the pages: Tab runs through them.
    std::vector<QWidget*> readingOrder_;

    // The send that runs and the last one delivered.
    MessageState sending_;
    std::optional<MessageState> sent_;
    QString sendingRecipients_;
    QString lastStatus_;
    // Whether the user cancelled the send that runs, and whether its
    // message had wholly left before: the server may then deliver it.
    bool cancelRequested_ = false;
    bool endOfMessageLeft_ = false;
    QStringList sendWarnings_;
    Closing closing_ = Closing::No;
    // The sender whose signature the body was given.
    std::string signedAs_;
    bool started_ = false;
};

} // namespace sendolin
