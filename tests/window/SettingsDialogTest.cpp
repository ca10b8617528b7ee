// The Setup dialog: what it shows, and what its OK stores in Mail.ini and in
// the settings of this run.
#include "AppTests.h"

#include "compose/LoginSecrets.h"
#include "compose/Settings.h"
#include "platform/IniFile.h"
#include "support/FakeIdentityProvider.h"
#include "support/FakeServer.h"
#include "support/MemorySecretStore.h"
#include "window/ConnectionTestDialog.h"
#include "window/SettingsDialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>

#include <sys/stat.h>

// Makes the two enums usable as columns of the test tables. The macro has to stand outside the
// namespaces and before the first use of the types in addColumn and QFETCH.
Q_DECLARE_METATYPE(sendolin::LoginType)
Q_DECLARE_METATYPE(sendolin::TlsMode)

namespace sendolin::test {

namespace {

// What a test of the dialog needs: the settings of this run, a path for Mail.ini in a folder of
// its own, and dialogs that record what is reported. A test changes settings, ini or the file
// first, then calls Open, edits the fields and calls Ok. Settings and Mail.ini are separate here:
// what the constructor sets is not in the file, so a test can tell what came from where.
struct OpenSetup {
    OpenSetup()
    {
        settings.serverName = "mail.test";
        settings.serverPort = 25;
        settings.serverUser = "ich";
        settings.serverPassword = "geheim";
        settings.loginType = LoginType::Password;
        settings.sentObjects = "Gesendet";
    }
    // keyring null: the secrets stay in Mail.ini.
    SettingsDialog* Open(std::unique_ptr<platform::SecretStore> keyring = nullptr)
    {
        // Made here and not in the constructor, so that a test can still write Mail.ini or change
        // its path before the secrets are set up with it.
        secrets = std::make_unique<LoginSecrets>(ini, std::move(keyring));
        // The dialog has no parent that would delete it. It goes when it closes; a test that
        // leaves it open has to delete it before this object's members, which it was given, are
        // gone.
        dialog = new SettingsDialog(nullptr, settings, dialogs, *secrets, ini);
        return dialog;
    }
    // findChild gives null when the name or the type does not fit, and the tests use the result
    // unchecked. Call it while the dialog is open.
    template <class Widget>
    Widget* Field(const char* name)
    {
        return dialog->findChild<Widget*>(QString::fromLatin1(name));
    }
    void Ok()
    {
        Field<QPushButton>("okButton")->click();
        // The closed dialog is deleted through a posted event. Sending it now destroys the dialog
        // before Ok returns, and dialog turns null. After a refused OK there is nothing to send
        // and the dialog stays.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Typed as a user types: only an edit replaces a stored password.
    void TypePassword(const QString& text)
    {
        auto* password = Field<QLineEdit>("passwordEdit");
        // Clears and fills the field by editing calls. setText would not count as an edit, because
        // QLineEdit does not send textEdited for it.
        password->selectAll();
        password->del();
        password->insert(text);
    }
    std::string Stored(const char* key, const char* section = "Smtp") const
    {
        // Reads the file again at each call, so it sees what is really stored. The default tells a
        // missing key from one with an empty value, and the tests rely on the difference.
        return platform::IniFile(ini).ReadString(section, key, "<absent>");
    }

    TempDir folder;
    // A path and not yet a file; it needs folder, which is declared before it for that reason.
    // Unless a test writes the file, it comes into being when the dialog stores something.
    std::string ini = folder.File("Mail.ini");
    Settings settings;
    FakeDialogs dialogs;
    std::unique_ptr<LoginSecrets> secrets;
    // Turns null by itself when the dialog is destroyed, which is how the tests tell a closed
    // dialog from one still open.
    QPointer<SettingsDialog> dialog;
};

// Opens every address of the sign-in in tests/support/test_browser.py, as
// the desktop's browser would, and waits for it at the end.
class TestBrowser : public QObject {
    Q_OBJECT

public:
    // Sends http addresses to the slot Open instead of the desktop. The slot is called by its
    // name, so renaming it has to be done here as well.
    TestBrowser() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open"); }
    ~TestBrowser() override
    {
        // The handler goes first, so that no address can reach an object that is being destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // The processes are children of this object and are deleted after this body. A QProcess
        // deleted while running kills its program, so each one gets up to 30 seconds to end by
        // itself.
        for (QProcess* browser : browsers_)
            browser->waitForFinished(30000);
    }
    QStringList opened;

public slots:
    void Open(const QUrl& url)
    {
        // Noted before the process starts, so a test sees the address even if the browser script
        // fails.
        opened << url.toString();
        auto* browser = new QProcess(this);
        // start does not wait for the script. Open returns at once, and the sign-in can go on and
        // answer the requests the script makes.
        browser->start(QStringLiteral(SENDOLIN_PYTHON),
                       {QStringLiteral(SENDOLIN_TEST_SUPPORT "/test_browser.py"), url.toString()});
        browsers_ << browser;
    }

private:
    QList<QProcess*> browsers_;
};

} // namespace

// The tests make an OpenSetup of their own, so no Mail.ini and no settings pass from one to the
// next. Those with a table run once for each row of the slot of the same name ending in _data.
class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheCurrentSettings()
    {
        OpenSetup s;
        s.Open();
        QCOMPARE(s.dialog->windowTitle(), QStringLiteral("Setup"));
        QCOMPARE(s.Field<QLineEdit>("serverEdit")->text(), QStringLiteral("mail.test"));
        QCOMPARE(s.Field<QLineEdit>("portEdit")->text(), QStringLiteral("25"));
        QCOMPARE(s.Field<QLineEdit>("accountEdit")->text(), QStringLiteral("ich"));
        // The password is shown as dots, so the mode of the field is checked here; what it shows
        // for a stored password has a test of its own.
        QCOMPARE(s.Field<QLineEdit>("passwordEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(s.Field<QComboBox>("loginTypeCombo")->currentText(), QStringLiteral("Simple Login"));
        // OpenSetup sets no security, so this is the default: encrypted if the server offers it.
        QCOMPARE(s.Field<QComboBox>("securityCombo")->currentText(), QStringLiteral("STARTTLS, wenn angeboten"));
        QCOMPARE(s.Field<QLineEdit>("sentObjectsEdit")->text(), QStringLiteral("Gesendet"));
        // Not closed by OK or Abbrechen, so the test has to delete it itself.
        delete s.dialog;
    }

    // The port as typed stands beside the number it has to become, and the texts of the two lists
    // beside their enum values. Together the rows cover the three login types and three of the
    // security modes.
    void okStoresInTheFileAndInThisRun_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("usedPort");
        QTest::addColumn<QString>("loginType");
        QTest::addColumn<LoginType>("storedLoginType");
        QTest::addColumn<QString>("security");
        QTest::addColumn<TlsMode>("storedSecurity");
        QTest::newRow("587, simple login, STARTTLS required") << "587" << 587 << "Simple Login" << LoginType::Password
                                                              << "STARTTLS erforderlich" << TlsMode::StartTlsRequired;
        // " 25 " has to be taken as 25: the blanks are dropped, not refused.
        QTest::newRow("blanks around 25, none, no encryption")
            << " 25 " << 25 << "None" << LoginType::None << "Keine" << TlsMode::None;
        // 65535 is the highest port there is and still has to pass.
        QTest::newRow("65535, OAuth 2.0, SSL/TLS")
            << "65535" << 65535 << "OAuth 2.0" << LoginType::OAuth << "SSL/TLS" << TlsMode::Implicit;
    }
    void okStoresInTheFileAndInThisRun()
    {
        QFETCH(QString, port);
        QFETCH(int, usedPort);
        QFETCH(QString, loginType);
        QFETCH(LoginType, storedLoginType);
        QFETCH(QString, security);
        QFETCH(TlsMode, storedSecurity);
        OpenSetup s;
        s.Open();
        s.Field<QLineEdit>("serverEdit")->setText(QStringLiteral("neu.example"));
        s.Field<QLineEdit>("portEdit")->setText(port);
        s.Field<QLineEdit>("accountEdit")->setText(QStringLiteral("du"));
        s.TypePassword(QStringLiteral("Kennwort!"));
        s.Field<QComboBox>("loginTypeCombo")->setCurrentText(loginType);
        s.Field<QComboBox>("securityCombo")->setCurrentText(security);
        s.Field<QLineEdit>("sentObjectsEdit")->setText(QStringLiteral("Ablage"));
        s.Ok();
        QVERIFY(s.dialog.isNull()); // closed and destroyed
        QCOMPARE(s.Stored("ServerName"), std::string("neu.example"));
        // Compared with the number and not with the typed text, so " 25 " has to be stored as
        // "25".
        QCOMPARE(s.Stored("ServerPort"), std::to_string(usedPort));
        QCOMPARE(s.Stored("ServerUser"), std::string("du"));
        // The file holds the scrambled form of the password, while the settings of this run,
        // checked below, hold it as typed.
        QCOMPARE(s.Stored("ServerPassword"), StoredPassword("Kennwort!"));
        QCOMPARE(s.Stored("SMTPAuthenticationType"), std::to_string(NumberOf(storedLoginType)));
        QCOMPARE(s.Stored("Security"), std::to_string(NumberOf(storedSecurity)));
        // The folder for sent objects is kept for this run, as the last check shows, but is not
        // written to Mail.ini.
        QCOMPARE(s.Stored("SentObjects"), std::string("<absent>"));
        QCOMPARE(s.settings.serverName, std::string("neu.example"));
        QVERIFY(s.settings.serverPort == usedPort);
        QCOMPARE(s.settings.serverPassword, std::string("Kennwort!"));
        QCOMPARE(s.settings.loginType, storedLoginType);
        QCOMPARE(s.settings.security, storedSecurity);
        QCOMPARE(s.settings.sentObjects, std::string("Ablage"));
    }

