// Spelling in a text edit: the words the spell checker does not know are
// marked with a wavy line as they are typed, and the edit's context menu
// offers the checker's suggestions for a marked word and adds it to the
// user's own words.
#pragma once

#include <QSyntaxHighlighter>

#include <memory>

class QMenu;
class QTextEdit;

namespace sendolin {

class SpellChecker;
class UserDialogs;

class Spelling : public QSyntaxHighlighter {
    Q_OBJECT

public:
    Spelling(QTextEdit* edit, std::unique_ptr<SpellChecker> checker, UserDialogs& dialogs);
    ~Spelling() override;

    // The edit's context menu for a point of its viewport: for a marked word
    // there, the suggestions and "Zum Wörterbuch hinzufügen" above the
    // usual entries.
    std::unique_ptr<QMenu> MenuAt(const QPoint& at);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextEdit* edit_;
    std::unique_ptr<SpellChecker> checker_;
    UserDialogs& dialogs_;
};

} // namespace sendolin
