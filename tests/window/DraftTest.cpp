// The draft: saved while the message is written, offered back at the next
// start, and gone once the message is sent.
#include "AppTests.h"
#include "WindowFixture.h"

#include "mail/Attachment.h"
#include "mail/Message.h"
#include "support/FakeServer.h"

#include <QAction>
#include <QComboBox>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>

namespace sendolin::test {

namespace {

// The draft timer at once, so the test need not wait for its interval.
void SaveDraftSoon(const Window& w)
{
    w.Find<QTimer>("draftTimer")->setInterval(1);
}

} // namespace

class DraftTest : public QObject {
    Q_OBJECT

private slots:
    // The program stops without closing its window (a crash, the machine
    // switched off): the next start offers what was saved.
    void theDraftSurvivesAStopAndIsOfferedAtTheNextStart()
    {
        Window w({}, kSenderIni);
        w.ShowActive();
        const QString report = QString::fromStdString(w.folder.Write("Bericht.pdf", "%PDF"));
        w.window->AttachFiles({report});
        w.Type("toEdit", QStringLiteral("Max Müller <max.mueller@example.com>"));
        w.Type("subjectEdit", QStringLiteral("Quartalsbericht"));
        w.Find<QComboBox>("priorityCombo")->setCurrentIndex(1);
        w.Find<QTextEdit>("bodyEdit")->setPlainText(QStringLiteral("Hallo Max,\n\nanbei der Bericht.\n"));
        const std::string draftFile = w.folder.File("Entwurf.json");
        SaveDraftSoon(w);
        QTRY_VERIFY(std::filesystem::exists(draftFile));
        w.window.reset(); // no closing

        Settings settings;
        FakeDialogs dialogs;
        EditorWindow next(Startup{w.folder.Path().string(), {}}, settings, dialogs);
        next.show();
        QTRY_COMPARE(dialogs.questions.size(), 1);
        QVERIFY2(dialogs.questions.front().contains(
                     QRegularExpression(QStringLiteral("^Entwurf vom .*\\d\\d:\\d\\d:\\d\\d.* wiederherstellen\\?$"))),
                 qPrintable(dialogs.questions.front()));
        QCOMPARE(next.findChild<QLineEdit*>("toEdit")->text(), QStringLiteral("Max Müller <max.mueller@example.com>"));
        QCOMPARE(next.findChild<QLineEdit*>("subjectEdit")->text(), QStringLiteral("Quartalsbericht"));
        QCOMPARE(next.findChild<QComboBox*>("priorityCombo")->currentIndex(), 1);
        QCOMPARE(next.findChild<QTextEdit*>("bodyEdit")->toPlainText(),
                 QStringLiteral("Hallo Max,\n\nanbei der Bericht.\n"));
        QCOMPARE(next.Mail().Parts().Count(), 1);
        QCOMPARE(ToQString(dynamic_cast<const Attachment&>(next.Mail().Parts()[0]).FileName()), report);
        QCOMPARE(next.findChild<QLineEdit*>("fromEdit")->text(), QStringLiteral("ich@example.com"));
    }

    void aDeclinedDraftIsGoneAndAnEmptyWindowSavesNone()
    {
        Window w({}, kSenderIni);
        w.folder.Write("Entwurf.json", R"({"savedAt": "01.02.2026 10:00:00", "displayName": "", "from": "",
            "replyTo": "", "to": "", "cc": "", "bcc": "", "subject": "Alt", "priority": 2,
            "readReceipt": false, "body": "alter Text", "attachments": []})");
        w.dialogs.answer = false;
        w.ShowActive();
        QTRY_COMPARE(w.dialogs.questions, QStringList{"Entwurf vom 01.02.2026 10:00:00 wiederherstellen?"});
        QVERIFY(w.Find<QLineEdit>("subjectEdit")->text().isEmpty());
        QVERIFY(!std::filesystem::exists(w.folder.File("Entwurf.json")));
        SaveDraftSoon(w);
        QTest::qWait(50);
        QVERIFY(!std::filesystem::exists(w.folder.File("Entwurf.json")));
    }

    void aDeliveredMessageDeletesItsDraft()
    {
        FakeServer server(SmtpResponder{});
        Window w({"/T:du@example.com"}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        w.Type("subjectEdit", QStringLiteral("Termin"));
        w.Find<QTextEdit>("bodyEdit")->setPlainText(QStringLiteral("Morgen um zehn?"));
        SaveDraftSoon(w);
        QTRY_VERIFY(std::filesystem::exists(w.folder.File("Entwurf.json")));
        w.Find<QAction>("sendAction")->trigger();
        QTRY_VERIFY(!w.window->IsSending());
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        QVERIFY(!std::filesystem::exists(w.folder.File("Entwurf.json")));
        QTest::qWait(50);
        QVERIFY(!std::filesystem::exists(w.folder.File("Entwurf.json")));
    }
};

static RegisterAppTest<DraftTest> registerDraft("Draft");

} // namespace sendolin::test

#include "DraftTest.moc"
