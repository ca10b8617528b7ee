// The Setup dialog: SMTP server, port, login, password, authentication type
// and the sent-objects folder text.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;

namespace sendolin {

class UserDialogs;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // smtpIniFile is the Mail.ini beside the program: the SMTP settings are
    // always stored there, whatever file the message defaults came from.
    SettingsDialog(QWidget* parent, UserDialogs& dialogs, std::string smtpIniFile);

    void BitBtn1Click();

private:
    void FormCreate();
    void StoreSettings();

    UserDialogs& dialogs_;
    std::string smtpIniFile_;
    QLineEdit* SMTPServer;
    QLineEdit* SMTPPort;
    QComboBox* cboAuthType;
    QComboBox* cboSecurity;
    QLineEdit* edtAccount;
    QLineEdit* edtPassword;
    QLineEdit* sentobjects;
};

} // namespace sendolin
