// The editor window: its controls, attachments, the sender fields and saving
// on close.
#include "AppTests.h"

#include "app/Settings.h"
#include "app/EditorWindow.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "platform/IniFile.h"
#include "support/FakeServer.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace sendolin::test {

namespace {

struct Window {
    explicit Window(std::vector<std::string> arguments = {}, const char* mailIni = nullptr)
    {
        if (mailIni != nullptr)
            folder.Write("Mail.ini", mailIni);
        window = std::make_unique<EditorWindow>(Startup{folder.Path().string(), std::move(arguments)}, dialogs);
    }
    template <class Widget>
    Widget* Find(const char* name) const
    {
        Widget* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no widget named %s", name);
        return widget;
    }
    void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
    void ShowActive()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    TempDir folder;
    FakeDialogs dialogs;
    std::unique_ptr<EditorWindow> window;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlCarriesItsNameAndCaption()
    {
        Window w;
        QCOMPARE(w.window->windowTitle(), QStringLiteral("eSendolin"));
        QCOMPARE(w.window->size(), QSize(761, 690));
        auto* tabs = w.Find<QTabWidget>("pnlTopleft");
        QCOMPARE(tabs->currentIndex(), 0);
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{"Absender", "Empfänger", "Kopien"}));
        for (const char* edit : {"edtreal", "edtfrom", "edtReply", "edtTo", "edtSubject", "edtCC", "edtBCC"})
            w.Find<QLineEdit>(edit);
        auto* priority = w.Find<QComboBox>("cboPriority");
        QCOMPARE(priority->count(), 5);
        QCOMPARE(priority->currentText(), QStringLiteral("Normal"));
        QCOMPARE(w.Find<QPushButton>("btnAttachment")->text(), QStringLiteral("Datei anhängen"));
        QCOMPARE(w.Find<QPushButton>("Button1")->text(), QStringLiteral("Anhang löschen"));
        QCOMPARE(w.Find<QTreeWidget>("lvFiles")->headerItem()->text(0), QStringLiteral("Dateiname"));
        QCOMPARE(w.Find<QToolButton>("senden")->text(), QStringLiteral("Senden"));
        QCOMPARE(w.Find<QToolButton>("senden")->toolTip(), QStringLiteral("Email versenden"));
        QCOMPARE(w.Find<QToolButton>("ToolButton3")->toolTip(), QStringLiteral("Mailoptionen ändern"));
        QCOMPARE(w.Find<QAction>("Senden1")->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
        QCOMPARE(w.Find<QAction>("Beenden1")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
        QCOMPARE(w.Find<QAction>("Optionen1")->text(), QStringLiteral("&Optionen"));
        QVERIFY(w.Find<QPlainTextEdit>("Memo")->lineWrapMode() == QPlainTextEdit::WidgetWidth);
    }

    void theSameFileAddedTwiceGivesTwoAttachmentsAndTheSecondIsRemovedExactly()
    {
        Window w;
        const QString file = QString::fromStdString(w.folder.Write("Bericht.pdf", "%PDF"));
        w.dialogs.ChosenFiles = {file, file};
        w.Find<QPushButton>("btnAttachment")->click();
        w.Find<QPushButton>("btnAttachment")->click();
        auto* list = w.Find<QTreeWidget>("lvFiles");
        MessageParts& parts = w.window->Editor().IdMsgSend().Parts();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(parts.Count(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), file);
        const MessagePart* first = &parts[0];

        list->setCurrentItem(list->topLevelItem(1));
        w.Find<QPushButton>("Button1")->click();
        QCOMPARE(w.dialogs.Questions, QStringList{"Wollen Sie die Datei \"" + file + "\" wirklich löschen?"});
        QCOMPARE(parts.Count(), 1);
        QCOMPARE(&parts[0], first);
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    void removingAsksFirstAndDoesNothingWithoutASelection()
    {
        Window w;
        w.dialogs.ChosenFiles = {QString::fromStdString(w.folder.Write("a.txt", "a"))};
        w.Find<QPushButton>("btnAttachment")->click();
        auto* list = w.Find<QTreeWidget>("lvFiles");
        list->clearSelection();
        list->setCurrentItem(nullptr);
        w.Find<QPushButton>("Button1")->click();
        QVERIFY(w.dialogs.Questions.isEmpty());

        list->setCurrentItem(list->topLevelItem(0));
        w.dialogs.Answer = false;
        w.Find<QPushButton>("Button1")->click();
        QCOMPARE(w.dialogs.Questions.size(), 1);
        QCOMPARE(w.window->Editor().IdMsgSend().Parts().Count(), 1);
    }

    void cancellingTheFileDialogAddsNothing()
    {
        Window w;
        w.Find<QPushButton>("btnAttachment")->click();
        QCOMPARE(w.window->Editor().IdMsgSend().Parts().Count(), 0);
    }

    void closingWritesTheSenderDataWithTheirKeySpellings()
    {
        TempDir other;
        const std::string otherIni = other.Write("Other.ini", "[Email]\nPersonalEmail=alt@example.com\n");
        Window w({"/INI:" + otherIni});
        w.Find<QLineEdit>("edtreal")->setText(QStringLiteral("Jürgen"));
        w.Find<QLineEdit>("edtfrom")->setText(QStringLiteral("neu@example.com"));
        w.Find<QLineEdit>("edtReply")->setText(QStringLiteral("antwort@example.com"));
        MailSettings.SentObjects = "Gesendet";
        w.window->close();
        QCOMPARE(TempDir::Read(otherIni),
                 std::string("[Email]\nPersonalemail=neu@example.com\nrealname=J\xFCrgen\nreplyto=antwort@example.com\n"
                             "[Optionen]\nSentobjects=Gesendet\n"));
        QVERIFY(!QFile::exists(QString::fromStdString(w.folder.File("Mail.ini"))));
    }

    void startedWithSofortClosingWritesNothing()
    {
        Window w({"/sofort"});
        w.window->close();
        QVERIFY(!QFile::exists(QString::fromStdString(w.folder.File("Mail.ini"))));
    }

    void anAddressCountsOnceTheFocusLeavesASenderField()
    {
        Window w({}, "[Email]\nPersonalEmail=alt@example.com\n");
        w.ShowActive();
        auto* from = w.Find<QLineEdit>("edtfrom");
        from->setFocus(Qt::TabFocusReason);
        from->setText(QStringLiteral("neu@example.com"));
        QCOMPARE(MailSettings.PersonalEmail, std::string("alt@example.com"));
        w.Find<QLineEdit>("edtReply")->setFocus(Qt::TabFocusReason);
        QCOMPARE(MailSettings.PersonalEmail, std::string("neu@example.com"));
    }

    void anEmptySubjectAnsweredNoSendsNothingAndShowsTheSubject()
    {
        Window w({}, "[Smtp]\nServerName=127.0.0.1\nServerPort=9\n");
        w.ShowActive();
        w.Find<QLineEdit>("edtTo")->setText(QStringLiteral("a@example.com"));
        w.Find<QLineEdit>("edtSubject")->setText(QStringLiteral("  "));
        w.dialogs.Answer = false;
        w.Find<QAction>("Senden1")->trigger();
        QCOMPARE(w.dialogs.Questions, QStringList{"Wollen Sie wirklich keinen Betreff der E-mail eingeben?"});
        QCOMPARE(w.Find<QTabWidget>("pnlTopleft")->currentIndex(), 1);
        QVERIFY(w.Find<QLineEdit>("edtSubject")->hasFocus());
        QCOMPARE(TempDir::Read(w.folder.File("Email.log")), std::string());
        QVERIFY(w.dialogs.Errors.isEmpty());
    }

    void sendingWithoutLeavingTheSenderFieldUsesThePreviousAddressAndKeepsTheFields()
    {
        FakeServer server(SmtpResponder{});
        const std::string ini = "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) +
                                "\n[Email]\nPersonalEmail=alt@example.com\n";
        Window w({}, ini.c_str());
        const std::string attachment = w.folder.Write("Anhang.txt", "x");
        w.window->Editor().IdMsgSend().Parts().AddAttachment(attachment);
        w.window->RefreshAttachmentList();
        w.ShowActive();
        w.Type("edtTo", QStringLiteral("du@example.com"));
        w.Type("edtSubject", QStringLiteral("Betreff"));
        w.Find<QPlainTextEdit>("Memo")->setPlainText(QStringLiteral("Hallo"));
        auto* from = w.Find<QLineEdit>("edtfrom");
        from->setFocus(Qt::TabFocusReason);
        from->setText(QStringLiteral("neu@example.com"));
        w.Find<QAction>("Senden1")->trigger();
        QVERIFY2(w.dialogs.Errors.isEmpty(), qPrintable(w.dialogs.Errors.join('\n')));
        QVERIFY(w.Find<QLabel>("StatusPanel1")->text().endsWith(QStringLiteral("Mail ist an du@example.com versendet worden.")));
        QCOMPARE(w.Find<QLineEdit>("edtTo")->text(), QStringLiteral("du@example.com"));
        QCOMPARE(w.Find<QPlainTextEdit>("Memo")->toPlainText(), QStringLiteral("Hallo"));
        QCOMPARE(w.Find<QTreeWidget>("lvFiles")->topLevelItemCount(), 1);
        w.window.reset();
        const std::vector<std::string> lines = server.Lines();
        QVERIFY(std::find(lines.begin(), lines.end(), "Mail from:<alt@example.com>") != lines.end());
    }

    void startedWithSofortAnEmptySubjectAnsweredNoClosesWithoutSending()
    {
        FakeServer server(SmtpResponder{});
        const std::string ini = "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) + "\n";
        Window w({"/T:du@example.com", "/sofort"}, ini.c_str());
        w.dialogs.Answer = false;
        w.window->show();
        QTRY_VERIFY(!w.window->isVisible());
        QCOMPARE(w.dialogs.Questions.size(), 1);
        QCOMPARE(TempDir::Read(w.folder.File("Email.log")), std::string());
        QCOMPARE(TempDir::Read(w.folder.File("Mail.ini")), ini);
        w.window.reset();
        QVERIFY(server.Lines().empty());
    }

    void startedWithSofortAFailedSendShowsTheErrorAndKeepsTheWindowOpen()
    {
        int port = 0;
        {
            FakeServer closed(SmtpResponder{});
            port = closed.Port();
        }
        const std::string ini = "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(port) + "\n";
        Window w({"/T:du@example.com", "/s:Betreff", "/sofort"}, ini.c_str());
        w.window->show();
        QTRY_COMPARE(w.dialogs.Errors.size(), 1);
        QVERIFY(w.dialogs.Errors.front().startsWith(QStringLiteral("Socket-Fehler # 10061")));
        QVERIFY(w.window->isVisible());
        w.window->close();
        QCOMPARE(TempDir::Read(w.folder.File("Mail.ini")), ini);  // closing after /sofort writes nothing
    }

    void aServerThatNeverAnswersEndsInTheErrorBoxAfterTheTimeLimit()
    {
        FakeServer server({"W"});
        const std::string ini = "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) +
                                "\nTimeout=1\n";
        Window w({}, ini.c_str());
        w.Type("edtTo", QStringLiteral("du@example.com"));
        w.Type("edtSubject", QStringLiteral("Betreff"));
        w.Find<QAction>("Senden1")->trigger();
        QCOMPARE(w.dialogs.Errors.size(), 1);
        QVERIFY2(w.dialogs.Errors.front().startsWith(QStringLiteral("Socket-Fehler # 10060")),
                 qPrintable(w.dialogs.Errors.front()));
    }

    void afterAnIniStartTheSetupDialogStillWritesBesideTheProgram()
    {
        TempDir other;
        const std::string otherIni = other.Write("Other.ini", "[Email]\nPersonalEmail=ich@example.com\n");
        Window w({"/INI:" + otherIni});
        QTimer::singleShot(0, [] {
            QWidget* setup = QApplication::activeModalWidget();
            QVERIFY(setup != nullptr);
            setup->findChild<QLineEdit*>(QStringLiteral("SMTPServer"))->setText(QStringLiteral("neu.example"));
            setup->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        w.Find<QAction>("Optionen1")->trigger();
        QCOMPARE(platform::IniFile(w.folder.File("Mail.ini")).ReadString("Smtp", "ServerName", ""),
                 std::string("neu.example"));
        QCOMPARE(TempDir::Read(otherIni), std::string("[Email]\nPersonalEmail=ich@example.com\n"));
    }
};

static RegisterAppTest<WindowTest> registerWindow("Window");

} // namespace sendolin::test

#include "EditorWindowTest.moc"
