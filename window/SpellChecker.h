// The spelling of the language the user's locale names, through Hunspell
// and the system's dictionaries, with the user's own list of words.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;
class QLocale;

namespace sendolin {

class SpellChecker {
public:
    // The checker for the locale's language: its own dictionary ("de_AT"),
    // else one of the same language ("de_DE"); none when the system has
    // none. Words the user added are kept in personalList, one a line.
    static std::unique_ptr<SpellChecker> ForLocale(const QLocale& locale, const QString& personalList);
    ~SpellChecker();

    bool IsCorrect(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    // Takes the word as correct from now on, also in later runs.
    void AddWord(const QString& word);

private:
    SpellChecker(std::unique_ptr<Hunspell> dictionary, QString personalList);

    std::unique_ptr<Hunspell> dictionary_;
    QString personalList_;
    QSet<QString> personalWords_;
};

} // namespace sendolin
