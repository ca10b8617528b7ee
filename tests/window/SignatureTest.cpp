// The signature of each sender: below the text of a new message, following
// a change of the sender, and edited in Setup.
#include "AppTests.h"
#include "WindowFixture.h"

#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace sendolin::test {

namespace {

// In the file, \\n stands as a backslash and an n, which keeps a signature of several lines on one
// ini line; the doubled backslash in C:\\\\Verein reads back as a single one. The second address
// has capitals so that typing it in lower case shows that case doesn't matter.
constexpr const char* kTwoSenders = "[Email]\nPersonalEmail=ich@example.com\n"
                                    "[Signaturen]\nAbsender1=ich@example.com\nSignatur1=Viele Grüße\\nIch\n"
                                    "Absender2=Verein@Example.org\nSignatur2=Der Vorstand\\nC:\\\\Verein\n";

} // namespace

// Each test builds its own Window on its own folder, so what Setup saves in one can't change the
// senders of the other.
class SignatureTest : public QObject {
    Q_OBJECT

private slots:
    void eachSenderSignsWithItsOwnSignature()
    {
        Window w({}, kTwoSenders);
        auto* body = w.Find<QTextEdit>("bodyEdit");
        QCOMPARE(body->toPlainText(), QStringLiteral("\n\n-- \nViele Grüße\nIch"));

        // mid(1) drops one of the two leading line breaks, so the old block follows the text
        // without an empty line. The swap must still find it, and puts the empty line back before
        // the new one.
        body->setPlainText(QStringLiteral("Hallo,\nbis morgen.") + body->toPlainText().mid(1));
        w.Type("fromEdit", QStringLiteral("verein@example.org"));
        // QLineEdit::setText doesn't emit editingFinished, so the test calls the handler itself.
        w.window->OnSenderEdited();
        QCOMPARE(body->toPlainText(), QStringLiteral("Hallo,\nbis morgen.\n\n-- \nDer Vorstand\nC:\\Verein"));

        // A sender without a signature: the block goes.
        w.Type("fromEdit", QStringLiteral("neu@example.com"));
        w.window->OnSenderEdited();
        QCOMPARE(body->toPlainText(), QStringLiteral("Hallo,\nbis morgen."));

        // A new message signs again; the signature alone is nothing unsent.
        w.Type("fromEdit", QStringLiteral("ich@example.com"));
        w.window->OnSenderEdited();
        w.Find<QAction>("newAction")->trigger();
        QCOMPARE(body->toPlainText(), QStringLiteral("\n\n-- \nViele Grüße\nIch"));
        w.Find<QAction>("newAction")->trigger();
        // One question for both triggers: the first found the typed text, the second only the
        // signature.
        QCOMPARE(w.dialogs.questions.size(), 1);
    }

    void setupEditsTheSignatureOfEachSender()
    {
        Window w({}, kTwoSenders);
        // Queued before the trigger below, which blocks in the modal dialog; the timer fires in
        // that dialog's event loop.
        QTimer::singleShot(0, [] {
            QWidget* setup = QApplication::activeModalWidget();
            QVERIFY(setup != nullptr);
            auto* sender = setup->findChild<QComboBox*>(QStringLiteral("signatureSenderCombo"));
            auto* text = setup->findChild<QPlainTextEdit*>(QStringLiteral("signatureEdit"));
            QCOMPARE(sender->currentText(), QStringLiteral("ich@example.com"));
            QCOMPARE(text->toPlainText(), QStringLiteral("Viele Grüße\nIch"));
            text->setPlainText(QStringLiteral("Gruß\nIch selbst"));
            // Changing the sender must keep the text just edited for the one left behind, as the
            // saved file shows later.
            sender->setCurrentText(QStringLiteral("Verein@Example.org"));
            QCOMPARE(text->toPlainText(), QStringLiteral("Der Vorstand\nC:\\Verein"));
            text->clear();
            sender->setCurrentText(QStringLiteral("neu@example.com"));
            QVERIFY(text->toPlainText().isEmpty());
            text->setPlainText(QStringLiteral("Neu"));
            setup->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        w.Find<QAction>("optionsAction")->trigger();
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));

        const platform::IniContent ini = platform::IniContent::Read(w.folder.File("Mail.ini"));
        const auto value = [&ini](const char* key) { return ini.ReadString("Signaturen", key, "-"); };
        QCOMPARE(value("Absender1"), std::string("ich@example.com"));
        QCOMPARE(value("Signatur1"), std::string("Gruß\\nIch selbst"));
        // The emptied signature takes its sender out of the list, so the new sender gets number 2,
        // not 3.
        QCOMPARE(value("Absender2"), std::string("neu@example.com"));
        QCOMPARE(value("Signatur2"), std::string("Neu"));
        // The window's message follows at once.
        QCOMPARE(w.Find<QTextEdit>("bodyEdit")->toPlainText(), QStringLiteral("\n\n-- \nGruß\nIch selbst"));
    }
};

// Constructed before main runs, which then picks the class by this name.
static RegisterAppTest<SignatureTest> registerSignature("Signature");

} // namespace sendolin::test

#include "SignatureTest.moc"
