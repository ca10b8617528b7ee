// The editor window's care for attachments: the question when the text
// mentions one that is missing, files pasted, and a file attached twice.
#include "AppTests.h"
#include "WindowFixture.h"

#include "compose/AttachmentReminder.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "support/FakeServer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>

namespace sendolin::test {

namespace {

QStringList AttachedFiles(const Window& w)
{
    QStringList files;
    const MessageParts& parts = w.window->Mail().Parts();
    for (int i = 0; i < parts.Count(); ++i)
        files << ToQString(dynamic_cast<const Attachment&>(parts[i]).FileName());
    return files;
}

bool Delivered(FakeServer& server)
{
    const std::vector<std::string> lines = server.Lines();
    return std::find(lines.begin(), lines.end(), ".") != lines.end();
}

} // namespace

class AttachmentsTest : public QObject {
    Q_OBJECT

private slots:
    void aTextThatMentionsAMissingAttachmentAsksBeforeSending_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("asked");
        QTest::newRow("mentioned, nothing attached") << "Hallo,\nanbei die Rechnung." << false << true;
        QTest::newRow("mentioned and attached") << "Hallo,\nanbei die Rechnung." << true << false;
        QTest::newRow("only in a quoted line") << "Danke!\n> anbei die Rechnung" << false << false;
    }
    void aTextThatMentionsAMissingAttachmentAsksBeforeSending()
    {
        QFETCH(QString, body);
        QFETCH(bool, attached);
        QFETCH(bool, asked);
        FakeServer server(SmtpResponder{});
        Window w({"/T:du@example.com", "/s:Rechnung"}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        if (attached) {
            w.window->Mail().Parts().AddAttachment(w.folder.Write("Rechnung.pdf", "%PDF"));
            w.window->RefreshAttachmentList();
        }
        w.Find<QTextEdit>("bodyEdit")->setPlainText(body);
        w.dialogs.answer = false;
        w.Find<QAction>("sendAction")->trigger();
        QTRY_VERIFY(!w.window->IsSending());
        QCOMPARE(w.dialogs.questions, asked ? QStringList{kAttachmentQuestion} : QStringList{});
        QCOMPARE(Delivered(server), !asked);

        // Answered Yes, the message goes out all the same.
        if (asked) {
            w.dialogs.answer = true;
            w.Find<QAction>("sendAction")->trigger();
            QTRY_VERIFY(!w.window->IsSending());
            QVERIFY(Delivered(server));
        }
    }

    // Several files at once from the file dialog; one already attached,
    // under another path to the same file, stays attached once.
    void aFileAlreadyAttachedIsNotAttachedAgain()
    {
        Window w;
        const QString report = QString::fromStdString(w.folder.Write("Bericht.pdf", "%PDF"));
        const QString table = QString::fromStdString(w.folder.Write("Tabelle.csv", "1;2"));
        const QString reportAgain = QString::fromStdString(w.folder.File("./Bericht.pdf"));
        w.dialogs.chosenFiles = {{report}, {table, reportAgain}};
        w.Find<QPushButton>("addAttachmentButton")->click();
        QVERIFY(w.dialogs.warnings.isEmpty());
        w.Find<QPushButton>("addAttachmentButton")->click();
        QCOMPARE(AttachedFiles(w), (QStringList{report, table}));
        QCOMPARE(w.dialogs.warnings, QStringList{"Die Datei \"" + reportAgain + "\" ist bereits angehängt."});

        w.window->AttachFiles({report, table});
        QCOMPARE(AttachedFiles(w).size(), 2);
        QCOMPARE(w.dialogs.warnings.back(), "Diese Dateien sind bereits angehängt:\n" + report + "\n" + table);
    }

    // Files copied in a file manager: pasted into the text, they are
    // attached, and the text stays as it was. Text is pasted as text.
    void pastedFilesAreAttached()
    {
        Window w;
        auto* body = w.Find<QTextEdit>("bodyEdit");
        body->setPlainText(QStringLiteral("Hallo"));
        body->moveCursor(QTextCursor::End);
        const QString first = QString::fromStdString(w.folder.Write("eins.txt", "1"));
        const QString second = QString::fromStdString(w.folder.Write("zwei.txt", "2"));
        auto* copied = new QMimeData;
        copied->setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        copied->setText(QUrl::fromLocalFile(first).toString() + "\n" + QUrl::fromLocalFile(second).toString());
        QApplication::clipboard()->setMimeData(copied);
        QVERIFY(body->canPaste());
        body->paste();
        QCOMPARE(AttachedFiles(w), (QStringList{first, second}));
        QCOMPARE(body->toPlainText(), QStringLiteral("Hallo"));

        QApplication::clipboard()->setText(QStringLiteral(" Welt"));
        body->paste();
        QCOMPARE(body->toPlainText(), QStringLiteral("Hallo Welt"));
        QCOMPARE(AttachedFiles(w).size(), 2);
    }
};

static RegisterAppTest<AttachmentsTest> registerAttachments("Attachments");

} // namespace sendolin::test

#include "AttachmentsTest.moc"
