#include "window/Spelling.h"

#include "compose/UserDialogs.h"
#include "window/SpellChecker.h"

#include <QMenu>
#include <QRegularExpression>
#include <QTextEdit>

namespace sendolin {

namespace {

// The suggestions a menu shows at most.
constexpr int kMostSuggestions = 7;

// Addresses, web addresses and words with digits are no words to check.
bool IsCheckedToken(const QString& token)
{
    static const QRegularExpression digit(QStringLiteral("\\d"));
    return !token.contains(QLatin1Char('@')) && !token.contains(QStringLiteral("://")) && !token.contains(digit);
}

} // namespace

Spelling::Spelling(QTextEdit* edit, std::unique_ptr<SpellChecker> checker, UserDialogs& dialogs)
    : QSyntaxHighlighter(edit->document()),
      edit_(edit),
      checker_(std::move(checker)),
      dialogs_(dialogs)
{
    setObjectName(edit->objectName() + QStringLiteral("Spelling"));
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuAt(at)->exec(edit_->viewport()->mapToGlobal(at)); });
}

Spelling::~Spelling() = default;

// Quoted lines are another's text, left as they were written.
void Spelling::highlightBlock(const QString& text)
{
    if (text.trimmed().startsWith(QLatin1Char('>')))
        return;
    static const QRegularExpression tokens(QStringLiteral("\\S+"));
    static const QRegularExpression words(QStringLiteral("[\\p{L}\\p{M}]+"));
    QTextCharFormat marked;
    marked.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    marked.setUnderlineColor(Qt::red);
    for (auto token = tokens.globalMatch(text); token.hasNext();) {
        const QRegularExpressionMatch tokenMatch = token.next();
        if (!IsCheckedToken(tokenMatch.captured()))
            continue;
        for (auto word = words.globalMatch(tokenMatch.captured()); word.hasNext();) {
            const QRegularExpressionMatch wordMatch = word.next();
            if (wordMatch.capturedLength() > 1 && !checker_->IsCorrect(wordMatch.captured()))
                setFormat(static_cast<int>(tokenMatch.capturedStart() + wordMatch.capturedStart()),
                          static_cast<int>(wordMatch.capturedLength()), marked);
        }
    }
}

std::unique_ptr<QMenu> Spelling::MenuAt(const QPoint& at)
{
    std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
    QTextCursor cursor = edit_->cursorForPosition(at);
    cursor.select(QTextCursor::WordUnderCursor);
    const QString word = cursor.selectedText();
    if (word.size() < 2 || !IsCheckedToken(word) || checker_->IsCorrect(word))
        return menu;

    QAction* first = menu->actions().value(0);
    const QStringList suggestions = checker_->Suggestions(word).mid(0, kMostSuggestions);
    for (const QString& suggestion : suggestions) {
        auto* replace = new QAction(suggestion, menu.get());
        QFont bold = replace->font();
        bold.setBold(true);
        replace->setFont(bold);
        connect(replace, &QAction::triggered, this, [cursor, suggestion]() mutable { cursor.insertText(suggestion); });
        menu->insertAction(first, replace);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("(keine Vorschläge)"), menu.get());
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    auto* add = new QAction(QStringLiteral("Zum Wörterbuch hinzufügen"), menu.get());
    connect(add, &QAction::triggered, this, [this, word] {
        if (RunGuarded(dialogs_, [this, &word] { checker_->AddWord(word); }))
            rehighlight();
    });
    menu->insertAction(first, add);
    menu->insertSeparator(first);
    return menu;
}

} // namespace sendolin
