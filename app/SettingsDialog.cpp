#include "app/SettingsDialog.h"

#include "app/Settings.h"
#include "app/QtText.h"
#include "app/UserDialogs.h"
#include "app/WidgetNames.h"
#include "platform/Convert.h"
#include "platform/PlatformErrors.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

namespace sendolin {

namespace {

// Shows every character of the password as "*".
class PasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A port text that is not a whole number makes this run use 110.
constexpr int kPortWhenNotANumber = 110;

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent, Settings& settings, UserDialogs& dialogs, std::string smtpIniFile)
    : QDialog(parent, Qt::Tool), settings_(settings), dialogs_(dialogs), smtpIniFile_(std::move(smtpIniFile))
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Setup"));
    setAttribute(Qt::WA_DeleteOnClose);

    serverEdit_ = Named(new QLineEdit, "serverEdit");
    portEdit_ = Named(new QLineEdit, "portEdit");
    authTypeCombo_ = Named(new QComboBox, "authTypeCombo");
    securityCombo_ = Named(new QComboBox, "securityCombo");
    accountEdit_ = Named(new QLineEdit, "accountEdit");
    passwordEdit_ = Named(new QLineEdit, "passwordEdit");
    sentObjectsEdit_ = Named(new QLineEdit, "sentObjectsEdit");
    authTypeCombo_->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
    securityCombo_->addItems({QStringLiteral("Keine"), QStringLiteral("STARTTLS, wenn angeboten"),
                           QStringLiteral("STARTTLS erforderlich"), QStringLiteral("SSL/TLS")});
    passwordEdit_->setEchoMode(QLineEdit::Password);
    auto* passwordStyle = new PasswordStyle;
    passwordStyle->setParent(passwordEdit_);
    passwordEdit_->setStyle(passwordStyle);
    serverEdit_->setMinimumWidth(155);
    portEdit_->setFixedWidth(portEdit_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    sentObjectsEdit_->setMinimumWidth(210);

    auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok), "buttonBox");
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("okButton"));
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::AcceptSettings);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* server = new QHBoxLayout;
    server->addWidget(serverEdit_, 1);
    server->addWidget(portEdit_);
    layout->addWidget(BuddyLabel(QStringLiteral("SMTP-Server"), serverEdit_, "serverLabel"), 0, 0);
    layout->addLayout(server, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Typ"), authTypeCombo_, "authTypeLabel"), 1, 0);
    layout->addWidget(authTypeCombo_, 1, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Verschlüsselung"), securityCombo_, "securityLabel"), 2, 0);
    layout->addWidget(securityCombo_, 2, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Kontoname"), accountEdit_, "accountLabel"), 3, 0);
    layout->addWidget(accountEdit_, 3, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Passwort"), passwordEdit_, "passwordLabel"), 4, 0);
    layout->addWidget(passwordEdit_, 4, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Gesendete Objekte"), sentObjectsEdit_, "sentObjectsLabel"), 5, 0);
    layout->addWidget(sentObjectsEdit_, 5, 1);
    auto* files = Named(new QLabel(QStringLiteral("Einstellungen: %1\nProtokoll: %2")
                                       .arg(ToQString(smtpIniFile_), ToQString(settings_.logFileName))),
                        "filesLabel");
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(files, 6, 0, 1, 2);
    layout->setRowStretch(7, 1);
    layout->addWidget(buttons, 8, 0, 1, 2, Qt::AlignRight | Qt::AlignBottom);

    ShowSettings();
}

void SettingsDialog::ShowSettings()
{
    serverEdit_->setText(ToQString(settings_.serverName));
    portEdit_->setText(QString::number(settings_.serverPort));
    accountEdit_->setText(ToQString(settings_.serverUser));
    passwordEdit_->setText(ToQString(settings_.serverPassword));
    const int type = settings_.authenticationType;
    authTypeCombo_->setCurrentIndex(type == 0 || type == 1 ? type : -1);
    const int security = settings_.security;
    securityCombo_->setCurrentIndex(security >= 0 && security <= 3 ? security : 1);
    sentObjectsEdit_->setText(ToQString(settings_.sentObjects));
}

void SettingsDialog::AcceptSettings()
{
    const std::string password = FromQString(passwordEdit_->text());
    if (!IsStorablePassword(password)) {
        dialogs_.ShowError("Das Passwort enthält ein Zeichen, das in Mail.ini nicht "
                           "gespeichert werden kann. Bitte wählen Sie ein anderes Passwort");
        return;
    }
    try {
        StoreSettings();
    } catch (const Error& e) {
        dialogs_.ShowError(e.Message());
    }
    accept();
}

// Each step writes the file first and then the settings of this run, so a failed write
// leaves the steps before it in effect and the others undone.
void SettingsDialog::StoreSettings()
{
    platform::IniFile ini(smtpIniFile_);

    const std::string server = FromQString(serverEdit_->text());
    ini.WriteString(ini::kSmtp, ini::kServerName, server);
    settings_.serverName = server;

    const std::string port = FromQString(portEdit_->text());
    ini.WriteString(ini::kSmtp, ini::kServerPort, port);
    settings_.serverPort = platform::ParseInteger(port).value_or(kPortWhenNotANumber);

    const std::string user = FromQString(accountEdit_->text());
    ini.WriteString(ini::kSmtp, ini::kServerUser, user);
    settings_.serverUser = user;

    const std::string password = FromQString(passwordEdit_->text());
    ini.WriteString(ini::kSmtp, ini::kServerPassword, StoredPassword(password));
    settings_.serverPassword = password;

    const int type = authTypeCombo_->currentIndex();
    ini.WriteInteger(ini::kSmtp, ini::kSMTPAuthenticationType, type);
    settings_.authenticationType = type;

    const int security = securityCombo_->currentIndex();
    ini.WriteInteger(ini::kSmtp, ini::kSecurity, security);
    settings_.security = security;

    // Stored by the editor window when it closes.
    settings_.sentObjects = FromQString(sentObjectsEdit_->text());
}

} // namespace sendolin
