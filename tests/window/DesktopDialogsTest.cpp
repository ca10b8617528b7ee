// The desktop's questions and file dialog, with Qt's German texts installed
// as the window program installs them.
#include "AppTests.h"

#include "window/DesktopDialogs.h"
#include "window/QtGerman.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace sendolin::test {

class DesktopDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InstallQtGerman(*QCoreApplication::instance())); }

    void aQuestionOffersJaAndNeinAndOnlyJaGoesAhead_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("goesAhead");
        QTest::newRow("Ja") << "&Ja" << true;
        QTest::newRow("Nein") << "&Nein" << false;
    }
    void aQuestionOffersJaAndNeinAndOnlyJaGoesAhead()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, goesAhead);
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
                if (button->text() == clicked)
                    chosen = button;
            }
            QVERIFY(chosen != nullptr);
            chosen->click();
        });
        DesktopDialogs dialogs;
        QCOMPARE(dialogs.Confirm("Wollen Sie wirklich?"), goesAhead);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Ja", "&Nein"}));
    }

    void theFileDialogSpeaksGerman()
    {
        QStringList labels;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                labels << label->text();
            dialog->reject();
        });
        DesktopDialogs dialogs;
        QVERIFY(dialogs.ChooseAttachments().empty());
        QVERIFY2(labels.contains(QStringLiteral("Suchen in:")), qPrintable(labels.join('|')));
        QVERIFY2(labels.contains(QStringLiteral("Datei&name:")), qPrintable(labels.join('|')));
    }
};

static RegisterAppTest<DesktopDialogsTest> registerDesktopDialogs("DesktopDialogs");

} // namespace sendolin::test

#include "DesktopDialogsTest.moc"
