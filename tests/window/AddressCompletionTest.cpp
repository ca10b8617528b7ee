// The addresses of sent messages offered while an address is typed.
#include "AppTests.h"
#include "WindowFixture.h"

#include "support/FakeServer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>

namespace sendolin::test {

namespace {

QStringList Offers(const QCompleter* completer)
{
    QStringList offers;
    const QAbstractItemModel* model = completer->popup()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        offers << model->index(row, 0).data().toString();
    return offers;
}

// Types the last letter of the text as the user would, after the rest.
void TypeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->setText(text.chopped(1));
    field->end(false);
    QTest::keyClick(field, text.back().toLatin1());
}

} // namespace

class AddressCompletionTest : public QObject {
    Q_OBJECT

private slots:
    void theAddressesOfASentMessageAreOfferedByNameOrAddress()
    {
        FakeServer server(SmtpResponder{});
        Window w({}, (ServerIni(server.Port()) + kSenderIni).c_str());
        w.ShowActive();
        w.Type("toEdit", QStringLiteral("Max Müller <max.mueller@example.com>"));
        w.Type("ccEdit", QStringLiteral("\"Schmidt, Eva\" <eva@example.com>"));
        w.Type("subjectEdit", QStringLiteral("Termin"));
        w.Find<QAction>("sendAction")->trigger();
        QTRY_VERIFY(!w.window->IsSending());
        QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join('\n')));
        w.Find<QAction>("newAction")->trigger();

        auto* to = w.Find<QLineEdit>("toEdit");
        auto* completer = w.Find<QCompleter>("toEditCompleter");
        TypeInto(to, QStringLiteral("chef@example.com, mül"));
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(Offers(completer), QStringList{"Max Müller <max.mueller@example.com>"});
        completer->popup()->setCurrentIndex(completer->popup()->model()->index(0, 0));
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QCOMPARE(to->text(), QStringLiteral("chef@example.com, Max Müller <max.mueller@example.com>"));

        // By address, in the copies; an entry is forgotten with Entf.
        auto* bcc = w.Find<QLineEdit>("bccEdit");
        auto* bccCompleter = w.Find<QCompleter>("bccEditCompleter");
        w.Find<QTabWidget>("addressTabs")->setCurrentIndex(2);
        TypeInto(bcc, QStringLiteral("EVA@"));
        QTRY_VERIFY(bccCompleter->popup()->isVisible());
        QCOMPARE(Offers(bccCompleter), QStringList{"\"Schmidt, Eva\" <eva@example.com>"});
        bccCompleter->popup()->setCurrentIndex(bccCompleter->popup()->model()->index(0, 0));
        QTest::keyClick(bccCompleter->popup(), Qt::Key_Delete);
        QCOMPARE(bcc->text(), QStringLiteral("EVA@"));
        TypeInto(bcc, QStringLiteral("eva"));
        QVERIFY(Offers(bccCompleter).isEmpty());
        QVERIFY(!bccCompleter->popup()->isVisible());

        // What the next start knows.
        const std::string book = TempDir::Read(w.folder.File("Adressen.txt"));
        QCOMPARE(book, std::string("max.mueller@example.com\tMax Müller\n"));
    }
};

static RegisterAppTest<AddressCompletionTest> registerAddressCompletion("AddressCompletion");

} // namespace sendolin::test

#include "AddressCompletionTest.moc"
