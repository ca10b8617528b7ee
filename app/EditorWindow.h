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
    EditorWindow(Startup startup, UserDialogs& dialogs);
    ~EditorWindow() override;

    void sendenClick();
    void btnAttachmentClick();
    void Button1Click();
    void Optionen1Click();
    void Beenden1Click();
    void edtfromExit();
    void RefreshAttachmentList();

    Composer& Editor() { return editor_; }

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

    void FormShow();
    void ShowFields();
    void TakeFields();

    UserDialogs& dialogs_;
    Composer editor_;

    QAction* Senden1 = nullptr;
    QAction* sendenAction = nullptr;
    QAction* Beenden1 = nullptr;
    QAction* Optionen1 = nullptr;
    QAction* optionenAction = nullptr;
    QTabWidget* pnlTopleft = nullptr;
    QLineEdit* edtreal = nullptr;
    QLineEdit* edtfrom = nullptr;
    QLineEdit* edtReply = nullptr;
    QLineEdit* edtTo = nullptr;
    QLineEdit* edtSubject = nullptr;
    QComboBox* cboPriority = nullptr;
    QCheckBox* chkReturnReciept = nullptr;
    QLineEdit* edtCC = nullptr;
    QLineEdit* edtBCC = nullptr;
    QTreeWidget* lvFiles = nullptr;
    QPushButton* btnAttachment = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* statusPanel0 = nullptr;
    QLabel* statusPanel1 = nullptr;
};

} // namespace sendolin