    // What a field shows when the settings hold no value, and when they hold
    // a password: an example or a note in grey, never a value and never the
    // password's length.
    void examplesAndAStoredPasswordAreHintsNotText_data()
    {
        // The hint for the password depends on whether one is stored: none gives an empty hint,
        // "geheim" gives a note that does not show its length.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("passwordHint");
        QTest::newRow("nothing stored") << ""
                                        << "";
        QTest::newRow("a password stored") << "geheim"
                                           << "(gespeichert)";
    }
    void examplesAndAStoredPasswordAreHintsNotText()
    {
        QFETCH(QString, password);
        QFETCH(QString, passwordHint);
        OpenSetup s;
        s.settings.serverName.clear();
        s.settings.serverUser.clear();
        s.settings.serverPassword = FromQString(password);
        s.Open();
        const std::pair<const char*, QString> hints[] = {{"serverEdit", "smtp.example.com"},
                                                         {"accountEdit", "your_login"},
                                                         {"passwordEdit", passwordHint}};
        for (const auto& [field, hint] : hints) {
            // The text has to be empty while the placeholder shows the hint. A hint put in as text
            // would be stored by OK as if it had been typed.
            QCOMPARE(s.Field<QLineEdit>(field)->text(), QString());
            QCOMPARE(s.Field<QLineEdit>(field)->placeholderText(), hint);
        }
        s.Ok();
        // Empty but present: OK writes the key with no value, since Stored would give "<absent>"
        // for a missing one.
        QCOMPARE(s.Stored("ServerName"), std::string());
        QCOMPARE(s.Stored("ServerUser"), std::string());
        // The field was empty at OK and was not edited, so the password from before has to stay.
        QCOMPARE(s.settings.serverPassword, FromQString(password));
        QCOMPARE(s.Stored("ServerPassword"), StoredPassword(FromQString(password)));
    }

