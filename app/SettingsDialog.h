// The Setup dialog: SMTP server, port, login, password, authentication type
// and the sent-objects folder text.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;

namespace sendolin {

class UserDialogs;
struct Settings;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // smtpIniFile is the program's Mail.ini: the SMTP settings are always
    // stored there, whatever file the message defaults came from.
    SettingsDialog(QWidget* parent, Settings& settings, UserDialogs& dialogs, std::string smtpIniFile);

    void AcceptSettings();

private:
    void ShowSettings();
    void StoreSettings();

    Settings& settings_;
    UserDialogs& dialogs_;
    std::string smtpIniFile_;
    QLineEdit* serverEdit_;
    QLineEdit* portEdit_;
    QComboBox* authTypeCombo_;
    QComboBox* securityCombo_;
    QLineEdit* accountEdit_;
    QLineEdit* passwordEdit_;
    QLineEdit* sentObjectsEdit_;
};

} // namespace sendolin
