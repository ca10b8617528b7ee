// The Setup dialog: what it shows, and what its OK stores in Mail.ini and in
// the settings of this run.
#include "AppTests.h"

#include "app/Settings.h"
#include "app/Mtools.h"
#include "app/SettingsDialog.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace sendolin::test {

namespace {

struct OpenSetup {
    OpenSetup()
    {
        MailSettings = Settings{};
        MailSettings.ServerName = "mail.test";
        MailSettings.ServerPort = 25;
        MailSettings.ServerUser = "ich";
        MailSettings.ServerPassword = "geheim";
        MailSettings.SMTPAuthenticationType = 1;
        MailSettings.SentObjects = "Gesendet";
    }
    SettingsDialog* Open()
    {
        dialog = new SettingsDialog(nullptr, dialogs, ini);
        return dialog;
    }
    template <class Widget>
    Widget* Field(const char* name) { return dialog->findChild<Widget*>(QString::fromLatin1(name)); }
    void Ok()
    {
        Field<QPushButton>("BitBtn1")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Stored(const char* key) const { return platform::IniFile(ini).ReadString("Smtp", key, "<absent>"); }

    TempDir folder;
    std::string ini = folder.File("Mail.ini");
    FakeDialogs dialogs;
    QPointer<SettingsDialog> dialog;
};

} // namespace

class SetupTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheCurrentSettings()
    {
        OpenSetup s;
        s.Open();
        QCOMPARE(s.dialog->windowTitle(), QStringLiteral("Setup"));
        QCOMPARE(s.Field<QLineEdit>("SMTPServer")->text(), QStringLiteral("mail.test"));
        QCOMPARE(s.Field<QLineEdit>("SMTPPort")->text(), QStringLiteral("25"));
        QCOMPARE(s.Field<QLineEdit>("edtAccount")->text(), QStringLiteral("ich"));
        QCOMPARE(s.Field<QLineEdit>("edtPassword")->text(), QStringLiteral("geheim"));
        QCOMPARE(s.Field<QLineEdit>("edtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(s.Field<QComboBox>("cboAuthType")->currentText(), QStringLiteral("Simple Login"));
        QCOMPARE(s.Field<QComboBox>("cboSecurity")->currentText(), QStringLiteral("STARTTLS, wenn angeboten"));
        QCOMPARE(s.Field<QLineEdit>("sentobjects")->text(), QStringLiteral("Gesendet"));
        delete s.dialog;
    }

    void okStoresInTheFileAndInThisRun_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("usedPort");
        QTest::addColumn<int>("authType");
        QTest::addColumn<int>("security");
        QTest::newRow("587, simple login, STARTTLS required") << "587" << 587 << 1 << 2;
        QTest::newRow("not a number, none, no encryption") << "abc" << 110 << 0 << 0;
    }
    void okStoresInTheFileAndInThisRun()
    {
        QFETCH(QString, port);
        QFETCH(int, usedPort);
        QFETCH(int, authType);
        QFETCH(int, security);
        OpenSetup s;
        s.Open();
        s.Field<QLineEdit>("SMTPServer")->setText(QStringLiteral("neu.example"));
        s.Field<QLineEdit>("SMTPPort")->setText(port);
        s.Field<QLineEdit>("edtAccount")->setText(QStringLiteral("du"));
        s.Field<QLineEdit>("edtPassword")->setText(QStringLiteral("Kennwort!"));
        s.Field<QComboBox>("cboAuthType")->setCurrentIndex(authType);
        s.Field<QComboBox>("cboSecurity")->setCurrentIndex(security);
        s.Field<QLineEdit>("sentobjects")->setText(QStringLiteral("Ablage"));
        s.Ok();
        QVERIFY(s.dialog.isNull());  // closed and destroyed
        QCOMPARE(s.Stored("ServerName"), std::string("neu.example"));
        QCOMPARE(s.Stored("ServerPort"), port.toStdString());
        QCOMPARE(s.Stored("ServerUser"), std::string("du"));
        QCOMPARE(s.Stored("ServerPassword"), ScramblePassword("Kennwort!"));
        QCOMPARE(s.Stored("SMTPAuthenticationType"), std::to_string(authType));
        QCOMPARE(s.Stored("Security"), std::to_string(security));
        QCOMPARE(s.Stored("SentObjects"), std::string("<absent>"));
        QCOMPARE(MailSettings.ServerName, std::string("neu.example"));
        QCOMPARE(MailSettings.ServerPort, usedPort);
        QCOMPARE(MailSettings.ServerPassword, std::string("Kennwort!"));
        QCOMPARE(MailSettings.SMTPAuthenticationType, authType);
        QCOMPARE(MailSettings.Security, security);
        QCOMPARE(MailSettings.SentObjects, std::string("Ablage"));
    }

    void anUnknownAuthenticationTypeSelectsNothingAndStoresMinusOne()
    {
        OpenSetup s;
        MailSettings.SMTPAuthenticationType = 5;
        s.Open();
        QCOMPARE(s.Field<QComboBox>("cboAuthType")->currentIndex(), -1);
        s.Ok();
        QCOMPARE(s.Stored("SMTPAuthenticationType"), std::string("-1"));
        QCOMPARE(MailSettings.SMTPAuthenticationType, -1);
    }

    void closingWithoutOkChangesNothing()
    {
        OpenSetup s;
        s.Open();
        s.Field<QLineEdit>("SMTPServer")->setText(QStringLiteral("anders.example"));
        s.dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.Stored("ServerName"), std::string("<absent>"));
        QCOMPARE(MailSettings.ServerName, std::string("mail.test"));
    }

    void aPasswordThatCannotBeStoredIsRefused()
    {
        OpenSetup s;
        s.Open();
        // This character scrambles into a line end, which would cut the stored value.
        s.Field<QLineEdit>("edtPassword")->setText(ToQString(std::string(1, static_cast<char>(0x0A ^ SENDOLIN_SCRAMBLE_KEY))));
        QVERIFY(!IsStorablePassword(FromQString(s.Field<QLineEdit>("edtPassword")->text())));
        s.Ok();
        QCOMPARE(s.dialogs.Errors.size(), 1);
        QVERIFY(!s.dialog.isNull());
        QCOMPARE(s.Stored("ServerPassword"), std::string("<absent>"));
        QCOMPARE(MailSettings.ServerPassword, std::string("geheim"));
        delete s.dialog;
    }

    void aFileThatCannotBeWrittenIsReportedAndTheDialogCloses()
    {
        OpenSetup s;
        s.ini = s.folder.File("fehlt/Mail.ini");
        s.Open();
        s.Ok();
        QCOMPARE(s.dialogs.Errors, QStringList{QString::fromStdString("In " + s.ini + " kann nicht geschrieben werden")});
        QVERIFY(s.dialog.isNull());
    }
};

static RegisterAppTest<SetupTest> registerSetup("Setup");

} // namespace sendolin::test

#include "SettingsDialogTest.moc"