    void anEditedPasswordFieldReplacesTheStoredPasswordEvenWhenEmptied()
    {
        OpenSetup s;
        s.Open();
        // Something has to be typed first. In an empty field there is nothing to delete, so
        // emptying it at once would be no edit and the old password would stay.
        s.TypePassword(QStringLiteral("x"));
        s.TypePassword(QString());
        s.Ok();
        QCOMPARE(s.settings.serverPassword, std::string());
        // The key is there with an empty value. A missing key would read as "<absent>".
        QCOMPARE(s.Stored("ServerPassword"), std::string());
    }

    // Setup opened on what Mail.ini holds, and OK at once, changes nothing
    // in it, whatever the login type and the security.
    void okWithoutChangesKeepsEveryStoredLoginType_data()
    {
        QTest::addColumn<LoginType>("loginType");
        QTest::addColumn<TlsMode>("security");
        QTest::newRow("None, no encryption") << LoginType::None << TlsMode::None;
        QTest::newRow("Simple Login, STARTTLS when offered") << LoginType::Password << TlsMode::StartTlsIfOffered;
        QTest::newRow("OAuth 2.0, STARTTLS required") << LoginType::OAuth << TlsMode::StartTlsRequired;
        QTest::newRow("OAuth 2.0, SSL/TLS") << LoginType::OAuth << TlsMode::Implicit;
    }
    void okWithoutChangesKeepsEveryStoredLoginType()
    {
        QFETCH(LoginType, loginType);
        QFETCH(TlsMode, security);
        OpenSetup s;
        // The whole file as the dialog would write it, with its line ends and an empty
        // ClientSecret, because it is compared byte for byte at the end. A new key that OK stores,
        // or another order of the keys, shows up here.
        const std::string mailIni = "[Smtp]\r\nServerName=smtp.office365.com\r\nServerPort=587\r\n"
                                    "ServerUser=erika@example.com\r\nServerPassword=" +
                                    StoredPassword("geheim") +
                                    "\r\nSMTPAuthenticationType=" + std::to_string(NumberOf(loginType)) +
                                    "\r\nSecurity=" + std::to_string(NumberOf(security)) +
                                    "\r\n[OAuth2]\r\nProvider=microsoft\r\nClientId=app-123\r\n"
                                    "Tenant=contoso.onmicrosoft.com\r\nFlow=device\r\nClientSecret=\r\n";
        s.folder.Write("Mail.ini", mailIni);
        // Both sections are read from the same content, and the settings are filled from it before
        // the dialog opens, so what it shows and what the file holds agree.
        const platform::IniContent stored = platform::IniContent::Read(s.ini);
        s.settings.ReadSmtp(stored);
        s.settings.oauth = ReadOAuthSection(stored);
        // Checked before the dialog opens, so that an error in reading is not taken for one of the
        // dialog.
        QCOMPARE(s.settings.loginType, loginType);
        s.Open();
        s.Ok();
        QVERIFY(s.dialog.isNull());
        QCOMPARE(s.dialogs.errors, QStringList());
        // The comparison covers the order of the keys and the line ends too. The file has no key
        // "Versand", and OK must not add one for the default transport.
        QCOMPARE(TempDir::Read(s.ini), mailIni);
        QCOMPARE(s.settings.loginType, loginType);
        QCOMPARE(s.settings.security, security);
    }

