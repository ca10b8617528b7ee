// The Setup dialog: what it shows, and what its OK stores in Mail.ini and in
// the settings of this run.
#include "AppTests.h"

#include "app/Settings.h"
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
        settings.serverName = "mail.test";
        settings.serverPort = 25;
        settings.serverUser = "ich";
        settings.serverPassword = "geheim";
        settings.authenticationType = 1;
        settings.sentObjects = "Gesendet";
    }
    SettingsDialog* Open()
    {
        dialog = new SettingsDialog(nullptr, settings, dialogs, ini);
        return dialog;
    }
    template <class Widget>
    Widget* Field(const char* name) { return dialog->findChild<Widget*>(QString::fromLatin1(name)); }
    void Ok()
    {
        Field<QPushButton>("okButton")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Stored(const char* key) const { return platform::IniFile(ini).ReadString("Smtp", key, "<absent>"); }

    TempDir folder;
    std::string ini = folder.File("Mail.ini");
    Settings settings;
    FakeDialogs dialogs;
    QPointer<SettingsDialog> dialog;
};

} // namespace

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
        QCOMPARE(s.Field<QLineEdit>("passwordEdit")->text(), QStringLiteral("geheim"));
        QCOMPARE(s.Field<QLineEdit>("passwordEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(s.Field<QComboBox>("authTypeCombo")->currentText(), QStringLiteral("Simple Login"));
        QCOMPARE(s.Field<QComboBox>("securityCombo")->currentText(), QStringLiteral("STARTTLS, wenn angeboten"));
        QCOMPARE(s.Field<QLineEdit>("sentObjectsEdit")->text(), QStringLiteral("Gesendet"));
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
        s.Field<QLineEdit>("serverEdit")->setText(QStringLiteral("neu.example"));
        s.Field<QLineEdit>("portEdit")->setText(port);
        s.Field<QLineEdit>("accountEdit")->setText(QStringLiteral("du"));
        s.Field<QLineEdit>("passwordEdit")->setText(QStringLiteral("Kennwort!"));
        s.Field<QComboBox>("authTypeCombo")->setCurrentIndex(authType);
        s.Field<QComboBox>("securityCombo")->setCurrentIndex(security);
        s.Field<QLineEdit>("sentObjectsEdit")->setText(QStringLiteral("Ablage"));
        s.Ok();
        QVERIFY(s.dialog.isNull());  // closed and destroyed
        QCOMPARE(s.Stored("ServerName"), std::string("neu.example"));
        QCOMPARE(s.Stored("ServerPort"), port.toStdString());
        QCOMPARE(s.Stored("ServerUser"), std::string("du"));
        QCOMPARE(s.Stored("ServerPassword"), StoredPassword("Kennwort!"));
        QCOMPARE(s.Stored("SMTPAuthenticationType"), std::to_string(authType));
        QCOMPARE(s.Stored("Security"), std::to_string(security));
        QCOMPARE(s.Stored("SentObjects"), std::string("<absent>"));
        QCOMPARE(s.settings.serverName, std::string("neu.example"));
        QCOMPARE(s.settings.serverPort, usedPort);
        QCOMPARE(s.settings.serverPassword, std::string("Kennwort!"));
        QCOMPARE(s.settings.authenticationType, authType);
        QCOMPARE(s.settings.security, security);
        QCOMPARE(s.settings.sentObjects, std::string("Ablage"));
    }

    void anUnknownAuthenticationTypeSelectsNothingAndStoresMinusOne()
    {
        OpenSetup s;
        s.settings.authenticationType = 5;
        s.Open();
        QCOMPARE(s.Field<QComboBox>("authTypeCombo")->currentIndex(), -1);
        s.Ok();
        QCOMPARE(s.Stored("SMTPAuthenticationType"), std::string("-1"));
        QCOMPARE(s.settings.authenticationType, -1);
    }

    void closingWithoutOkChangesNothing()
    {
        OpenSetup s;
        s.Open();
        s.Field<QLineEdit>("serverEdit")->setText(QStringLiteral("anders.example"));
        s.dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(s.Stored("ServerName"), std::string("<absent>"));
        QCOMPARE(s.settings.serverName, std::string("mail.test"));
    }

    void aPasswordThatCannotBeStoredIsRefused()
    {
        OpenSetup s;
        s.Open();
        // This character's code page 1252 byte scrambles into a line end,
        // which would cut the stored value.
        s.Field<QLineEdit>("passwordEdit")->setText(QString(QChar(0x0A ^ SENDOLIN_SCRAMBLE_KEY)));
        QVERIFY(!IsStorablePassword(FromQString(s.Field<QLineEdit>("passwordEdit")->text())));
        s.Ok();
        QCOMPARE(s.dialogs.errors.size(), 1);
        QVERIFY(!s.dialog.isNull());
        QCOMPARE(s.Stored("ServerPassword"), std::string("<absent>"));
        QCOMPARE(s.settings.serverPassword, std::string("geheim"));
        delete s.dialog;
    }

    void aFileThatCannotBeWrittenIsReportedAndTheDialogCloses()
    {
        OpenSetup s;
        s.ini = s.folder.File("fehlt/Mail.ini");
        s.Open();
        s.Ok();
        QCOMPARE(s.dialogs.errors, QStringList{QString::fromStdString("In " + s.ini + " kann nicht geschrieben werden")});
        QVERIFY(s.dialog.isNull());
    }
};

static RegisterAppTest<SettingsDialogTest> registerSettingsDialog("SettingsDialog");

} // namespace sendolin::test

#include "SettingsDialogTest.moc"
