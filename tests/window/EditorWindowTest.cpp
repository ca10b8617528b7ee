// The editor window: its controls, attachments, the sender fields and saving
// on close.
#include "AppTests.h"
#include "WindowFixture.h"

#include "compose/FileLocations.h"
#include "compose/Settings.h"
#include "compose/WindowPlacement.h"
#include "mail/Attachment.h"
#include "mail/Message.h"
#include "platform/IniFile.h"
#include "support/FakeServer.h"
#include "support/ScopedEnvironment.h"
#include "window/AttachmentList.h"
#include "window/EditorWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace sendolin::test {

// Drives the mail editor window through its own widgets, looked up by object name, and checks what
// the user sees, what the message holds, what lands on disk and what a fake server received. A
// test sets the command line, the INI text and the answers of the fake dialogs first, then
// triggers actions, then reads the recorded questions and errors. Slots ending in _data are run by
// Qt Test before the slot of the same name and supply its rows. Where the lines or connections of
// a server are counted, the window is destroyed first, so that it can send nothing more.
class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlCarriesItsNameAndCaption()
    {
        Window w({}, kSenderIni);
        QCOMPARE(w.window->windowTitle(), QStringLiteral("eSendolin"));
        const QRect screen = w.window->screen()->availableGeometry();
        // The expected size gives way to the screen: with 1280 by 680 available, 690 is cut and
        // 761 by 680 is expected. Without boundedTo the test would depend on the display it runs
        // on.
        QCOMPARE(w.window->size(), QSize(761, 690).boundedTo(screen.size()));
        QVERIFY(screen.contains(w.window->geometry()));
        auto* tabs = w.Find<QTabWidget>("addressTabs");
        QCOMPARE(tabs->currentIndex(), 1); // the recipients are still to be filled in
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        // Captions are compared with their ampersands, so a moved Alt key fails here just as a
        // changed word does.
        QCOMPARE(captions, (QStringList{"&Absender", "E&mpfänger", "&Kopien"}));
        for (const char* edit :
             {"displayNameEdit", "fromEdit", "replyToEdit", "toEdit", "subjectEdit", "ccEdit", "bccEdit"})
            w.Find<QLineEdit>(edit);
        auto* priority = w.Find<QComboBox>("priorityCombo");
        QCOMPARE(priority->count(), 5);
        QCOMPARE(priority->currentText(), QStringLiteral("Normal"));
        QCOMPARE(w.Find<QPushButton>("addAttachmentButton")->text(), QStringLiteral("Datei an&hängen"));
        QCOMPARE(w.Find<QPushButton>("addAttachmentButton")->toolTip(),
                 QStringLiteral("Eine Datei als Anhang mitsenden"));
        QCOMPARE(w.Find<QPushButton>("removeAttachmentButton")->text(), QStringLiteral("Anhang entfe&rnen"));
        const QTreeWidgetItem* header = w.Find<QTreeWidget>("attachmentList")->headerItem();
        QCOMPARE((QStringList{header->text(0), header->text(1), header->text(2)}),
                 (QStringList{"Name", "Größe", "Ordner"}));
        QCOMPARE(w.Find<QToolButton>("sendButton")->text(), QStringLiteral("Senden"));
        QCOMPARE(w.Find<QToolButton>("sendButton")->toolTip(), QStringLiteral("Email versenden"));
        QCOMPARE(w.Find<QToolButton>("optionsButton")->toolTip(), QStringLiteral("Mailoptionen ändern"));
        QCOMPARE(w.Find<QAction>("sendAction")->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
        QCOMPARE(w.Find<QAction>("quitAction")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
        QCOMPARE(w.Find<QAction>("optionsAction")->text(), QStringLiteral("&Optionen"));
        QVERIFY(w.Find<QTextEdit>("bodyEdit")->lineWrapMode() == QTextEdit::WidgetWidth);
    }

    void removingTheSecondOfTwoAttachmentsRemovesExactlyIt()
    {
        Window w;
        const QString other = QString::fromStdString(w.folder.Write("Anschreiben.pdf", "%PDF"));
        const QString file = QString::fromStdString(w.folder.Write("Bericht.pdf", "%PDF"));
        // One inner list answers one opening of the file dialog, in this order: the first click
        // attaches Anschreiben.pdf, the second Bericht.pdf.
        w.dialogs.chosenFiles = {{other}, {file}};
        w.Find<QPushButton>("addAttachmentButton")->click();
        w.Find<QPushButton>("addAttachmentButton")->click();
        auto* list = w.Find<QTreeWidget>("attachmentList");
        MessageParts& parts = w.window->Mail().Parts();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(parts.Count(), 2);
        QCOMPARE(list->topLevelItem(1)->toolTip(0), file);
        // The address is kept, not a copy: after the removal it must still be the address of part
        // 0, which shows that the first part was neither replaced nor rebuilt when the second
        // went.
        const MessagePart* first = &parts[0];

        // Removing works on the current row, so the second row is made current by hand. The
        // question must then name the full path of that file and not of the first one.
        list->setCurrentItem(list->topLevelItem(1));
        w.Find<QPushButton>("removeAttachmentButton")->click();
        QCOMPARE(w.dialogs.questions, QStringList{"Wollen Sie den Anhang \"" + file +
                                                  "\" aus der Nachricht entfernen? Die Datei selbst bleibt erhalten."});
        QCOMPARE(parts.Count(), 1);
        QCOMPARE(&parts[0], first);
        QCOMPARE(list->topLevelItemCount(), 1);
        // The question promises that the file itself stays; only the part of the message may go.
        QVERIFY(QFile::exists(file));
    }

    void theListShowsNameSizeAndFolderAndTheTotal()
    {
        Window w;
        std::filesystem::create_directory(w.folder.File("many"));
        const std::string small =
            w.folder.Write("many/Anlage_01_Rechnung_Kunde_Mustermann_2024.pdf", std::string(58, 'x'));
        const std::string larger = w.folder.Write("many/Tabelle.csv", std::string(1536, 'y'));
        // Neither this file nor its folder is created. An attachment that can't be found must
        // still get its row, with "fehlt" in place of a size, instead of vanishing from the list.
        const std::string missing = w.folder.File("weg/Entwurf.txt");
        for (const std::string& file : {small, larger, missing})
            w.window->Mail().Parts().AddAttachment(file);
        // The parts were added to the message directly, past the window's own button, so the list
        // is told to read them again before its rows are checked.
        w.window->RefreshAttachmentList();

        struct Row {
            QString name, size, folder;
        };
        const QString many = QString::fromStdString(w.folder.File("many"));
        // 58 bytes stay below 1024 and are shown as bytes; 1536 / 1024 = 1.5 gives "1,5 KB". The
        // folder column holds the path without the file name, and the tool tip joins both again
        // with a slash.
        const Row expected[] = {{"Anlage_01_Rechnung_Kunde_Mustermann_2024.pdf", "58 Bytes", many},
                                {"Tabelle.csv", "1,5 KB", many},
                                {"Entwurf.txt", "fehlt", QString::fromStdString(w.folder.File("weg"))}};
        auto* list = w.Find<QTreeWidget>("attachmentList");
        QCOMPARE(list->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            QCOMPARE(item->text(0), expected[i].name);
            QCOMPARE(item->text(1), expected[i].size);
            QCOMPARE(item->text(2), expected[i].folder);
            QCOMPARE(item->toolTip(0), expected[i].folder + "/" + expected[i].name);
        }
        // The total counts three attachments but adds up only the two sizes known: 58 + 1536 =
        // 1594 bytes, and 1594 / 1024 = 1.56 is rounded to 1,6 KB.
        QCOMPARE(w.Find<QLabel>("attachmentTotal")->text(), QStringLiteral("3 Anhänge, zusammen 1,6 KB"));
    }

    void theMousePointerPassingOverARowDoesNotSelectIt()
    {
        Window w;
        // Each file contains its own name, so the one left at the end, "b.txt", has exactly 5
        // bytes for the total to show.
        for (const char* name : {"a.txt", "b.txt"})
            w.window->Mail().Parts().AddAttachment(w.folder.Write(name, name));
        w.window->RefreshAttachmentList();
        w.ShowActive();
        auto* list = w.Find<QTreeWidget>("attachmentList");
        const QRect second = list->visualItemRect(list->topLevelItem(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        // No button is held here: the pointer merely travels from the clicked first row to the
        // second. A list that selected on hover would now have b.txt selected, and the Delete key
        // below would remove the wrong file.
        QTest::mouseMove(list->viewport(), second.center());
        QCoreApplication::processEvents();
        QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(0)});

        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(w.dialogs.questions.size(), 1);
        QVERIFY(w.dialogs.questions.front().contains(QStringLiteral("a.txt")));
        QCOMPARE(w.window->Mail().Parts().Count(), 1);
        // With one attachment left the label uses the singular, "1 Anhang", and drops the word
        // "zusammen".
        QCOMPARE(w.Find<QLabel>("attachmentTotal")->text(), QStringLiteral("1 Anhang, 5 Bytes"));
    }

    void filesDroppedOntoTheWindowOrTheBodyAreAttached()
    {
        Window w;
        w.ShowActive();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        body->setPlainText(QStringLiteral("Hallo"));
        const QString first = QString::fromStdString(w.folder.Write("eins.txt", "1"));
        const QString second = QString::fromStdString(w.folder.Write("zwei.txt", "2"));
        // The same two files are dropped three times: on the body's viewport, which is where a
        // text edit receives its mouse and drag events, on a plain label, and on the window
        // itself. The casts give the braced list a single element type.
        for (QWidget* target : {body->viewport(), static_cast<QWidget*>(w.Find<QLabel>("toLabel")),
                                static_cast<QWidget*>(w.window.get())}) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
            // As a drag arrives: first over the widget, then the drop.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            // Qt remembers the widget that accepted the enter event and hands the drop to it. If
            // the enter were refused, the drop that follows would not reach the code under test.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            QVERIFY2(drop.isAccepted(), qPrintable(target->objectName()));
        }
        // Dropped again, the files stay attached once.
        QCOMPARE(w.window->Mail().Parts().Count(), 2);
        // The first drop attaches both files. The second and the third each find both already
        // there and give one warning per drop, not one per file: 2 warnings for 4 repeated files.
        QCOMPARE(w.dialogs.warnings.size(), 2);
        // A text edit left to itself would insert the dropped URLs as text, so the unchanged body
        // shows that the window took the drop over.
        QCOMPARE(body->toPlainText(), QStringLiteral("Hallo"));
        QCOMPARE(w.Find<QTreeWidget>("attachmentList")->topLevelItem(1)->toolTip(0), second);
    }

    void sizesReadAsGermanUsersWriteThem_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The values are written as qint64 because Qt Test insists that the type streamed into a
        // row is the type of its column; a plain 0 would be an int. The rows at 1023 and 1024 pin
        // the step to the next unit.
        QTest::newRow("nothing") << qint64(0) << "0 Bytes";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 Bytes";
        QTest::newRow("one kilobyte") << qint64(1024) << "1,0 KB";
        QTest::newRow("30 MB") << qint64(30) * 1024 * 1024 << "30,0 MB";
        // 5 * 512 MiB = 2,684,354,560 bytes, or 2.5 * 1024^3. That is more than a 32-bit int
        // holds, so the leading qint64 is needed to carry the whole product in 64 bits.
        QTest::newRow("2.5 GB") << qint64(5) * 512 * 1024 * 1024 << "2,5 GB";
    }
    void sizesReadAsGermanUsersWriteThem()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileSizeText(bytes), text);
    }

    void removingAsksFirstAndDoesNothingWithoutASelection()
    {
        Window w;
        w.dialogs.chosenFiles = {{QString::fromStdString(w.folder.Write("a.txt", "a"))}};
        w.Find<QPushButton>("addAttachmentButton")->click();
        auto* list = w.Find<QTreeWidget>("attachmentList");
        // Clearing the selection leaves the current item as it was. Both have to go, or the button
        // would still have a row to work on and would ask its question.
        list->clearSelection();
        list->setCurrentItem(nullptr);
        w.Find<QPushButton>("removeAttachmentButton")->click();
        QVERIFY(w.dialogs.questions.isEmpty());

        list->setCurrentItem(list->topLevelItem(0));
        // Second half: with a row chosen the question does come, and the answer No must leave the
        // attachment in the message.
        w.dialogs.answer = false;
        w.Find<QPushButton>("removeAttachmentButton")->click();
        QCOMPARE(w.dialogs.questions.size(), 1);
        QCOMPARE(w.window->Mail().Parts().Count(), 1);
    }

    void cancellingTheFileDialogAddsNothing()
    {
        Window w;
        // No entry was put into chosenFiles, which stands for a dialog closed without a choice.
        w.Find<QPushButton>("addAttachmentButton")->click();
        QCOMPARE(w.window->Mail().Parts().Count(), 0);
    }

    // --- Keyboard ---

    void theFocusStartsInTheFirstFieldToFillIn_data()
    {
        // A row gives the command line and the INI text the window starts with, and then the
        // object name of the widget expected to have the focus and the address page expected in
        // front.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mailIni");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("page");
        QTest::newRow("no sender") << QStringList{} << "[Email]\nPersonalEmail=\n"
                                   << "fromEdit" << 0;
        const QString sender = QString::fromLatin1(kSenderIni);
        QTest::newRow("no recipient") << QStringList{} << sender << "toEdit" << 1;
        // With only a copy recipient given, the focus passes over the empty "toEdit" and goes to
        // the subject: any recipient is enough for the recipients to count as filled in.
        QTest::newRow("a copy is a recipient") << QStringList{"/CC:du@example.com"} << sender << "subjectEdit" << 1;
        QTest::newRow("no subject") << QStringList{"/T:du@example.com"} << sender << "subjectEdit" << 1;
        // When nothing is left to fill in, the focus goes to the body, and the address pages stay
        // on the first one, the sender's.
        QTest::newRow("all there") << QStringList{"/T:du@example.com", "/s:Hallo"} << sender << "bodyEdit" << 0;
    }
    void theFocusStartsInTheFirstFieldToFillIn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mailIni);
        QFETCH(QString, focused);
        QFETCH(int, page);
        std::vector<std::string> args;
        for (const QString& argument : arguments)
            args.push_back(FromQString(argument));
        const std::string ini = FromQString(mailIni);
        Window w(args, ini.c_str());
        // focusWidget() is null while no window of the program is active, so the window has to be
        // shown and activated before the next line may use the result.
        w.ShowActive();
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QCOMPARE(w.Find<QTabWidget>("addressTabs")->currentIndex(), page);
    }

    void tabLeavesTheBodyAndCtrlTabTypesATab()
    {
        // Recipient, subject and sender are all given, so the body has the focus from the start
        // and the test needn't put it there.
        Window w({"/T:du@example.com", "/s:Hallo"}, kSenderIni);
        w.ShowActive();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        QVERIFY(body->hasFocus());
        QTest::keyClicks(body, QStringLiteral("a"));
        QTest::keyClick(body, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(body, QStringLiteral("b"));
        QCOMPARE(body->toPlainText(), QStringLiteral("a\tb"));
        // A plain Tab must move the focus on and leave the text as it is; only the Tab with Ctrl
        // adds a character.
        QTest::keyClick(body, Qt::Key_Tab);
        QVERIFY(!body->hasFocus());
        QCOMPARE(body->toPlainText(), QStringLiteral("a\tb"));
    }

    // Every label, page, button and menu of the window has its own Alt key;
    // Alt+S sends.
    void everyAltKeyMeansOneThing()
    {
        Window w;
        QMap<QChar, QStringList> owners;
        // Alt+S belongs to the send action as a shortcut and appears in no caption as an
        // ampersand. It is entered by hand so that a caption claiming S collides with it.
        owners[QLatin1Char('S')] << QStringLiteral("Senden");
        // Files a caption under the letter after its first ampersand, in upper case: "Datei
        // an&hängen" goes under H. The result says whether there was an ampersand, and the callers
        // fail on a caption without one.
        const auto note = [&owners](const QString& text) {
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            if (at >= 0 && at + 1 < text.size())
                owners[text.at(at + 1).toUpper()] << text;
            return at >= 0;
        };
        // Only a label with a buddy leads to a field; other labels, such as plain status text,
        // need no key.
        for (const QLabel* label : w.window->findChildren<QLabel*>())
            if (label->buddy() != nullptr)
                QVERIFY2(note(label->text()), qPrintable(label->text()));
        for (const QTabWidget* tabs : w.window->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                QVERIFY2(note(tabs->tabText(i)), qPrintable(tabs->tabText(i)));
        // The window is never shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() asks instead whether the button would be seen once the window is. Tool
        // buttons are left out, as their captions carry no Alt key.
        for (const QAbstractButton* button : w.window->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(w.window.get()) && qobject_cast<const QToolButton*>(button) == nullptr)
                QVERIFY2(note(button->text()), qPrintable(button->text()));
        for (const QAction* menu : w.window->menuBar()->actions())
            QVERIFY2(note(menu->text()), qPrintable(menu->text()));
        // Guards against an empty pass: if the loops above found no widgets, there would be no
        // collisions either, and the check below would hold for the wrong reason.
        QVERIFY(owners.size() > 15);
        for (auto owner = owners.cbegin(); owner != owners.cend(); ++owner)
            QVERIFY2(owner.value().size() == 1, qPrintable(owner.value().join(QStringLiteral(", "))));
    }

    // Alt and the key of a field's label reach the field also from another
    // page, which comes to the front; the letter is typed nowhere.
    void anAltKeyOfAFieldOnAnotherPageBringsItsPage_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("page");
        // The letters are capitals because the test turns them straight into Qt key codes, and
        // those equal the character codes of the capital letters.
        const struct {
            char key;
            const char* field;
            int page;
        } fields[] = {{'N', "displayNameEdit", 0}, {'L', "fromEdit", 0},    {'W', "replyToEdit", 0},
                      {'F', "toEdit", 1},          {'B', "subjectEdit", 1}, {'P', "priorityCombo", 1},
                      {'C', "ccEdit", 2},          {'V', "bccEdit", 2}};
        // Each field is tried from the two pages it is not on, so 8 fields make 16 rows. "toEdit"
        // on page 1, for example, is reached from page 0 and from page 2.
        for (const auto& f : fields)
            for (int from = 0; from < 3; ++from)
                if (from != f.page)
                    QTest::addRow("Alt+%c from page %d", f.key, from) << from << QChar(f.key) << f.field << f.page;
    }
    void anAltKeyOfAFieldOnAnotherPageBringsItsPage()
    {
        QFETCH(int, from);
        QFETCH(QChar, key);
        QFETCH(QString, field);
        QFETCH(int, page);
        Window w;
        w.ShowActive();
        auto* tabs = w.Find<QTabWidget>("addressTabs");
        tabs->setCurrentIndex(from);
        const QList<QLineEdit*> onPage = tabs->widget(from)->findChildren<QLineEdit*>();
        // A line edit of the starting page gets the focus first, so that a letter not taken as an
        // Alt key would have a field to land in.
        onPage.front()->setFocus();
        QTest::keyClick(w.window.get(), Qt::Key(key.unicode()), Qt::AltModifier);
        QCOMPARE(tabs->currentIndex(), page);
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
        for (const QLineEdit* edit : w.window->findChildren<QLineEdit*>())
            QVERIFY2(!edit->text().contains(key, Qt::CaseInsensitive), qPrintable(edit->objectName()));
    }

    // Tab runs through the fields of every page in reading order and on to
    // the attachments and the body; Shift+Tab runs back.
    void tabRunsThroughTheFieldsOfAllPagesInReadingOrder()
    {
        Window w({"/T:du@example.com", "/s:Hallo"});
        w.ShowActive();
        auto* tabs = w.Find<QTabWidget>("addressTabs");
        tabs->setCurrentIndex(0);
        // Sets the starting point by hand: with recipient and subject given on the command line,
        // the window does not start in the first field.
        w.Find<QLineEdit>("displayNameEdit")->setFocus(Qt::TabFocusReason);
        // The widgets in the order Tab should visit them, with the address page in front at each
        // stop. From "ccEdit" on it stays 2, because the attachments and the body lie outside
        // these pages and leaving the last page doesn't turn it back.
        const std::pair<QString, int> order[] = {
            {"displayNameEdit", 0}, {"fromEdit", 0},       {"replyToEdit", 0},         {"toEdit", 1},
            {"subjectEdit", 1},     {"priorityCombo", 1},  {"readReceiptCheck", 1},    {"ccEdit", 2},
            {"bccEdit", 2},         {"attachmentList", 2}, {"addAttachmentButton", 2}, {"bodyEdit", 2}};
        // "Anhang entfernen" has nothing to remove and is passed over.
        w.Find<QPushButton>("removeAttachmentButton")->setEnabled(false);
        // Stop 0 is only checked; from stop 1 on, a Tab goes to whichever widget has the focus at
        // that moment, as a user's key press would.
        for (size_t i = 0; i < std::size(order); ++i) {
            if (i > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i].first);
            QCOMPARE(tabs->currentIndex(), order[i].second);
        }
        // Walks back from the body. With 12 stops i starts at 11, and the condition lowers it
        // before the body of the loop runs, so the first stop checked is 10,
        // "addAttachmentButton", and the last is 0. This form avoids testing an unsigned i for
        // being negative.
        for (size_t i = std::size(order) - 1; i-- > 0;) {
            // Shift+Tab reaches widgets in Qt as the separate key Key_Backtab, with the Shift
            // modifier still set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i].first);
            QCOMPARE(tabs->currentIndex(), order[i].second);
        }
    }

    // Without a server the window says what to do first, once it is shown,
    // and its button opens Setup; with a server, or sending at once, it
    // says nothing.
    void aStartWithoutAServerOffersSetup_data()
    {
        QTest::addColumn<QString>("mailIni");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("offered");
        QTest::newRow("no Mail.ini") << "" << QStringList{} << true;
        // A server name made of a blank counts as no server, just like a missing file.
        QTest::newRow("an empty server") << "[Smtp]\nServerName= \n" << QStringList{} << true;
        QTest::newRow("a server") << "[Smtp]\nServerName=mail.test\n" << QStringList{} << false;
        // Started with /sofort the window makes no offer even though the server is missing.
        QTest::newRow("sending at once") << "" << QStringList{"/sofort", "/T:du@example.com", "/s:x"} << false;
    }
    void aStartWithoutAServerOffersSetup()
    {
        QFETCH(QString, mailIni);
        QFETCH(QStringList, arguments);
        QFETCH(bool, offered);
        std::vector<std::string> args;
        for (const QString& argument : arguments)
            args.push_back(FromQString(argument));
        const std::string ini = FromQString(mailIni);
        Window w(args, ini.c_str());
        w.dialogs.acceptSetup = true;
        QString opened;
        QTimer closer;
        // An open modal dialog runs its own event loop and holds up the code that opened it, so
        // the test can't close it in sequence. This timer looks every 10 ms for a modal widget,
        // notes its name and closes it. It is declared after the string it writes to and is
        // therefore destroyed before it.
        connect(&closer, &QTimer::timeout, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                modal->close();
            }
        });
        // Started before the window is shown, because showing it may already lead into the Setup
        // dialog.
        closer.start(10);
        w.window->show();
        QCoreApplication::processEvents();
        QCOMPARE(w.dialogs.setupOffers.size(), offered ? 1 : 0);
        if (!offered)
            return;
        QVERIFY(w.dialogs.setupOffers.front().startsWith(
            QStringLiteral("Es ist noch kein Server für den Versand eingerichtet.")));
        // The dialog may open only after the offer was answered, so the event loop is kept running
        // until the timer has seen it.
        QTRY_COMPARE(opened, QStringLiteral("settingsDialog"));
    }

    // Examples are grey hints in empty fields, never text that would be sent.
    void examplesAreHintsNotValues()
    {
        Window w;
        auto* from = w.Find<QLineEdit>("fromEdit");
        QCOMPARE(from->text(), QString());
        QCOMPARE(from->placeholderText(), QStringLiteral("absender@example.com"));
        QVERIFY(!w.Find<QLineEdit>("toEdit")->placeholderText().isEmpty());
        QCOMPARE(w.Find<QLineEdit>("toEdit")->text(), QString());
        // The hint must not leak into the settings either, from which closing the window writes
        // the sender data.
        QCOMPARE(w.settings.personalEmail, std::string());
    }

    void aSendWithoutASenderIsRefused()
    {
        FakeServer server(SmtpResponder{});
        // The INI text has a server but no sender, so the missing address is the one thing
        // standing in the way of sending.
        Window w({"/T:du@example.com", "/s:Betreff"}, ServerIni(server.Port()).c_str());
        w.ShowActive();
        w.Find<QAction>("sendAction")->trigger();
        QCOMPARE(w.dialogs.errors, QStringList{"Es ist keine Absender-Adresse angegeben."});
        // The refusal also leads the user to the gap: the sender's page comes to the front and the
        // empty address field gets the focus.
        QCOMPARE(w.Find<QTabWidget>("addressTabs")->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("fromEdit"));
        QVERIFY(!w.window->IsSending());
        QCOMPARE(TempDir::Read(w.folder.File("Email.log")), std::string());
    }

    // The window, at its smallest, fits the 1280 by 800 screen at 200 %:
    // 640 by 400 of its pixels, with room for the title and a panel.
    void theWindowFitsASmallScreenAtALargeScale()
    {
        Window w;
        // A window can't become smaller than its layout's hint or than a minimum set on it,
        // whichever is larger in each direction. Compared with 640 by 400, the limits leave 20
        // pixels of width and 60 of height for the title and a panel.
        const QSize smallest = w.window->minimumSizeHint().expandedTo(w.window->minimumSize());
        QVERIFY2(smallest.width() <= 620 && smallest.height() <= 340,
                 qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
    }

    // A wider window gives the address fields and the attachment list more
    // room in the same proportion; the body takes the rest of the height.
    void theFieldsGrowWithTheWindowAndKeepTheirProportions()
    {
        Window w({}, kSenderIni);
        w.window->resize(761, 690);
        w.ShowActive();
        QCoreApplication::processEvents();
        auto* addresses = w.Find<QTabWidget>("addressTabs");
        QCOMPARE(addresses->currentIndex(), 1); // the page with the recipients' field
        auto* attachments = w.Find<QTabWidget>("attachmentTabs");
        auto* to = w.Find<QLineEdit>("toEdit");
        auto* body = w.Find<QTextEdit>("bodyEdit");
        // The part of the combined width that belongs to the addresses. Measured before and after
        // the resize, it may shift by less than 0.02, or two percentage points.
        const auto share = [&] { return double(addresses->width()) / (addresses->width() + attachments->width()); };
        const double shareBefore = share();
        const QSize toBefore = to->size();
        const QSize bodyBefore = body->size();
        w.window->resize(1200, 900);
        // A window system may carry out a resize later, so this waits for the new layout; the
        // comparisons after it rely on that having happened. The window gains 439 pixels of width
        // and 210 of height, of which this field must get more than 120 and the body more than 300
        // and 150.
        QTRY_VERIFY2(to->width() > toBefore.width() + 120, qPrintable(QString::number(to->width())));
        QVERIFY2(qAbs(share() - shareBefore) < 0.02, qPrintable(QString::number(share() - shareBefore)));
        QCOMPARE(w.Find<QLineEdit>("subjectEdit")->width(), to->width());
        QVERIFY(body->width() > bodyBefore.width() + 300 && body->height() > bodyBefore.height() + 150);
        // Extra height goes to the body; a line edit stays one line high.
        QCOMPARE(to->height(), toBefore.height());
    }

    void newEmptiesTheMessageButKeepsTheSender()
    {
        Window w({"/T:du@example.com", "/s:Rechnung", "/CC:chef@example.com"}, kSenderIni);
        w.window->AttachFiles({QString::fromStdString(w.folder.Write("Rechnung.pdf", "%PDF"))});
        w.Find<QTextEdit>("bodyEdit")->setPlainText(QStringLiteral("anbei"));
        w.Find<QComboBox>("priorityCombo")->setCurrentIndex(0);
        const QString question =
            QStringLiteral("Die Nachricht wurde noch nicht gesendet. Wollen Sie sie verwerfen und eine neue beginnen?");
        w.dialogs.answer = false;
        // First pass with the answer No: the question is asked once and the message stays as it
        // was, shown here by the subject.
        w.Find<QAction>("newAction")->trigger();
        QCOMPARE(w.dialogs.questions, QStringList{question});
        QCOMPARE(w.Find<QLineEdit>("subjectEdit")->text(), QStringLiteral("Rechnung"));

        w.dialogs.answer = true;
        w.Find<QAction>("newAction")->trigger();
        for (const char* field : {"toEdit", "subjectEdit", "ccEdit", "bccEdit"})
            QVERIFY2(w.Find<QLineEdit>(field)->text().isEmpty(), field);
        QVERIFY(w.Find<QTextEdit>("bodyEdit")->toPlainText().isEmpty());
        QCOMPARE(w.Find<QComboBox>("priorityCombo")->currentText(), QStringLiteral("Normal"));
        QCOMPARE(w.window->Mail().Parts().Count(), 0);
        QCOMPARE(w.Find<QTreeWidget>("attachmentList")->topLevelItemCount(), 0);
        // The sender comes from the INI text, not from the message, and so survives the emptying.
        QCOMPARE(w.Find<QLineEdit>("fromEdit")->text(), QStringLiteral("ich@example.com"));

        // An empty message is replaced without a question.
        w.Find<QAction>("newAction")->trigger();
        // Still 2: the refused and the confirmed attempt each asked once, the third on the empty
        // message did not.
        QCOMPARE(w.dialogs.questions.size(), 2);
        QCOMPARE(w.Find<QAction>("newAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    }

    void escapeLeavesTheWindowAndItsTextAlone()
    {
        Window w({"/T:du@example.com"});
        w.ShowActive();
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        // Escape goes once to the field with the focus and once to the window itself, as either
        // could act on it. A dialog-like window would close here and take the unsent text along.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        QVERIFY(w.window->isVisible());
        QCOMPARE(w.Find<QLineEdit>("subjectEdit")->text(), QStringLiteral("Betreff"));
        QVERIFY(w.dialogs.questions.isEmpty());
    }

    // --- Closing and the window's place ---

    void closingWithUnsentTextAsks_data()
    {
        // The choice travels through the table as an int and is cast back to ClosingChoice where
        // it is used. The three flags after it say whether the window closes, whether a message
        // reaches the server and whether a draft file remains.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("draftKept");
        QTest::newRow("Senden sends, then closes") << int(ClosingChoice::Send) << true << true << false;
        QTest::newRow("Als Entwurf behalten keeps the draft") << int(ClosingChoice::KeepDraft) << true << false << true;
        QTest::newRow("Verwerfen closes without a draft") << int(ClosingChoice::Discard) << true << false << false;
        QTest::newRow("Abbrechen keeps the window") << int(ClosingChoice::Cancel) << false << false << false;
    }
    void closingWithUnsentTextAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, sent);
        QFETCH(bool, draftKept);
        FakeServer server(SmtpResponder{});
        Window w({"/T:du@example.com"}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        w.Type("subjectEdit", QStringLiteral("Entwurf"));
        w.Find<QTextEdit>("bodyEdit")->setPlainText(QStringLiteral("Noch nicht gesendet"));
        w.dialogs.closingChoice = static_cast<ClosingChoice>(answer);
        w.window->close();
        QCOMPARE(w.dialogs.questions, QStringList{"Die Nachricht wurde noch nicht gesendet. Wollen Sie sie vor dem "
                                                  "Schließen senden oder als Entwurf behalten?"});
        // With "Senden" the window stays until the delivery is through and closes only then, so
        // the state is waited for. For the other choices it is expected to be right already.
        QTRY_COMPARE(w.window->isVisible(), !closed);
        QVERIFY(!w.window->IsSending());
        // The draft is looked for in the program's folder. It must exist after KeepDraft alone; a
        // message sent, discarded or still open in the window leaves none.
        QCOMPARE(std::filesystem::exists(w.folder.File("Entwurf.json")), draftKept);
        w.window.reset();
        const std::vector<std::string> lines = server.Lines();
        // In SMTP a line holding a single dot ends the text of a message. Finding it shows that
        // the whole message was handed over, not merely that a connection was opened.
        QCOMPARE(std::find(lines.begin(), lines.end(), ".") != lines.end(), sent);
    }

    // The message just delivered, sent again unchanged, would reach its
    // recipients twice: the window asks first. A change makes it new.
    void sendingTheSameMessageAgainAsksFirst()
    {
        FakeServer server(SmtpResponder{});
        Window w({"/T:du@example.com"}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        w.Type("subjectEdit", QStringLiteral("Rechnung"));
        // Triggers the action and waits until the sending is over, so that the next call meets a
        // finished delivery and not one still under way.
        const auto send = [&w] {
            w.Find<QAction>("sendAction")->trigger();
            QTRY_VERIFY(!w.window->IsSending());
        };
        send();
        QVERIFY(w.dialogs.questions.isEmpty());
        const QString again =
            QStringLiteral("Diese Nachricht ist bereits versendet worden. Wollen Sie sie noch einmal senden?");
        w.dialogs.answer = false;
        send();
        QCOMPARE(w.dialogs.questions, QStringList{again});
        w.dialogs.answer = true;
        send();
        QCOMPARE(w.dialogs.questions, (QStringList{again, again}));
        w.Find<QTextEdit>("bodyEdit")->setPlainText(QStringLiteral("Korrigiert"));
        send();
        // Still the two questions from before: the changed body makes the message a new one, which
        // goes out unasked.
        QCOMPARE(w.dialogs.questions.size(), 2);
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        w.window.reset();
        // Four attempts, three connections: the first, the confirmed repeat and the corrected
        // message. The repeat answered No must not even have connected.
        QCOMPARE(server.Connections().size(), size_t{3});
    }

    void closingAsksNothingWithoutTextOrAfterTheTextWasSent()
    {
        FakeServer server(SmtpResponder{});
        Window w({"/T:du@example.com"}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        w.Find<QAction>("sendAction")->trigger();
        QTRY_VERIFY(!w.window->IsSending());
        // The text is still in the window but has been delivered, so closing is accepted at once
        // and without a question.
        QVERIFY(w.window->close());
        QVERIFY(w.dialogs.questions.isEmpty());
    }

    void aStoredPlacementReturnsAndOneTooLargeForTheScreenIsFitted()
    {
        // Needed only to learn which screen a window opens on; the two placements below are worked
        // out from its free area.
        Window probe;
        const QRect screen = probe.window->screen()->availableGeometry();
        const QRect inside(screen.left() + 10, screen.top() + 20, screen.width() / 2, screen.height() / 2);
        const auto ini = [](const QRect& r) {
            return QStringLiteral("[Fenster]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                .arg(r.left())
                .arg(r.top())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
        };
        Window kept({}, ini(inside).c_str());
        QCOMPARE(kept.window->geometry(), inside);

        // Starts 300 pixels above the screen and 5 short of its right edge, and is larger than it
        // both ways. Once cut to the screen's size it fits in one position only, so the result
        // must be the free area itself.
        const QRect huge(screen.right() - 5, screen.top() - 300, screen.width() * 2, screen.height() * 3);
        Window fitted({}, ini(huge).c_str());
        QCOMPARE(fitted.window->geometry(), screen);
    }

    void fittingMovesAndShrinksAPlacementOntoTheScreen_data()
    {
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QRect>("fitted");
        // The screen: 1000 by 700 from (100, 50), as beside a second screen.
        QTest::newRow("inside stays") << QRect(200, 100, 400, 300) << QRect(200, 100, 400, 300);
        // The screen ends at 100 + 1000 = 1100, so a width of 400 puts the left edge at 1100 - 400
        // = 700. The size and the top, which fit already, are kept.
        QTest::newRow("right of it comes back") << QRect(1500, 100, 400, 300) << QRect(700, 100, 400, 300);
        QTest::newRow("above it comes down") << QRect(200, -400, 400, 300) << QRect(200, 50, 400, 300);
        // Twice the 761 by 690 the window opens with. Both sides are cut to the screen, and the
        // corner moves to the screen's own.
        QTest::newRow("too large shrinks") << QRect(0, 0, 1522, 1380) << QRect(100, 50, 1000, 700);
        // The directions are fitted separately: 400 wide at 300 stays as it is, while 900 is cut
        // to 700 and the top moves from 60 to 50, since 60 + 700 would pass the lower edge at 750.
        QTest::newRow("too tall only") << QRect(300, 60, 400, 900) << QRect(300, 50, 400, 700);
    }
    void fittingMovesAndShrinksAPlacementOntoTheScreen()
    {
        QFETCH(QRect, placed);
        QFETCH(QRect, fitted);
        // Works on plain numbers without a window or a real screen, which lets the rows describe a
        // screen that doesn't start at (0, 0). The four values are left, top, width and height,
        // not the right and bottom edges.
        const WindowPlacement result =
            WindowPlacement{placed.left(), placed.top(), placed.width(), placed.height()}.FittedInto(
                {100, 50, 1000, 700});
        QCOMPARE(QRect(result.left, result.top, result.width, result.height), fitted);
    }

    void closingWritesTheSenderDataWithTheirKeySpellings()
    {
        TempDir other;
        const std::string otherIni = other.Write("Other.ini", "[Email]\nPersonalEmail=alt@example.com\n");
        Window w({"/INI:" + otherIni});
        w.Find<QLineEdit>("displayNameEdit")->setText(QStringLiteral("Jürgen"));
        w.Find<QLineEdit>("fromEdit")->setText(QStringLiteral("neu@example.com"));
        w.Find<QLineEdit>("replyToEdit")->setText(QStringLiteral("antwort@example.com"));
        // Set in the settings directly, to see that closing writes more than the three sender
        // fields.
        w.settings.sentObjects = "Gesendet";
        // Taken before closing, as the geometry the file must hold afterwards.
        const QRect placed = w.window->geometry();
        w.window->close();
        const std::string written = "[Email]\nPersonalemail=neu@example.com\nrealname=Jürgen\n"
                                    "replyto=antwort@example.com\n[Optionen]\nSentobjects=Gesendet\n[Fenster]\n";
        // Only the beginning is compared, up to the heading [Fenster], because the numbers below
        // it depend on the screen. The file started with the key PersonalEmail and must come back
        // with Personalemail: the writer's own spelling replaces the one found.
        QCOMPARE(TempDir::Read(otherIni).substr(0, written.size()), written);
        const platform::IniFile ini(otherIni);
        // Read back with -1 as the default, so a key that wasn't written shows up as -1 in the
        // comparison.
        QCOMPARE(QRect(ini.ReadInteger("Fenster", "Left", -1), ini.ReadInteger("Fenster", "Top", -1),
                       ini.ReadInteger("Fenster", "Width", -1), ini.ReadInteger("Fenster", "Height", -1)),
                 placed);
        // Started with /INI:, the window writes to that file and must not create a Mail.ini in the
        // program's folder as well.
        QVERIFY(!QFile::exists(QString::fromStdString(w.folder.File("Mail.ini"))));
    }

    void startedWithSofortClosingWritesNothing()
    {
        Window w({"/sofort"});
        // Closing normally writes the sender data and the window's place; after /sofort it must
        // not, and so no Mail.ini comes into being.
        w.window->close();
        QVERIFY(!QFile::exists(QString::fromStdString(w.folder.File("Mail.ini"))));
    }

    void anAddressCountsOnceTheFocusLeavesASenderField()
    {
        Window w({}, "[Email]\nPersonalEmail=alt@example.com\n");
        w.ShowActive();
        w.Find<QTabWidget>("addressTabs")->setCurrentIndex(0);
        auto* from = w.Find<QLineEdit>("fromEdit");
        from->setFocus(Qt::TabFocusReason);
        // setText changes the field without finishing the edit, so the settings still hold the old
        // address on the next line. They take over the new one when the focus moves to another
        // field.
        from->setText(QStringLiteral("neu@example.com"));
        QCOMPARE(w.settings.personalEmail, std::string("alt@example.com"));
        w.Find<QLineEdit>("replyToEdit")->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.settings.personalEmail, std::string("neu@example.com"));
    }

    void anEmptySubjectAnsweredNoSendsNothingAndShowsTheSubject()
    {
        Window w({}, (ServerIni(9) + kSenderIni).c_str());
        w.ShowActive();
        w.Find<QLineEdit>("toEdit")->setText(QStringLiteral("a@example.com"));
        // Two blanks count as an empty subject; a test for an empty string alone would send the
        // message without asking.
        w.Find<QLineEdit>("subjectEdit")->setText(QStringLiteral("  "));
        w.dialogs.answer = false;
        w.Find<QAction>("sendAction")->trigger();
        QCOMPARE(w.dialogs.questions, QStringList{"Wollen Sie wirklich keinen Betreff der E-mail eingeben?"});
        QCOMPARE(w.Find<QTabWidget>("addressTabs")->currentIndex(), 1);
        QVERIFY(w.Find<QLineEdit>("subjectEdit")->hasFocus());
        // An empty log and no errors show that the attempt stopped at the question, before any
        // connection was tried.
        QCOMPARE(TempDir::Read(w.folder.File("Email.log")), std::string());
        QVERIFY(w.dialogs.errors.isEmpty());
    }

    void sendingWithoutLeavingTheSenderFieldUsesThePreviousAddressAndKeepsTheFields()
    {
        FakeServer server(SmtpResponder{});
        const std::string ini = ServerIni(server.Port()) + "[Email]\nPersonalEmail=alt@example.com\n";
        Window w({}, ini.c_str());
        const std::string attachment = w.folder.Write("Anhang.txt", "x");
        w.window->Mail().Parts().AddAttachment(attachment);
        w.window->RefreshAttachmentList();
        w.ShowActive();
        w.Type("toEdit", QStringLiteral("du@example.com"));
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        w.Find<QTextEdit>("bodyEdit")->setPlainText(QStringLiteral("Hallo"));
        auto* from = w.Find<QLineEdit>("fromEdit");
        // The focus enters the sender field and stays there. Triggering the action directly does
        // not move it, so the address typed is not yet in the settings when the sending begins.
        from->setFocus(Qt::TabFocusReason);
        from->setText(QStringLiteral("neu@example.com"));
        w.Find<QAction>("sendAction")->trigger();
        QTRY_VERIFY(!w.window->IsSending());
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        const QLabel* status = w.Find<QLabel>("statusLabel");
        // Only the start is compared, since what follows the bracket is not fixed; the tool tip is
        // likewise checked by its ending.
        QVERIFY2(status->text().startsWith(QStringLiteral("Versendet an du@example.com (")),
                 qPrintable(status->text()));
        QVERIFY(status->toolTip().endsWith(QStringLiteral("Mail ist an du@example.com versendet worden.")));
        // A sent message stays in the window, with its fields and attachments, until the user
        // starts a new one.
        QCOMPARE(w.Find<QLineEdit>("toEdit")->text(), QStringLiteral("du@example.com"));
        QCOMPARE(w.Find<QTextEdit>("bodyEdit")->toPlainText(), QStringLiteral("Hallo"));
        QCOMPARE(w.Find<QTreeWidget>("attachmentList")->topLevelItemCount(), 1);
        w.window.reset();
        const std::vector<std::string> lines = server.Lines();
        QVERIFY(std::find(lines.begin(), lines.end(), "Mail from:<alt@example.com>") != lines.end());
    }

    void startedWithSofortAnEmptySubjectAnsweredNoClosesWithoutSending()
    {
        FakeServer server(SmtpResponder{});
        const std::string ini = ServerIni(server.Port()) + kSenderIni;
        Window w({"/T:du@example.com", "/sofort"}, ini.c_str());
        w.dialogs.answer = false;
        // With /sofort, showing the window is what sets the sending off, so the answer to the
        // subject question has to be in place before this line.
        w.window->show();
        QTRY_VERIFY(!w.window->isVisible());
        QCOMPARE(w.dialogs.questions.size(), 1);
        QCOMPARE(TempDir::Read(w.folder.File("Email.log")), std::string());
        // Compared in full: neither the sender data nor the window's place may have been written
        // when the window closed itself.
        QCOMPARE(TempDir::Read(w.folder.File("Mail.ini")), ini);
        w.window.reset();
        QVERIFY(server.Lines().empty());
    }

    void startedWithSofortAFailedSendShowsTheErrorAndKeepsTheWindowOpen()
    {
        int port = 0;
        {
            // Started only to be given a port and gone at the end of the block. Nothing listens
            // there afterwards, so the connection is refused rather than left waiting.
            FakeServer closed(SmtpResponder{});
            port = closed.Port();
        }
        const std::string ini = ServerIni(port) + kSenderIni;
        Window w({"/T:du@example.com", "/s:Betreff", "/sofort"}, ini.c_str());
        w.window->show();
        QTRY_COMPARE(w.dialogs.errors.size(), 1);
        // A port without a listener is reported with 10061; a server that accepts but stays silent
        // ends in 10060, as the next test expects.
        QVERIFY(w.dialogs.errors.front().startsWith(QStringLiteral("Socket-Fehler # 10061")));
        QVERIFY(w.window->isVisible());
        w.window->close();
        QCOMPARE(TempDir::Read(w.folder.File("Mail.ini")), ini); // closing after /sofort writes nothing
    }

    void aServerThatNeverAnswersEndsInTheErrorBoxAfterTheTimeLimit()
    {
        FakeServer server({"W"});
        // The order matters: an INI key belongs to the heading above it, so Timeout has to follow
        // the server's lines directly and come before the sender's. The value of 1 also keeps the
        // wait within the five seconds that QTRY_COMPARE allows by default.
        const std::string ini = ServerIni(server.Port()) + "Timeout=1\n" + kSenderIni;
        Window w({}, ini.c_str());
        w.Type("toEdit", QStringLiteral("du@example.com"));
        w.Type("subjectEdit", QStringLiteral("Betreff"));
        w.Find<QAction>("sendAction")->trigger();
        QTRY_COMPARE(w.dialogs.errors.size(), 1);
        const QLabel* status = w.Find<QLabel>("statusLabel");
        QVERIFY2(status->text().startsWith(QStringLiteral("Fehlgeschlagen: Socket-Fehler # 10060")),
                 qPrintable(status->text()));
        // The status line shows the short form; the tool tip has the longer text, with the
        // recipient and a line break before the error.
        QVERIFY(status->toolTip().contains(
            QStringLiteral(": Senden an du@example.com fehlgeschlagen:\nSocket-Fehler # 10060")));
        QVERIFY2(w.dialogs.errors.front().startsWith(QStringLiteral("Socket-Fehler # 10060")),
                 qPrintable(w.dialogs.errors.front()));
    }

    void afterAnIniStartTheSetupDialogStillWritesBesideTheProgram()
    {
        TempDir other;
        const std::string otherIni = other.Write("Other.ini", "[Email]\nPersonalEmail=ich@example.com\n");
        Window w({"/INI:" + otherIni});
        // Queued before the action is triggered, because the trigger does not return while the
        // modal dialog is open. The timer fires inside the dialog's event loop, where the dialog
        // can be found, filled in and confirmed.
        QTimer::singleShot(0, [] {
            QWidget* setup = QApplication::activeModalWidget();
            QVERIFY(setup != nullptr);
            setup->findChild<QLineEdit*>(QStringLiteral("serverEdit"))->setText(QStringLiteral("neu.example"));
            setup->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        w.Find<QAction>("optionsAction")->trigger();
        QCOMPARE(platform::IniFile(w.folder.File("Mail.ini")).ReadString("Smtp", "ServerName", ""),
                 std::string("neu.example"));
        // The file named by /INI: must be left byte for byte as it was; the server entered goes
        // into Mail.ini in the program's folder instead.
        QCOMPARE(TempDir::Read(otherIni), std::string("[Email]\nPersonalEmail=ich@example.com\n"));
    }

    void anInstalledProgramsSetupDialogWritesToTheUsersConfigFolder()
    {
        namespace fs = std::filesystem;
        TempDir machine;
        // Builds an installation inside the temporary folder: the program's folder and the desktop
        // entry, both at their fixed places under one prefix. This layout is what makes the
        // program use the user's folders instead of its own.
        const fs::path prefix = machine.Path() / "prefix";
        const fs::path bin = prefix / kInstalledProgramFolder;
        fs::create_directories(bin);
        fs::create_directories((prefix / kInstalledDesktopEntry).parent_path());
        // Write takes a name within the temporary folder, so the full path is first made relative
        // to that folder.
        machine.Write(fs::relative(prefix / kInstalledDesktopEntry, machine.Path()).string(), "[Desktop Entry]\n");
        const std::string config = machine.File("config");
        const std::string state = machine.File("state");
        // Both variables must be set before the window is built, as its log is already expected
        // under the state folder right afterwards. They also keep the test out of the real folders
        // of the user running it.
        ScopedVariable configHome("XDG_CONFIG_HOME", config.c_str());
        ScopedVariable stateHome("XDG_STATE_HOME", state.c_str());

        Settings settings;
        FakeDialogs dialogs;
        // Built without the fixture, since the program's folder has to be the one inside the
        // prefix. The settings and dialogs are declared earlier and so outlive the window that
        // uses them.
        EditorWindow window(Startup{bin.string(), {}}, settings, dialogs);
        QVERIFY(fs::exists(state + "/sendolin/Email.log"));
        QString shownFiles;
        QTimer::singleShot(0, [&shownFiles] {
            QWidget* setup = QApplication::activeModalWidget();
            QVERIFY(setup != nullptr);
            // The text is copied out while the dialog is open; the check after the trigger can
            // then compare it without needing the label.
            shownFiles = setup->findChild<QLabel*>(QStringLiteral("filesLabel"))->text();
            setup->findChild<QLineEdit*>(QStringLiteral("serverEdit"))->setText(QStringLiteral("neu.example"));
            setup->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        window.findChild<QAction*>(QStringLiteral("optionsAction"))->trigger();

        const std::string settingsFile = config + "/sendolin/Mail.ini";
        QCOMPARE(platform::IniFile(settingsFile).ReadString("Smtp", "ServerName", ""), std::string("neu.example"));
        QCOMPARE(shownFiles, QString::fromStdString("Einstellungen: " + settingsFile + "\nProtokoll: " + state +
                                                    "/sendolin/Email.log"));
        // An installed program's folder is shared and may not be writable for the user, so no
        // settings may appear there.
        QVERIFY(!fs::exists(bin / "Mail.ini"));
        QVERIFY(dialogs.errors.isEmpty());
    }
};

// The object's constructor runs during static initialisation, so the class is registered under
// this name before main starts. The .moc file included below is needed because a class with
// Q_OBJECT is defined in a source file and not in a header.
static RegisterAppTest<EditorWindowTest> registerEditorWindow("EditorWindow");

} // namespace sendolin::test

#include "EditorWindowTest.moc"