    // A port that is no number from 1 to 65535 is refused: nothing is
    // stored and the dialog stays open at the port.
    void aPortThatIsNotFrom1To65535IsRefused_data()
    {
        QTest::addColumn<QString>("port");
        // A reader that stops at the first letter would take this for 4002.
        QTest::newRow("letters after the number") << "4002b";
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        // In 16 bits 65536 would wrap round to 0.
        QTest::newRow("one beyond") << "65536";
        QTest::newRow("negative") << "-587";
    }
    void aPortThatIsNotFrom1To65535IsRefused()
    {
        QFETCH(QString, port);
        OpenSetup s;
        s.Open();
        // A change that would be valid by itself. It must not be stored either while the port is
        // refused.
        s.Field<QLineEdit>("serverEdit")->setText(QStringLiteral("neu.example"));
        s.Field<QLineEdit>("portEdit")->setText(port);
        s.Ok();
        QCOMPARE(s.dialogs.errors, QStringList{"Der Port muss eine Zahl von 1 bis 65535 sein"});
        QVERIFY(!s.dialog.isNull());
        // The dialog is asked and not the application, because a window keeps its focus widget
        // even when it is not the active one.
        QCOMPARE(s.dialog->focusWidget(), s.Field<QLineEdit>("portEdit"));
        // The file must not even have been created, so the port is checked before anything is
        // written.
        QVERIFY(!QFile::exists(QString::fromStdString(s.ini)));
        QVERIFY(s.settings.serverPort == 25);
        QCOMPARE(s.settings.serverName, std::string("mail.test"));
        delete s.dialog;
    }

    // On a small screen at a large scale the fields scroll; OK and
    // Abbrechen stay on the screen.
    void theDialogFitsOnItsScreen()
    {
        OpenSetup s;
        s.Open();
        // The available area leaves out the panels of the desktop, so it can be smaller than the
        // screen.
        const QRect screen = s.dialog->screen()->availableGeometry();
        QVERIFY(s.dialog->width() <= screen.width());
        QVERIFY(s.dialog->height() <= screen.height());
        QVERIFY(s.dialog->findChild<QScrollArea*>(QStringLiteral("settingsScroll")) != nullptr);
        // The 1280 by 800 screen at 200 %: 640 by 400 of the dialog's
        // pixels, with room for the title and a panel.
        QVERIFY(s.dialog->minimumSizeHint().height() <= 340);
        // 600 of the 640 pixels in width, as 340 of the 400 in height above. The size hint is used
        // because it tells how far the window can shrink, whatever the screen of the test machine.
        QVERIFY(s.dialog->minimumSizeHint().width() <= 600);
        delete s.dialog;
    }

    void closingWithoutOkChangesNothing_data()
    {
        QTest::addColumn<bool>("byCancelButton");
        QTest::newRow("Abbrechen") << true;
        QTest::newRow("close box") << false;
    }
    void closingWithoutOkChangesNothing()
    {
        QFETCH(bool, byCancelButton);
        OpenSetup s;
        s.Open();
        s.Field<QLineEdit>("serverEdit")->setText(QStringLiteral("anders.example"));
        s.TypePassword(QStringLiteral("anders"));
        // Both ways have to end the same: the dialog destroyed, the typed values lost.
        if (byCancelButton) {
            QCOMPARE(s.Field<QPushButton>("cancelButton")->text(), QStringLiteral("Abbrechen"));
            s.Field<QPushButton>("cancelButton")->click();
        } else {
            s.dialog->close();
        }
        // The dialog was not closed through Ok, which does this by itself, so the pending deletion
        // is carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(s.dialog.isNull());
        // The file does not exist and the settings still hold the values of OpenSetup: edits stay
        // in the fields until OK.
        QCOMPARE(s.Stored("ServerName"), std::string("<absent>"));
        QCOMPARE(s.settings.serverName, std::string("mail.test"));
        QCOMPARE(s.settings.serverPassword, std::string("geheim"));
    }

    void aPasswordThatCannotBeStoredIsRefused()
    {
        OpenSetup s;
        s.Open();
        // This character's code page 1252 byte scrambles into a line end,
        // which would cut the stored value.
        s.TypePassword(QString(QChar(0x0A ^ SENDOLIN_SCRAMBLE_KEY)));
        // Makes sure that the field took the character and that it really is one that cannot be
        // stored. Scrambling it with the same key gives 0x0A again, the line end. Without this
        // check the error below could have another cause.
        QVERIFY(!IsStorablePassword(FromQString(s.Field<QLineEdit>("passwordEdit")->text())));
        s.Ok();
        QCOMPARE(s.dialogs.errors.size(), 1);
        QVERIFY(!s.dialog.isNull());
        // The refusal comes before the writing, so Mail.ini has no password entry, and this run
        // keeps its old one.
        QCOMPARE(s.Stored("ServerPassword"), std::string("<absent>"));
        QCOMPARE(s.settings.serverPassword, std::string("geheim"));
        delete s.dialog;
    }

