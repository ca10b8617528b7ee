// The editor window: every field of the one message being composed, the
// attachment list, the body, the menu, the tool bar and the status bar. The
// state and the commands behind it are the Composer it owns.
#pragma once

#include "app/Composer.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace sendolin {

class AttachmentList;
class SendWorker;

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs);
    ~EditorWindow() override;

    // Starts a send in the background, after the questions it may need.
    void Send();
    bool IsSending() const;
    void AddAttachment();
    void RemoveSelectedAttachment();
    void OpenSettings();
    void OnSenderEdited();
    void RefreshAttachmentList();
    // Attaches the files, in order; a send that is running adds nothing.
    void AttachFiles(const QStringList& files);

    Message& Mail() { return composer_.Mail(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createCentralWidgets();
    void createStatusBar();

    void SendOnStart();
    void ShowSending(bool sending);
    void ShowPhase(SendPhase phase);
    void ShowBytesSent(qint64 sent, qint64 total);
    void SendFinished(SendOutcome outcome, const QString& error);
    void FinishStartedSend(SendOutcome outcome);
    bool HasUnsentText() const;
    void PlaceOnScreen();
    void KeepPlacement();
    void FocusFirstEmptyField();
    bool TakeFileDrop(QDropEvent* event);
    void ShowDraft();
    void TakeDraft();

    Settings& settings_;
    UserDialogs& dialogs_;
    Composer composer_;

    QAction* sendAction_ = nullptr;
    QAction* sendToolAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* optionsAction_ = nullptr;
    QAction* optionsToolAction_ = nullptr;
    QTabWidget* addressTabs_ = nullptr;
    QLineEdit* displayNameEdit_ = nullptr;
    QLineEdit* fromEdit_ = nullptr;
    QLineEdit* replyToEdit_ = nullptr;
    QLineEdit* toEdit_ = nullptr;
    QLineEdit* subjectEdit_ = nullptr;
    QComboBox* priorityCombo_ = nullptr;
    QCheckBox* readReceiptCheck_ = nullptr;
    QLineEdit* ccEdit_ = nullptr;
    QLineEdit* bccEdit_ = nullptr;
    AttachmentList* attachmentList_ = nullptr;
    QLabel* attachmentTotal_ = nullptr;
    QPushButton* addAttachmentButton_ = nullptr;
    QPushButton* removeAttachmentButton_ = nullptr;
    QPlainTextEdit* bodyEdit_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* sendProgress_ = nullptr;
    QPushButton* cancelSendButton_ = nullptr;
    SendWorker* sendWorker_ = nullptr;

    // Subject and body of the send that runs, and of the last one delivered.
    QString sendingSubject_;
    QString sendingBody_;
    QString sentSubject_;
    QString sentBody_;
    QStringList sendWarnings_;
    // What the window does once the send ends: stay, close when the message
    // was delivered, or also close when the user declined the send (a start
    // with "/sofort").
    enum class AfterSend { Stay, CloseWhenDelivered, CloseWhenDeliveredOrDeclined };
    AfterSend afterSend_ = AfterSend::Stay;
    bool closeWithoutQuestion_ = false;
    bool closingDuringSend_ = false;
};

} // namespace sendolin
