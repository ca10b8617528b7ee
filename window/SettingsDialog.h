// The Setup dialog: SMTP server, port, login, password, authentication type
// and the sent-objects folder text, filled in from a list of mail providers
// when the user likes; for OAuth 2.0 the provider, the application's
// registration and the sign-in.
#pragma once

#include "oauth/ProviderPresets.h"
#include "smtp/LoginType.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSize;

namespace sendolin {

class LoginSecrets;
class SignatureEditor;
class UserDialogs;
struct AutoConfigResult;
struct MailProvider;
enum class MailTransport;
struct OutgoingServer;
struct Settings;
struct SetupChoices;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // smtpIniFile is the program's Mail.ini: the SMTP settings are always
    // stored there, whatever file the message defaults came from.
    SettingsDialog(QWidget* parent, Settings& settings, UserDialogs& dialogs, LoginSecrets& secrets,
                   std::string smtpIniFile);

    void AcceptSettings();

    // Stores the settings, since the sign-in belongs to them, and signs in
    // to the provider; the dialog stays open and shows how it went.
    void SignIn();

    // Tests the values of the dialog, before they are saved, in a result
    // dialog of its own.
    void TestConnection();
    // Reads the settings that the sender's domain publishes and, once the
    // user confirms one of its servers, fills it in.
    void FindSettings();

private:
    // The settings as the dialog shows them; none when the port is no number.
    std::optional<Settings> ShownSettings();
    void ApplyServer(const OutgoingServer& server);
    QGroupBox* CreateOAuthGroup();
    void FitOnScreen(QSize form, int buttonsHeight);
    void ShowSettings();
    void ShowOAuthSettings();
    void FillInProvider(int index);
    void ApplyMailProvider(int index);
    void ApplyMailProvider(const MailProvider& provider);
    void ChooseMailProviderOfSender();
    void ShowMailProviderNote(const MailProvider& provider);
    void ShowServerChoices(const SetupChoices& choices);
    void EnableByLoginType();
    bool ChoicesAreStorable();
    MailTransport ChosenTransport() const;
    LoginType ChosenLoginType() const;
    oauth::Provider ChosenOAuthProvider() const;
    SetupChoices Choices() const;
    void StoreSettings();
    void RunSignIn();
    std::string ChosenPassword() const;

    Settings& settings_;
    UserDialogs& dialogs_;
    LoginSecrets& secrets_;
    std::string smtpIniFile_;
    QComboBox* mailProviderCombo_;
    QPushButton* autoConfigButton_;
    QCheckBox* testMessageCheck_;
    QLabel* mailProviderNote_;
    QLineEdit* serverEdit_;
    QLineEdit* portEdit_;
    QComboBox* transportCombo_;
    QComboBox* loginTypeCombo_;
    QComboBox* securityCombo_;
    QLineEdit* accountEdit_;
    QLineEdit* passwordEdit_;
    // A stored password is not shown, not even masked, so that its length
    // stays hidden; it holds until the user edits the field.
    bool passwordEdited_ = false;
    QLineEdit* sentObjectsEdit_;
    QGroupBox* oauthGroup_;
    QComboBox* providerCombo_;
    QLineEdit* clientIdEdit_;
    QLineEdit* clientSecretEdit_;
    QLineEdit* tenantEdit_;
    QComboBox* flowCombo_;
    QPushButton* signInButton_;
    QPlainTextEdit* signInStatus_;
    SignatureEditor* signatureEditor_;
};

} // namespace sendolin
