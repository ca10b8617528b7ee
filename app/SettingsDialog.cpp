#include "app/SettingsDialog.h"

#include "app/MailIni.h"
#include "app/Settings.h"
#include "app/Mtools.h"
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

SettingsDialog::SettingsDialog(QWidget* parent, UserDialogs& dialogs, std::string smtpIniFile)
    : QDialog(parent, Qt::Tool), dialogs_(dialogs), smtpIniFile_(std::move(smtpIniFile))
{
    setObjectName(QStringLiteral("fmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setAttribute(Qt::WA_DeleteOnClose);

    SMTPServer = Named(new QLineEdit, "SMTPServer");
    SMTPPort = Named(new QLineEdit, "SMTPPort");
    cboAuthType = Named(new QComboBox, "cboAuthType");
    cboSecurity = Named(new QComboBox, "cboSecurity");
    edtAccount = Named(new QLineEdit, "edtAccount");
    edtPassword = Named(new QLineEdit, "edtPassword");
    sentobjects = Named(new QLineEdit, "sentobjects");
    cboAuthType->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
    cboSecurity->addItems({QStringLiteral("Keine"), QStringLiteral("STARTTLS, wenn angeboten"),
                           QStringLiteral("STARTTLS erforderlich"), QStringLiteral("SSL/TLS")});
    edtPassword->setEchoMode(QLineEdit::Password);
    auto* passwordStyle = new PasswordStyle;
    passwordStyle->setParent(edtPassword);
    edtPassword->setStyle(passwordStyle);
    SMTPServer->setMinimumWidth(155);
    SMTPPort->setFixedWidth(SMTPPort->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    sentobjects->setMinimumWidth(210);

    auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok), "buttons");
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::BitBtn1Click);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* server = new QHBoxLayout;
    server->addWidget(SMTPServer, 1);
    server->addWidget(SMTPPort);
    layout->addWidget(BuddyLabel(QStringLiteral("SMTP-Server"), SMTPServer, "Label11"), 0, 0);
    layout->addLayout(server, 0, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Typ"), cboAuthType, "lblAuthenticationType"), 1, 0);
    layout->addWidget(cboAuthType, 1, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Verschlüsselung"), cboSecurity, "lblSecurity"), 2, 0);
    layout->addWidget(cboSecurity, 2, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Kontoname"), edtAccount, "lbAccount"), 3, 0);
    layout->addWidget(edtAccount, 3, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("&Passwort"), edtPassword, "lbPassword"), 4, 0);
    layout->addWidget(edtPassword, 4, 1);
    layout->addWidget(BuddyLabel(QStringLiteral("Gesendete Objekte"), sentobjects, "Label1"), 5, 0);
    layout->addWidget(sentobjects, 5, 1);
    layout->setRowStretch(6, 1);
    layout->addWidget(buttons, 7, 0, 1, 2, Qt::AlignRight | Qt::AlignBottom);

    FormCreate();
}

void SettingsDialog::FormCreate()
{
    SMTPServer->setText(ToQString(MailSettings.ServerName));
    SMTPPort->setText(QString::number(MailSettings.ServerPort));
    edtAccount->setText(ToQString(MailSettings.ServerUser));
    edtPassword->setText(ToQString(MailSettings.ServerPassword));
    const int type = MailSettings.SMTPAuthenticationType;
    cboAuthType->setCurrentIndex(type == 0 || type == 1 ? type : -1);
    const int security = MailSettings.Security;
    cboSecurity->setCurrentIndex(security >= 0 && security <= 3 ? security : 1);
    sentobjects->setText(ToQString(MailSettings.SentObjects));
}

void SettingsDialog::BitBtn1Click()
{
    const std::string password = FromQString(edtPassword->text());
    if (!IsStorablePassword(password)) {
        dialogs_.ShowError(platform::AnsiFromUtf8("Das Passwort enthält ein Zeichen, das in Mail.ini nicht "
                                                  "gespeichert werden kann. Bitte wählen Sie ein anderes Passwort"));
        return;
    }
    try {
        StoreSettings();
    } catch (const Error& e) {
        dialogs_.ShowError(e.Message());
    }
    accept();
}

// Each step writes the file first and then MailSettings, so a failed write
// leaves the steps before it in effect and the others undone.
void SettingsDialog::StoreSettings()
{
    platform::IniFile ini(smtpIniFile_);

    const std::string server = FromQString(SMTPServer->text());
    ini.WriteString(ini::kSmtp, ini::kServerName, server);
    MailSettings.ServerName = server;

    const std::string port = FromQString(SMTPPort->text());
    ini.WriteString(ini::kSmtp, ini::kServerPort, port);
    MailSettings.ServerPort = platform::ParseInteger(port).value_or(kPortWhenNotANumber);

    const std::string user = FromQString(edtAccount->text());
    ini.WriteString(ini::kSmtp, ini::kServerUser, user);
    MailSettings.ServerUser = user;

    const std::string password = FromQString(edtPassword->text());
    ini.WriteString(ini::kSmtp, ini::kServerPassword, ScramblePassword(password));
    MailSettings.ServerPassword = password;

    const int type = cboAuthType->currentIndex();
    ini.WriteInteger(ini::kSmtp, ini::kSMTPAuthenticationType, type);
    MailSettings.SMTPAuthenticationType = type;

    const int security = cboSecurity->currentIndex();
    ini.WriteInteger(ini::kSmtp, ini::kSecurity, security);
    MailSettings.Security = security;

    // Stored by the editor window when it closes.
    MailSettings.SentObjects = FromQString(sentobjects->text());
}

} // namespace sendolin
