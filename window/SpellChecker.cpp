#include "window/SpellChecker.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

#include <hunspell.hxx>

namespace sendolin {

namespace {

// Where Debian's hunspell-* packages put their dictionaries.
constexpr const char* kDictionaryFolder = "/usr/share/hunspell";
// Dictionaries in another encoding than UTF-8 are passed over: the words
// would reach them garbled.
constexpr const char* kDictionaryEncoding = "UTF-8";

// The dictionary's name without ".aff"; empty when there is none.
QString DictionaryFor(const QLocale& locale)
{
    const QDir folder(QString::fromLatin1(kDictionaryFolder));
    const QString exact = locale.name();
    if (folder.exists(exact + QStringLiteral(".aff")) && folder.exists(exact + QStringLiteral(".dic")))
        return folder.filePath(exact);
    const QString language = exact.section(QLatin1Char('_'), 0, 0);
    for (const QString& aff : folder.entryList({language + QStringLiteral("_*.aff")}, QDir::Files, QDir::Name)) {
        const QString name = aff.chopped(4);
        if (folder.exists(name + QStringLiteral(".dic")))
            return folder.filePath(name);
    }
    return {};
}

} // namespace

std::unique_ptr<SpellChecker> SpellChecker::ForLocale(const QLocale& locale, const QString& personalList)
{
    const QString dictionary = DictionaryFor(locale);
    if (dictionary.isEmpty())
        return nullptr;
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(dictionary + QStringLiteral(".aff")).constData(),
                                               QFile::encodeName(dictionary + QStringLiteral(".dic")).constData());
    if (hunspell->get_dict_encoding() != kDictionaryEncoding)
        return nullptr;
    return std::unique_ptr<SpellChecker>(new SpellChecker(std::move(hunspell), personalList));
}

SpellChecker::SpellChecker(std::unique_ptr<Hunspell> dictionary, QString personalList)
    : dictionary_(std::move(dictionary)),
      personalList_(std::move(personalList))
{
    QFile file(personalList_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return; // none yet
    QTextStream words(&file);
    while (!words.atEnd()) {
        const QString word = words.readLine().trimmed();
        if (!word.isEmpty())
            personalWords_.insert(word);
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::IsCorrect(const QString& word) const
{
    return personalWords_.contains(word) || dictionary_->spell(word.toStdString());
}

QStringList SpellChecker::Suggestions(const QString& word) const
{
    QStringList suggestions;
    for (const std::string& suggestion : dictionary_->suggest(word.toStdString()))
        suggestions << QString::fromStdString(suggestion);
    return suggestions;
}

void SpellChecker::AddWord(const QString& word)
{
    personalWords_.insert(word);
    QStringList sorted(personalWords_.begin(), personalWords_.end());
    sorted.sort();
    QSaveFile file(personalList_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write((sorted.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 || !file.commit())
        throw Error("Das Wort kann nicht in " + personalList_.toStdString() + " gespeichert werden");
}

} // namespace sendolin
