// The editor window: its controls, attachments, the sender fields and saving
// on close.
#include "AppTests.h"

#include "app/EditorWindow.h"
#include "app/FileLocations.h"
#include "app/Settings.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "platform/IniFile.h"
#include "support/FakeServer.h"
#include "support/ScopedEnvironment.h"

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
#include <filesystem>

namespace sendolin::test {

namespace {

struct Window {
    explicit Window(std::vector<std::string> arguments = {}, const char* mailIni = nullptr)
    {
        if (mailIni != nullptr)
            folder.Write("Mail.ini", mailIni);
        window = std::make_unique<EditorWindow>(Startup{folder.Path().string(), std::move(arguments)}, settings,
                                                dialogs);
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
    Settings settings;
    FakeDialogs dialogs;
    std::unique_ptr<EditorWindow> window;
};

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlCarriesItsNameAndCaption()
    {
        Window w;
        QCOMPARE(w.window->windowTitle(), QStringLiteral("eSendolin"));
        QCOMPARE(w.window->size(), QSize(761, 690));
        auto* tabs = w.Find<QTabWidget>("addressTabs");
        QCOMPARE(tabs->currentIndex(), 0);
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        QCOMPARE(captions, (QStringList{"Absender", "Empfänger", "Kopien"}));
        for (const char* edit :
             {"displayNameEdit", "fromEdit", "replyToEdit", "toEdit", "subjectEdit", "ccEdit", "bccEdit"})
            w.Find<QLineEdit>(edit);
        auto* priority = w.Find<QComboBox>("priorityCombo");
        QCOMPARE(priority->count(), 5);
        QCOMPARE(priority->currentText(), QStringLiteral("Normal"));
        QCOMPARE(w.Find<QPushButton>("addAttachmentButton")->text(), QStringLiteral("Datei anhängen"));
        QCOMPARE(w.Find<QPushButton>("removeAttachmentButton")->text(), QStringLiteral("Anhang löschen"));
        QCOMPARE(w.Find<QTreeWidget>("attachmentList")->headerItem()->text(0), QStringLiteral("Dateiname"));
        QCOMPARE(w.Find<QToolButton>("sendButton")->text(), QStringLiteral("Senden"));
        QCOMPARE(w.Find<QToolButton>("sendButton")->toolTip(), QStringLiteral("Email versenden"));
        QCOMPARE(w.Find<QToolButton>("optionsButton")->toolTip(), QStringLiteral("Mailoptionen ändern"));
        QCOMPARE(w.Find<QAction>("sendAction")->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
        QCOMPARE(w.Find<QAction>("quitAction")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
        QCOMPARE(w.Find<QAction>("optionsAction")->text(), QStringLiteral("&Optionen"));
        QVERIFY(w.Find<QPlainTextEdit>("bodyEdit")->lineWrapMode() == QPlainTextEdit::WidgetWidth);
    }

    void theSameFileAddedTwiceGivesTwoAttachmentsAndTheSecondIsRemovedExactly()
    {
        Window w;
        const QString file = QString::fromStdString(w.folder.Write("Bericht.pdf", "%PDF"));
        w.dialogs.chosenFiles = {file, file};
        w.Find<QPushButton>("addAttachmentButton")->click();
        w.Find<QPushButton>("addAttachmentButton")->click();
        auto* list = w.Find<QTreeWidget>("attachmentList");
        MessageParts& parts = w.window->Mail().Parts();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(parts.Count(), 2);
        QCOMPARE(list->topLevelItem(1)->text(0), file);
        const MessagePart* first = &parts[0];

        list->setCurrentItem(list->topLevelItem(1));
        w.Find<QPushButton>("removeAttachmentButton")->click();
        QCOMPARE(w.dialogs.questions, QStringList{"Wollen Sie die Datei \"" + file + "\" wirklich löschen?"});
        QCOMPARE(parts.Count(), 1);
        QCOMPARE(&parts[0], first);
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    void removingAsksFirstAndDoesNothingWithoutASelection()
    {
        Window w;
        w.dialogs.chosenFiles = {QString::fromStdString(w.folder.Write("a.txt", "a"))};
        w.Find<QPushButton>("addAttachmentButton")->click();
        auto* list = w.Find<QTreeWidget>("attachmentList");
        list->clearSelection();
        list->setCurrentItem(nullptr);
        w.Find<QPushButton>("removeAttachmentButton")->click();
        QVERIFY(w.dialogs.questions.isEmpty());

        list->setCurrentItem(list->topLevelItem(0));
        w.dialogs.answer = false;
        w.Find<QPushButton>("removeAttachmentButton")->click();
        QCOMPARE(w.dialogs.questions.size(), 1);
        QCOMPARE(w.window->Mail().Parts().Count(), 1);
    }

    void cancellingTheFileDialogAddsNothing()
    {
        Window w;
        w.Find<QPushButton>("addAttachmentButton")->click();
        QCOMPARE(w.window->Mail().Parts().Count(), 0);
    }

    void closingWritesTheSenderDataWithTheirKeySpellings()
    {
        TempDir other;
        const std::string otherIni = other.Write("Other.ini", "[Email]\nPersonalEmail=alt@example.com\n");
        Window w({"/INI:" + otherIni});
        w.Find<QLineEdit>("displayNameEdit")->setText(QStringLiteral("Jürgen"));
        w.Find<QLineEdit>("fromEdit")->setText(QStringLiteral("neu@example.com"));
        w.Find<QLineEdit>("replyToEdit")->setText(QStringLiteral("antwort@example.com"));
        w.settings.sentObjects = "Gesendet";
        w.window->close();
        QCOMPARE(TempDir::Read(otherIni),
                 std::string("[Email]\nPersonalemail=neu@example.com\nrealname=Jürgen\nreplyto=antwort@example.com\n"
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
        auto* from = w.Find<QLineEdit>("fromEdit");
        from->setFocus(Qt::TabFocusReason);
        from->setText(QStringLiteral("neu@example.com"));
        QCOMPARE(w.settings.personalEmail, std::string("alt@example.com"));
        w.Find<QLineEdit>("replyToEdit")->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.settings.personalEmail, std::string("neu@example.com"));
    }

    void anEmptySubjectAnsweredNoSendsNothingAndShowsTheSubject()
    {
        Window w({}, "[Smtp]\nServerName=127.0.0.1\nServerPort=9\n");
        w.ShowActive();
        w.Find<QLineEdit>("toEdit")->setText(QStringLiteral("a@example.com"));
        w.Find<QLineEdit>("subjectEdit")->setText(QStringLiteral("  "));
        w.dialogs.answer = false;
        w.Find<QAction>("sendAction")->trigger();
        QCOMPARE(w.dialogs.questions, QStringList{"Wollen Sie wirklich keinen Betreff der E-mail eingeben?"});
        QCOMPARE(w.Find<QTabWidget>("addressTabs")->currentIndex(), 1);
        QVERIFY(w.Find<QLineEdit>("subjectEdit")->hasFocus());
        QCOMPARE(TempDir::Read(w.folder.File("Email.log")), std::string());
        QVERIFY(w.dialogs.errors.isEmpty());
    }

    void sendingWithoutLeavingTheSenderFieldUsesThePreviousAddressAndKeepsTheFields()
    {
        FakeServer server(SmtpResponder{});
        const std::string ini = "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) +
                                "\n[Email]\nPersonalEmail=alt@example.com\n";
        Window w({}, ini.c_str());
        const std::string attachment = w.folder.Write("Anhang.txt", "x");
        w.window->Mail().Parts().AddAttachment(attachment);
        w.window->RefreshAttachmentList();
        w.ShowActive();
        w.Type("toEdit", QStringLiteral("du@example.com"));
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        w.Find<QPlainTextEdit>("bodyEdit")->setPlainText(QStringLiteral("Hallo"));
        auto* from = w.Find<QLineEdit>("fromEdit");
        from->setFocus(Qt::TabFocusReason);
        from->setText(QStringLiteral("neu@example.com"));
        w.Find<QAction>("sendAction")->trigger();
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        QVERIFY(w.Find<QLabel>("statusLabel")->text().endsWith(QStringLiteral("Mail ist an du@example.com versendet worden.")));
        QCOMPARE(w.Find<QLineEdit>("toEdit")->text(), QStringLiteral("du@example.com"));
        QCOMPARE(w.Find<QPlainTextEdit>("bodyEdit")->toPlainText(), QStringLiteral("Hallo"));
        QCOMPARE(w.Find<QTreeWidget>("attachmentList")->topLevelItemCount(), 1);
        w.window.reset();
        const std::vector<std::string> lines = server.Lines();
        QVERIFY(std::find(lines.begin(), lines.end(), "Mail from:<alt@example.com>") != lines.end());
    }

    void startedWithSofortAnEmptySubjectAnsweredNoClosesWithoutSending()
    {
        FakeServer server(SmtpResponder{});
        const std::string ini = "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(server.Port()) + "\n";
        Window w({"/T:du@example.com", "/sofort"}, ini.c_str());
        w.dialogs.answer = false;
        w.window->show();
        QTRY_VERIFY(!w.window->isVisible());
        QCOMPARE(w.dialogs.questions.size(), 1);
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
        QTRY_COMPARE(w.dialogs.errors.size(), 1);
        QVERIFY(w.dialogs.errors.front().startsWith(QStringLiteral("Socket-Fehler # 10061")));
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
        w.Type("toEdit", QStringLiteral("du@example.com"));
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        w.Find<QAction>("sendAction")->trigger();
        QCOMPARE(w.dialogs.errors.size(), 1);
        QVERIFY2(w.dialogs.errors.front().startsWith(QStringLiteral("Socket-Fehler # 10060")),
                 qPrintable(w.dialogs.errors.front()));
    }

    void afterAnIniStartTheSetupDialogStillWritesBesideTheProgram()
    {
        TempDir other;
        const std::string otherIni = other.Write("Other.ini", "[Email]\nPersonalEmail=ich@example.com\n");
        Window w({"/INI:" + otherIni});
        QTimer::singleShot(0, [] {
            QWidget* setup = QApplication::activeModalWidget();
            QVERIFY(setup != nullptr);
            setup->findChild<QLineEdit*>(QStringLiteral("serverEdit"))->setText(QStringLiteral("neu.example"));
            setup->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        w.Find<QAction>("optionsAction")->trigger();
        QCOMPARE(platform::IniFile(w.folder.File("Mail.ini")).ReadString("Smtp", "ServerName", ""),
                 std::string("neu.example"));
        QCOMPARE(TempDir::Read(otherIni), std::string("[Email]\nPersonalEmail=ich@example.com\n"));
    }

    void anInstalledProgramsSetupDialogWritesToTheUsersConfigFolder()
    {
        namespace fs = std::filesystem;
        TempDir machine;
        const fs::path prefix = machine.Path() / "prefix";
        const fs::path bin = prefix / kInstalledProgramFolder;
        fs::create_directories(bin);
        fs::create_directories((prefix / kInstalledDesktopEntry).parent_path());
        machine.Write(fs::relative(prefix / kInstalledDesktopEntry, machine.Path()).string(), "[Desktop Entry]\n");
        const std::string config = machine.File("config");
        const std::string state = machine.File("state");
        ScopedVariable configHome("XDG_CONFIG_HOME", config.c_str());
        ScopedVariable stateHome("XDG_STATE_HOME", state.c_str());

        Settings settings;
        FakeDialogs dialogs;
        EditorWindow window(Startup{bin.string(), {}}, settings, dialogs);
        QVERIFY(fs::exists(state + "/sendolin/Email.log"));
        QString shownFiles;
        QTimer::singleShot(0, [&shownFiles] {
            QWidget* setup = QApplication::activeModalWidget();
            QVERIFY(setup != nullptr);
            shownFiles = setup->findChild<QLabel*>(QStringLiteral("filesLabel"))->text();
            setup->findChild<QLineEdit*>(QStringLiteral("serverEdit"))->setText(QStringLiteral("neu.example"));
            setup->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        window.findChild<QAction*>(QStringLiteral("optionsAction"))->trigger();

        const std::string settingsFile = config + "/sendolin/Mail.ini";
        QCOMPARE(platform::IniFile(settingsFile).ReadString("Smtp", "ServerName", ""), std::string("neu.example"));
        QCOMPARE(shownFiles, QString::fromStdString("Einstellungen: " + settingsFile + "\nProtokoll: " + state +
                                                    "/sendolin/Email.log"));
        QVERIFY(!fs::exists(bin / "Mail.ini"));
        QVERIFY(dialogs.errors.isEmpty());
    }
};

static RegisterAppTest<EditorWindowTest> registerEditorWindow("EditorWindow");

} // namespace sendolin::test

#include "EditorWindowTest.moc"