    void choosingAProviderFillsInItsServer_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("security");
        QTest::newRow("Microsoft 365") << "Microsoft 365"
                                       << "smtp.office365.com"
                                       << "587"
                                       << "STARTTLS erforderlich";
        QTest::newRow("Google") << "Google"
                                << "smtp.gmail.com"
                                << "465"
                                << "SSL/TLS";
        // This choice brings no server of its own, so the values OpenSetup put in have to stay.
        QTest::newRow("own provider: as it was") << "eigener Anbieter"
                                                 << "mail.test"
                                                 << "25"
                                                 << "STARTTLS, wenn angeboten";
    }
    void choosingAProviderFillsInItsServer()
    {
        QFETCH(QString, provider);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, security);
        OpenSetup s;
        s.Open();
        // The provider belongs to the OAuth group, which is disabled for the password login that
        // OpenSetup sets.
        s.Field<QComboBox>("loginTypeCombo")->setCurrentText(QStringLiteral("OAuth 2.0"));
        auto* providers = s.Field<QComboBox>("providerCombo");
        const int index = providers->findText(provider);
        // findText gives -1 for a text not in the list, and setCurrentIndex(-1) would just clear
        // the choice.
        QVERIFY(index >= 0);
        providers->setCurrentIndex(index);
        // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the
        // test sends it itself.
        emit providers->activated(index);
        QCOMPARE(s.Field<QLineEdit>("serverEdit")->text(), server);
        QCOMPARE(s.Field<QLineEdit>("portEdit")->text(), port);
        QCOMPARE(s.Field<QComboBox>("securityCombo")->currentText(), security);
        // Of the three providers in the table Microsoft 365 alone uses a tenant.
        QCOMPARE(s.Field<QLineEdit>("tenantEdit")->isEnabled(), provider == QStringLiteral("Microsoft 365"));
        delete s.dialog;
    }

