// The editor window while it sends: the send runs in the background against
// a server that holds the message back, so the test sees the window in the
// middle of a send for as long as it likes.
#include "AppTests.h"
#include "WindowFixture.h"

#include "mail/Message.h"
#include "support/FakeServer.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace sendolin::test {

namespace {

// Guards against a hang on a busy machine; nothing is timed.
constexpr int kGuardMs = 60000;

// The dialogue up to the server's go-ahead for the message data, then a
// pause ("P") in which the server reads nothing, so that the client's
// writes stop once the socket buffers are full; after Resume() it takes
// the message and accepts it.
std::vector<std::string> HeldBackScript()
{
    return {"S: 220 fake", "C:",        "S: 250 fake", "C:", "S: 250 ok",     "C:", "S: 250 ok", "C:", "S: 250 ok",
            "C:",          "S: 354 go", "P",           "D:", "S: 250 queued", "C:", "S: 221 bye"};
}

// A window with a message to du@example.com and an attachment much larger
// than the socket buffers of the loopback connection.
struct SlowSend {
    explicit SlowSend(const FakeServer& server) : w({}, (ServerIni(server.Port()) + kSenderIni).c_str())
    {
        w.window->Mail().Parts().AddAttachment(w.folder.Write("Sicherung.bin", std::string(kAttachmentSize, 'x')));
        w.window->RefreshAttachmentList();
        w.Type("toEdit", QStringLiteral("du@example.com"));
        w.Type("subjectEdit", QStringLiteral("Sicherung"));
        w.ShowActive();
    }
    // Starts the send and waits until part of the message has gone out.
    void StartAndWaitForProgress()
    {
        w.Find<QAction>("sendAction")->trigger();
        QVERIFY(w.window->IsSending());
        QTRY_VERIFY_WITH_TIMEOUT(w.Find<QProgressBar>("sendProgress")->value() > 0, kGuardMs);
    }

    static constexpr size_t kAttachmentSize = 24 * 1024 * 1024;
    Window w;
};

bool HasEndOfData(const std::vector<std::string>& lines)
{
    return std::find(lines.begin(), lines.end(), ".") != lines.end();
}

} // namespace

class EditorWindowSendingTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowGoesOnWhileTheServerHoldsTheMessageBack()
    {
        FakeServer server(HeldBackScript());
        SlowSend s(server);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(1);
        s.StartAndWaitForProgress();
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(s.w.window->IsSending()); // the server still holds it back
        QVERIFY(s.w.Find<QProgressBar>("sendProgress")->isVisible());
        QVERIFY(s.w.Find<QPushButton>("cancelSendButton")->isVisible());
        QVERIFY(!s.w.Find<QAction>("sendAction")->isEnabled());
        const QString progressText = s.w.Find<QProgressBar>("sendProgress")->text();
        QVERIFY2(progressText.startsWith(QStringLiteral("Senden: ")) && progressText.endsWith(QStringLiteral(" MB")),
                 qPrintable(progressText));
        QVERIFY(
            s.w.Find<QLabel>("statusLabel")->text().endsWith(QStringLiteral("Mail wird an du@example.com versendet")));

        // Escape is no cancel.
        QTest::keyClick(s.w.window.get(), Qt::Key_Escape);
        QVERIFY(s.w.window->IsSending());

        server.Resume();
        QTRY_VERIFY_WITH_TIMEOUT(!s.w.window->IsSending(), kGuardMs);
        QVERIFY2(s.w.dialogs.errors.isEmpty(), qPrintable(s.w.dialogs.errors.join('\n')));
        QVERIFY(s.w.Find<QLabel>("statusLabel")->text().startsWith(QStringLiteral("Versendet an du@example.com (")));
        QVERIFY(!s.w.Find<QProgressBar>("sendProgress")->isVisible());
        QVERIFY(s.w.Find<QAction>("sendAction")->isEnabled());
        s.w.window.reset();
        QVERIFY(HasEndOfData(server.Lines()));
    }

    void abbrechenEndsTheConnectionAndNothingIsDelivered()
    {
        FakeServer server(HeldBackScript());
        SlowSend s(server);
        s.StartAndWaitForProgress();
        s.w.Find<QPushButton>("cancelSendButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s.w.window->IsSending(), kGuardMs);
        const QLabel* status = s.w.Find<QLabel>("statusLabel");
        QCOMPARE(status->text(), QStringLiteral("Abgebrochen: Die Nachricht wurde nicht versendet"));
        QVERIFY(status->toolTip().contains(QStringLiteral("der Server verwirft die Nachricht")));
        QVERIFY(s.w.dialogs.errors.isEmpty());
        server.Resume();
        s.w.window.reset();
        const std::vector<std::string> lines = server.Lines();
        QVERIFY(!lines.empty());
        QVERIFY(!HasEndOfData(lines));
    }

    // Once the end of the message has left, the server may deliver it
    // whatever the client does: after Abbrechen the window says so, and
    // never that the message was discarded.
    void abbrechenAfterTheEndOfTheMessageSaysItMayHaveBeenDelivered()
    {
        FakeServer server({"S: 220 fake", "C:", "S: 250 fake", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok",
                           "C:", "S: 354 go", "D:", "W"});
        Window w({}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.Type("toEdit", QStringLiteral("du@example.com"));
        w.Type("subjectEdit", QStringLiteral("Kurz"));
        w.ShowActive();
        w.Find<QAction>("sendAction")->trigger();
        auto* progress = w.Find<QProgressBar>("sendProgress");
        QTRY_COMPARE_WITH_TIMEOUT(progress->text(), QStringLiteral("Abschließen …"), kGuardMs);
        QVERIFY(w.Find<QPushButton>("cancelSendButton")->toolTip().contains(QStringLiteral("zugestellt")));
        w.Find<QPushButton>("cancelSendButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->IsSending(), kGuardMs);
        const QLabel* status = w.Find<QLabel>("statusLabel");
        QCOMPARE(status->text(), QStringLiteral("Abgebrochen: Die Nachricht kann trotzdem schon zugestellt sein"));
        QVERIFY(status->toolTip().contains(QStringLiteral("Der Server kann sie bereits zugestellt haben")));
        for (const QString& text : {status->text(), status->toolTip()})
            QVERIFY2(!text.contains(QStringLiteral("verw")), qPrintable(text));
        QVERIFY(w.dialogs.errors.isEmpty());
    }

    void closingDuringASendAsksAndOnlyYesCancelsIt()
    {
        FakeServer server(HeldBackScript());
        SlowSend s(server);
        s.StartAndWaitForProgress();
        s.w.dialogs.answer = false;
        QVERIFY(!s.w.window->close());
        QCOMPARE(s.w.dialogs.questions,
                 QStringList{"Die Nachricht wird gerade gesendet. Wollen Sie das Senden abbrechen und das Fenster "
                             "schließen?"});
        QVERIFY(s.w.window->isVisible());
        QVERIFY(s.w.window->IsSending());

        s.w.dialogs.answer = true;
        QVERIFY(s.w.window->close());
        QVERIFY(!s.w.window->isVisible());
        QVERIFY(!s.w.window->IsSending());
        QCOMPARE(s.w.dialogs.questions.size(), 2); // no question about the unsent text besides
        server.Resume();
        s.w.window.reset();
        QVERIFY(!HasEndOfData(server.Lines()));
    }

    // Recipients in CC or BCC alone are enough; with none at all the window
    // says so and nothing is logged or sent.
    void recipientsInAnyFieldAreSentAndNoneAreReported_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rcpt");
        QTest::newRow("CC only") << "ccEdit"
                                 << "RCPT to:<kopie@example.com>";
        QTest::newRow("BCC only") << "bccEdit"
                                  << "RCPT to:<kopie@example.com>";
        QTest::newRow("none") << ""
                              << "";
    }
    void recipientsInAnyFieldAreSentAndNoneAreReported()
    {
        QFETCH(QString, field);
        QFETCH(QString, rcpt);
        FakeServer server(SmtpResponder{});
        Window w({}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        if (!field.isEmpty())
            w.Type(field.toLatin1().constData(), QStringLiteral("kopie@example.com"));
        w.Find<QAction>("sendAction")->trigger();
        QTRY_VERIFY(!w.window->IsSending());
        const std::string log = TempDir::Read(w.folder.File("Email.log"));
        w.window.reset();
        const std::vector<std::string> lines = server.Lines();
        if (rcpt.isEmpty()) {
            QCOMPARE(w.dialogs.errors, QStringList{"Es ist kein Empfänger angegeben."});
            QVERIFY(lines.empty());
            QCOMPARE(log, std::string());
        } else {
            QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
            QVERIFY(std::find(lines.begin(), lines.end(), rcpt.toStdString()) != lines.end());
            QVERIFY(HasEndOfData(lines));
            QVERIFY2(log.find("\tkopie@example.com\tBetreff\tversendet\n") != std::string::npos, log.c_str());
        }
    }
};

static RegisterAppTest<EditorWindowSendingTest> registerEditorWindowSending("EditorWindowSending");

} // namespace sendolin::test

#include "EditorWindowSendingTest.moc"
