// Spelling in the message text under a German locale: unknown words are
// marked, the context menu offers suggestions and takes a word into the
// user's own list.
#include "AppTests.h"
#include "WindowFixture.h"

#include "window/Spelling.h"

#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace sendolin::test {

namespace {

// The words of the first line that carry the wavy line.
QStringList MarkedWords(const QTextEdit* body)
{
    QStringList marked;
    const QTextBlock block = body->document()->firstBlock();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            marked << block.text().mid(range.start, range.length);
    return marked;
}

// The point in the body's viewport over the word.
QPoint PointOf(QTextEdit* body, const QString& word)
{
    QTextCursor cursor(body->document());
    cursor.setPosition(static_cast<int>(body->toPlainText().indexOf(word)) + 1);
    return body->cursorRect(cursor).center();
}

QStringList Captions(const QMenu& menu)
{
    QStringList captions;
    for (const QAction* action : menu.actions())
        captions << action->text();
    return captions;
}

} // namespace

class SpellingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void anUnknownWordIsMarkedAndItsSuggestionsReplaceIt()
    {
        Window w({}, kSenderIni);
        w.ShowActive();
        auto* body = w.Find<QTextEdit>("bodyEdit");
        QTRY_VERIFY(body->document()->findChild<Spelling*>() != nullptr);
        body->setPlainText(QStringLiteral("Das ist ein Fehlr in der Nachicht an max@beispiel.de, Grüße"));
        QCOMPARE(MarkedWords(body), (QStringList{"Fehlr", "Nachicht"}));

        auto* spelling = body->document()->findChild<Spelling*>();
        const std::unique_ptr<QMenu> menu = spelling->MenuAt(PointOf(body, QStringLiteral("Fehlr")));
        const QStringList captions = Captions(*menu);
        QVERIFY2(captions.indexOf(QStringLiteral("Fehler")) >= 0, qPrintable(captions.join('|')));
        QVERIFY(captions.indexOf(QStringLiteral("Fehler")) < captions.indexOf("Zum Wörterbuch hinzufügen"));
        menu->actions().at(static_cast<int>(captions.indexOf(QStringLiteral("Fehler"))))->trigger();
        QCOMPARE(body->toPlainText(), QStringLiteral("Das ist ein Fehler in der Nachicht an max@beispiel.de, Grüße"));

        // A word of the user's own: unmarked, and kept in their list.
        const std::unique_ptr<QMenu> own = spelling->MenuAt(PointOf(body, QStringLiteral("Nachicht")));
        own->actions().at(static_cast<int>(Captions(*own).indexOf("Zum Wörterbuch hinzufügen")))->trigger();
        QVERIFY(MarkedWords(body).isEmpty());
        QCOMPARE(TempDir::Read(w.folder.File("Woerter.txt")), std::string("Nachicht\n"));

        // A correct word gets the usual menu only.
        const std::unique_ptr<QMenu> plain = spelling->MenuAt(PointOf(body, QStringLiteral("ist")));
        QVERIFY(!Captions(*plain).contains("Zum Wörterbuch hinzufügen"));
    }
};

static RegisterAppTest<SpellingTest> registerSpelling("Spelling");

} // namespace sendolin::test

#include "SpellingTest.moc"