    void aSetupWithoutServerStartsFromTheSendersProvider_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("note");
        QTest::newRow("GMX") << "max@gmx.de"
                             << "GMX"
                             << "mail.gmx.net"
                             << "587"
                             << "STARTTLS erforderlich"
                             << "Simple Login"
                             << "„Zugriff über POP3 und IMAP erlauben“";
        QTest::newRow("Yahoo") << "max@yahoo.de"
                               << "Yahoo"
                               << "smtp.mail.yahoo.com"
                               << "465"
                               << "SSL/TLS"
                               << "Simple Login"
                               << "„App-Passwort generieren“";
        QTest::newRow("Outlook.com: OAuth 2.0") << "max@hotmail.de"
                                                << "Outlook.com"
                                                << "smtp-mail.outlook.com"
                                                << "587"
                                                << "STARTTLS erforderlich"
                                                << "OAuth 2.0"
                                                << "Mandant „consumers“";
        // For an unknown domain the fields keep the defaults of empty settings, and the note stays
        // empty.
        QTest::newRow("a domain of its own: nothing filled in") << "max@firma.de"
                                                                << "eigene Einstellungen"
                                                                << ""
                                                                << "25"
                                                                << "STARTTLS, wenn angeboten"
                                                                << "None"
                                                                << "";
    }
    void aSetupWithoutServerStartsFromTheSendersProvider()
    {
        QFETCH(QString, sender);
        QFETCH(QString, listed);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, security);
        QFETCH(QString, login);
        QFETCH(QString, note);
        OpenSetup s;
        // Drops the server, login and password that OpenSetup put in. With a stored server the
        // sender would not be asked for its provider.
        s.settings = Settings();
        s.settings.personalEmail = sender.toStdString();
        s.Open();
        QCOMPARE(s.Field<QComboBox>("mailProviderCombo")->currentText(), listed);
        QCOMPARE(s.Field<QLineEdit>("serverEdit")->text(), server);
        QCOMPARE(s.Field<QLineEdit>("portEdit")->text(), port);
        QCOMPARE(s.Field<QComboBox>("securityCombo")->currentText(), security);
        QCOMPARE(s.Field<QComboBox>("loginTypeCombo")->currentText(), login);
        // isVisibleTo tells whether the note would show together with the dialog, so the result
        // does not depend on the dialog being on the screen.
        QCOMPARE(s.Field<QLabel>("mailProviderNote")->isVisibleTo(s.dialog), !note.isEmpty());
        // For the domain of its own note is empty, and contains is true for an empty text; that
        // row is decided by the visibility above.
        QVERIFY(s.Field<QLabel>("mailProviderNote")->text().contains(note));
        // For Outlook.com the login is OAuth 2.0, so the fields of the OAuth group have to be
        // filled in as well: Microsoft 365 as provider and "consumers" as tenant.
        if (login == QStringLiteral("OAuth 2.0")) {
            QCOMPARE(s.Field<QComboBox>("providerCombo")->currentText(), QStringLiteral("Microsoft 365"));
            QCOMPARE(s.Field<QLineEdit>("tenantEdit")->text(), QStringLiteral("consumers"));
        }
        // Nothing is stored before OK; OK stores what was filled in.
        QCOMPARE(s.Stored("ServerName"), std::string("<absent>"));
        // The row without a known provider ends here, since there is nothing filled in that OK
        // could store.
        if (server.isEmpty()) {
            delete s.dialog;
            return;
        }
        // With no account stored, the full address of the sender is proposed as the login name.
        QCOMPARE(s.Field<QLineEdit>("accountEdit")->text(), sender);
        s.Ok();
        QCOMPARE(s.Stored("ServerName"), server.toStdString());
        QCOMPARE(s.Stored("ServerPort"), port.toStdString());
        QCOMPARE(s.Stored("ServerUser"), sender.toStdString());
        QCOMPARE(QString::fromStdString(s.settings.serverName), server);
    }

    void theListFillsInAProviderAndATypedServerLeavesIt()
    {
        OpenSetup s;
        // The stored server and the sender belong to different providers. The list has to follow
        // the server, so it shows WEB.DE and not GMX.
        s.settings.serverName = "smtp.web.de";
        s.settings.personalEmail = "max@gmx.de";
        s.Open();
        auto* list = s.Field<QComboBox>("mailProviderCombo");
        QCOMPARE(list->currentText(), QStringLiteral("WEB.DE"));
        QCOMPARE(s.Field<QLineEdit>("serverEdit")->text(), QStringLiteral("smtp.web.de"));
        // A stored provider's server brings its note: where the access is allowed.
        QVERIFY(s.Field<QLabel>("mailProviderNote")->isVisibleTo(s.dialog));
        QVERIFY(s.Field<QLabel>("mailProviderNote")->text().contains(QStringLiteral("WEB.DE-Postfachs")));
        const int index = list->findText(QStringLiteral("T-Online"));
        // Index 0 is the entry for own settings and -1 means not found, so a real provider has to
        // be above 0.
        QVERIFY(index > 0);
        list->setCurrentIndex(index);
        // Sent by hand, as setCurrentIndex does not send it; the fields are filled in on this
        // signal.
        emit list->activated(index);
        QCOMPARE(s.Field<QLineEdit>("serverEdit")->text(), QStringLiteral("securesmtp.t-online.de"));
        QCOMPARE(s.Field<QLineEdit>("portEdit")->text(), QStringLiteral("465"));
        QCOMPARE(s.Field<QComboBox>("securityCombo")->currentText(), QStringLiteral("SSL/TLS"));
        // The account was already there and stays, unlike in the test above, where an empty one is
        // filled with the sender's address.
        QCOMPARE(s.Field<QLineEdit>("accountEdit")->text(), QStringLiteral("ich"));
        QVERIFY(s.Field<QLabel>("mailProviderNote")->text().contains(QStringLiteral("E-Mail-Passwort")));
        // Key events reach the field as a user's typing does. With the "x" the server is no longer
        // that of T-Online, so the list has to go back to its first entry.
        QTest::keyClicks(s.Field<QLineEdit>("serverEdit"), QStringLiteral("x"));
        QCOMPARE(list->currentIndex(), 0);
        delete s.dialog;
    }

    void okStoresTheOAuthSettingsAndThisRunUsesThem()
    {
        OpenSetup s;
        s.Open();
        // With the password login the OAuth fields do not apply. Choosing the login type has to
        // enable them at once, before any OK.
        QVERIFY(!s.Field<QGroupBox>("oauthGroup")->isEnabled());
        s.Field<QComboBox>("loginTypeCombo")->setCurrentText(QStringLiteral("OAuth 2.0"));
        QVERIFY(s.Field<QGroupBox>("oauthGroup")->isEnabled());
        s.Field<QComboBox>("providerCombo")->setCurrentText(QStringLiteral("Microsoft 365"));
        s.Field<QLineEdit>("clientIdEdit")->setText(QStringLiteral("app-123"));
        s.Field<QLineEdit>("tenantEdit")->setText(QStringLiteral("contoso.onmicrosoft.com"));
        s.Field<QLineEdit>("clientSecretEdit")->setText(QStringLiteral("geheim-456"));
        // The second entry is the sign-in with a device code, stored below as "device".
        s.Field<QComboBox>("flowCombo")->setCurrentIndex(1);
        s.Ok();
        // The login type is stored as its number, and 2 stands for OAuth 2.0.
        QCOMPARE(s.Stored("SMTPAuthenticationType"), std::string("2"));
        QCOMPARE(s.Stored("Provider", "OAuth2"), std::string("microsoft"));
        QCOMPARE(s.Stored("ClientId", "OAuth2"), std::string("app-123"));
        QCOMPARE(s.Stored("Tenant", "OAuth2"), std::string("contoso.onmicrosoft.com"));
        QCOMPARE(s.Stored("Flow", "OAuth2"), std::string("device"));
        QCOMPARE(s.Stored("ClientSecret", "OAuth2"), std::string("geheim-456"));
        QVERIFY(s.settings.oauth.has_value());
        // The tenant typed above has become part of the address: OK works out the addresses for
        // this run from provider and tenant, without a restart.
        QCOMPARE(s.settings.oauth->tokenUrl,
                 std::string("https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/token"));
        QCOMPARE(s.settings.oauth->flow, oauth::SignInFlow::Device);
    }

    void theTransportChoiceDisablesWhatDoesNotApplyAndIsStored_data()
    {
        // smtpFields says whether the fields of the SMTP server are usable with the transport. The
        // last three columns are the value stored in Mail.ini, the name of the transport in this
        // run, and the scope asked for at the sign-in.
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("smtpFields");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("scope");
        // The default stays out of a file that never named a transport.
        QTest::newRow("SMTP") << "SMTP-Server"
                              << "Microsoft 365" << true << "<absent>"
                              << "SMTP"
                              << "https://outlook.office.com/SMTP.Send offline_access";
        QTest::newRow("Graph") << "Microsoft Graph"
                               << "Microsoft 365" << false << "Graph"
                               << "Graph"
                               << "https://graph.microsoft.com/Mail.Send offline_access";
        QTest::newRow("Gmail") << "Gmail-API"
                               << "Google" << false << "Gmail"
                               << "Gmail"
                               << "https://www.googleapis.com/auth/gmail.send";
    }

    void theTransportChoiceDisablesWhatDoesNotApplyAndIsStored()
    {
        QFETCH(QString, transport);
        QFETCH(QString, provider);
        QFETCH(bool, smtpFields);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, scope);
        OpenSetup s;
        // Set before Open, so the dialog starts with OAuth and its group is enabled from the
        // beginning.
        s.settings.loginType = LoginType::OAuth;
        s.Open();
        QCOMPARE(s.Field<QComboBox>("transportCombo")->currentText(), QStringLiteral("SMTP-Server"));
        s.Field<QComboBox>("transportCombo")->setCurrentText(transport);
        // Server, port, login type, security and password matter to SMTP alone and go grey for the
        // two web interfaces. The message names the field that failed.
        for (const char* name : {"serverEdit", "portEdit", "loginTypeCombo", "securityCombo", "passwordEdit"})
            QVERIFY2(s.Field<QWidget>(name)->isEnabled() == smtpFields, name);
        // The sign-in and the account are needed with each of the three transports, so they stay
        // enabled.
        QVERIFY(s.Field<QGroupBox>("oauthGroup")->isEnabled());
        QVERIFY(s.Field<QLineEdit>("accountEdit")->isEnabled());
        s.Field<QComboBox>("providerCombo")->setCurrentText(provider);
        s.Field<QLineEdit>("clientIdEdit")->setText(QStringLiteral("app-123"));
        s.Ok();
        QCOMPARE(QString::fromStdString(s.Stored("Versand")), stored);
        // Asks the settings for the transport in use, so the choice has to count at once and not
        // after the next start.
        QCOMPARE(QString::fromStdString(std::string(NameOf(s.settings.Transport()))), name);
        QVERIFY(s.settings.oauth.has_value());
        // The scope depends on the provider and the transport together: Microsoft 365 gives
        // SMTP.Send or Mail.Send. Both come with offline_access, without which Microsoft hands out
        // no refresh token.
        QCOMPARE(QString::fromStdString(s.settings.oauth->scope), scope);
    }

    void aPasswordLoginGetsNoOAuthSection()
    {
        OpenSetup s;
        s.Open();
        s.Ok();
        // OK stores the SMTP values, but with a password login it must not leave OAuth entries
        // that nobody chose.
        QCOMPARE(s.Stored("Provider", "OAuth2"), std::string("<absent>"));
    }

    void theDialogSaysWhereTheSecretsAreKept()
    {
        OpenSetup inFile;
        inFile.Open();
        // Without a keyring the label names the full path of the file that holds the secrets.
        QVERIFY(inFile.Field<QLabel>("secretPlaceLabel")->text().contains(QString::fromStdString(inFile.ini)));
        delete inFile.dialog;

        OpenSetup inKeyring;
        auto keyring = std::make_unique<MemorySecretStore>();
        // The store is handed over to the secrets below, so a reference is kept to look into it
        // afterwards. It is valid as long as inKeyring lives.
        MemorySecretStore& kept = *keyring;
        // The password starts out in the file, so that OK has something to move into the keyring.
        inKeyring.folder.Write("Mail.ini", "[Smtp]\nServerPassword=" + StoredPassword("geheim") + "\n");
        inKeyring.Open(std::move(keyring));
        QVERIFY(inKeyring.Field<QLabel>("secretPlaceLabel")->text().contains(QStringLiteral("Schlüsselbund")));
        inKeyring.Ok();
        // The entry is filed under account and server, "ich" and "mail.test" joined by an @,
        // together with the kind of secret.
        QCOMPARE(kept.Load("ich@mail.test", "Password"), std::optional<std::string>("geheim"));
        // Once the keyring holds the password, the file keeps the key with an empty value.
        QCOMPARE(inKeyring.Stored("ServerPassword"), std::string());
    }

    // "Anmelden…" stores the settings, opens the provider's page through the
    // desktop, shows its address and keeps the tokens.
    void signingInOpensTheBrowserAndKeepsTheTokens()
    {
        FakeIdentityProvider provider;
        OpenSetup s;
        // A provider of its own kind whose two addresses lead to the fake one on this machine.
        // They are put into the file and read from there, because the dialog is given the settings
        // as they come out of Mail.ini.
        s.folder.Write("Mail.ini", "[OAuth2]\nProvider=custom\nAuthorizeUrl=" + provider.Url("/authorize") +
                                       "\nTokenUrl=" + provider.Url("/token") + "\n");
        s.settings.oauth = ReadOAuthSection(platform::IniContent::Read(s.ini));
        // Has to exist before the button is clicked, or the address would go to the real desktop.
        TestBrowser browser;
        s.Open();
        s.Field<QComboBox>("loginTypeCombo")->setCurrentText(QStringLiteral("OAuth 2.0"));
        s.Field<QLineEdit>("clientIdEdit")->setText(QString::fromLatin1(kTestClientId));
        // The checks below do not wait, so the click has to come back with the sign-in finished.
        s.Field<QPushButton>("signInButton")->click();

        QCOMPARE(s.dialogs.errors, QStringList());
        QCOMPARE(browser.opened.size(), 1);
        QVERIFY(browser.opened.front().startsWith(QString::fromStdString(provider.Url("/authorize?"))));
        // The address is shown as well, so that a user can open it by hand where no browser comes
        // up.
        QVERIFY(s.Field<QPlainTextEdit>("signInStatus")->toPlainText().contains(browser.opened.front()));
        // OK was not clicked: the sign-in stores the settings itself, since it works with the
        // client ID typed in the dialog.
        QCOMPARE(s.Stored("ClientId", "OAuth2"), std::string(kTestClientId));
        // The key carries account and server, so tokens of different accounts can stand side by
        // side in one file.
        const std::string refreshToken =
            platform::IniFile(s.ini).ReadString("OAuth2", "RefreshToken:ich@mail.test", "");
        // The stored value is scrambled like a password. rfind with position 0 finds the text at
        // the very beginning or not at all.
        QVERIFY(PasswordFromStored(refreshToken).rfind("refresh-", 0) == 0);
        struct stat info {};
        QCOMPARE(::stat(s.ini.c_str(), &info), 0);
        // The file now holds a token, so its owner alone may read and write it.
        QCOMPARE(info.st_mode & 0777, 0600u);
        delete s.dialog;
    }

    // The values as the dialog shows them, typed password included, go to
    // the test; nothing is stored.
    void connectionTestTestsTheShownValuesBeforeTheyAreSaved()
    {
        SmtpResponder responder;
        // The server offers PLAIN as its one login method and no STARTTLS, so the test of the
        // connection has no other way to log in.
        responder.replies["EHLO"] = "250-fake.test\r\n250 AUTH PLAIN";
        responder.replies["AUTH"] = "235 2.7.0 Angemeldet";
        FakeServer server(responder);
        OpenSetup s;
        s.Open();
        s.Field<QLineEdit>("serverEdit")->setText(QStringLiteral("127.0.0.1"));
        // The fake server listens on a port of its own choosing, which has to be typed in like the
        // rest.
        s.Field<QLineEdit>("portEdit")->setText(QString::number(server.Port()));
        s.Field<QComboBox>("securityCombo")->setCurrentText(QStringLiteral("Keine"));
        s.TypePassword(QStringLiteral("Kennwort!"));
        s.Field<QPushButton>("connectionTestButton")->click();
        auto* result = s.dialog->findChild<ConnectionTestDialog*>();
        QVERIFY(result != nullptr);
        // The test talks to the server while the event loop runs, so the result is awaited before
        // the steps are read.
        QTRY_VERIFY(result->Finished());
        auto* steps = result->findChild<QListWidget*>(QStringLiteral("testStepList"));
        QCOMPARE(steps->count(), 3);
        // The account in this line is the one OpenSetup set, which the dialog shows although
        // nothing was typed there.
        QCOMPARE(steps->item(2)->text(), QStringLiteral("Anmeldung – in Ordnung: als „ich“ mit PLAIN"));
        result->close();
        // Carries out the deletion of the closed result window before the setup dialog goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // AUTH PLAIN of "ich" and the typed password (RFC 4616).
        const std::vector<std::string> lines = server.Lines();
        // The text is Base64 for a zero byte, "ich", another zero byte and "Kennwort!". It holds
        // the typed password and not "geheim" from the settings.
        QVERIFY(std::find(lines.begin(), lines.end(), "AUTH PLAIN AGljaABLZW5ud29ydCE=") != lines.end());
        QCOMPARE(s.Stored("ServerName"), std::string("<absent>"));
        delete s.dialog;
    }

    void aFileThatCannotBeWrittenIsReportedAndTheDialogCloses()
    {
        OpenSetup s;
        // The folder "fehlt" does not exist, so the file cannot be created. The path has to be
        // changed before Open, which hands it to the dialog and the secrets.
        s.ini = s.folder.File("fehlt/Mail.ini");
        s.Open();
        s.Ok();
        QCOMPARE(s.dialogs.errors,
                 QStringList{QString::fromStdString("In " + s.ini + " kann nicht geschrieben werden")});
        // Unlike a wrong port, a failed write does not keep the dialog open: the error is reported
        // once and the dialog closes.
        QVERIFY(s.dialog.isNull());
    }
};

static RegisterAppTest<SettingsDialogTest> registerSettingsDialog("SettingsDialog");

} // namespace sendolin::test

#include "SettingsDialogTest.moc"
