// The text of the error box.
#include "window/AppTests.h"

namespace sendolin::test {

class UserDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void aFullStopFollowsAMessageWhoseLastCharacterSortsAfterIt_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Datei nicht gefunden" << "Datei nicht gefunden.";
        QTest::newRow("digit") << "550 5.1.1" << "550 5.1.1.";
        QTest::newRow("full stop") << "Verbindung abgelehnt." << "Verbindung abgelehnt.";
        QTest::newRow("line end") << "Socket-Fehler # 1\r\n" << "Socket-Fehler # 1\r\n";
        QTest::newRow("exclamation") << "Achtung!" << "Achtung!";
        QTest::newRow("umlaut") << "Ungültig: ä" << "Ungültig: ä.";
        QTest::newRow("empty") << "" << "";
    }
    void aFullStopFollowsAMessageWhoseLastCharacterSortsAfterIt()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ToQString(ErrorBoxText(FromQString(message))), shown);
    }
};

static RegisterAppTest<UserDialogsTest> registerUserDialogs("UserDialogs");

} // namespace sendolin::test

#include "UserDialogsTest.moc"
