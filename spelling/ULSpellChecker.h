#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// Spell checking through Enchant, in the dictionary of the interface language (hunspell's fr_FR
// or en_US). One checker per language for the whole process: dictionaries are slow to open and
// the user's own word list must be the same in every editor. A dictionary takes megabytes (the
// French one about ten): the editors that check with one say so (addUser, removeUser), and
// releaseUnused() lets go of those that no editor uses any more.
class ULSpellChecker
{
public:
    // The checker for the interface language; never null, but possibly without a dictionary.
    static ULSpellChecker *forInterfaceLanguage();
    // The checker for a language code ("fr", "en", or a full tag such as "fr_FR"). It lives
    // until releaseUnused() finds it without users.
    static ULSpellChecker *forLanguage(const QString &language);
    // Closes the checkers no editor uses (a window that closed); the words ignored with them
    // stay ignored when their language is asked for again.
    static void releaseUnused();
    void addUser() { ++m_users; }
    void removeUser() { --m_users; }
    // The tags of the installed dictionaries ("en_US", "fr_FR"...), sorted, without the bare
    // language codes that only repeat one of them.
    static QStringList installedLanguages();

    ~ULSpellChecker();
    ULSpellChecker(const ULSpellChecker &) = delete;
    ULSpellChecker &operator=(const ULSpellChecker &) = delete;

    // Whether a dictionary was found; without one every word counts as correct.
    bool isAvailable() const;
    // The dictionary's tag, such as "fr_FR"; empty without a dictionary.
    QString dictionaryTag() const;

    bool isCorrect(const QString &word);
    QStringList suggestions(const QString &word, int maximum = 8);
    // Adds the word to the user's personal word list, kept by Enchant across sessions.
    void addToDictionary(const QString &word);
    // Accepts the word for the rest of this session only.
    void ignoreWord(const QString &word);

    // Whether a segment of text is a word worth checking (it holds a letter).
    static bool isCheckableWord(QStringView word);

private:
    explicit ULSpellChecker(const QString &language);

    struct Dictionary;
    std::unique_ptr<Dictionary> m_dictionary;
    // Verdicts already asked of the dictionary; a page repeats most of its words. Emptied when
    // it reaches MaximumVerdicts, so that a long book does not keep every word it holds.
    static constexpr int MaximumVerdicts = 20000;
    QHash<QString, bool> m_verdicts;
    QString m_language;
    int m_users = 0;
};
