// The editor window: every field of the one message being composed, the
// attachment list, the body, the menu, the tool bar and the status bar. The
// state and the commands behind it are the Composer it owns.
#pragma once

#include "app/Composer.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace sendolin {

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(Startup startup, Settings& settings, UserDialogs& dialogs);
    ~EditorWindow() override;

    void Send();
    void AddAttachment();
    void RemoveSelectedAttachment();
    void OpenSettings();
    void OnSenderEdited();
    void RefreshAttachmentList();

    Message& Mail() { return composer_.Mail(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createCentralWidgets();
    void createStatusBar();

    void SendOnStart();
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
    QTreeWidget* attachmentList_ = nullptr;
    QPushButton* addAttachmentButton_ = nullptr;
    QPushButton* removeAttachmentButton_ = nullptr;
    QPlainTextEdit* bodyEdit_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
};

} // namespace sendolin
