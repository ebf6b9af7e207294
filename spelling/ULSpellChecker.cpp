/*
 * Decides whether a word is spelled correctly by asking Enchant, with one checker kept per
 * requested language. forLanguage() builds a checker on first demand, and its constructor opens
 * the first dictionary found among the tags tried. isCorrect() answers from its cached verdicts
 * before it asks the dictionary; learned and ignored words overwrite their verdict. Ignored words
 * are also listed outside the checkers, so that one destroyed by releaseUnused() gets them back
 * when its language is asked for again.
 */
#include "ULSpellChecker.h"

#include "ULLocalization.h"

#include <enchant.h>

#include <QRegularExpression>

#include <algorithm>

#include <map>

namespace {

EnchantBroker *broker()
{
    // Kept for the life of the process, like the dictionaries it hands out.
    static EnchantBroker *shared = enchant_broker_init();
    return shared;
}

QStringList candidateTags(const QString &language)
{
    // The tags run from the most exact to the most general, because the constructor takes the
    // first one that opens: "fr-CA" gives fr_CA, fr_FR, fr, and "de" gives only de.
    const QString code = language.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
    QStringList tags;
    if (language.contains(QLatin1Char('_')) || language.contains(QLatin1Char('-')))
        tags.append(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
    if (code == QLatin1String("fr"))
        tags << QStringLiteral("fr_FR") << QStringLiteral("fr");
    else if (code == QLatin1String("en"))
        tags << QStringLiteral("en_US") << QStringLiteral("en");
    else
        tags << code;
    tags.removeDuplicates();
    return tags;
}

} // namespace

struct ULSpellChecker::Dictionary
{
    EnchantDict *dict = nullptr;
    QString tag;
};

ULSpellChecker *ULSpellChecker::forInterfaceLanguage()
{
    return forLanguage(ULLocalization::currentLanguage());
}

namespace {

std::map<QString, std::unique_ptr<ULSpellChecker>> &checkers()
{
    static std::map<QString, std::unique_ptr<ULSpellChecker>> shared;
    return shared;
}

// The words ignored for the rest of the session, by language, for checkers opened again.
QHash<QString, QStringList> &ignoredWords()
{
    static QHash<QString, QStringList> shared;
    return shared;
}

} // namespace

ULSpellChecker *ULSpellChecker::forLanguage(const QString &language)
{
    // A new language gets a null entry here, filled just below. The checker starts without users,
    // so a caller that keeps the pointer must call addUser() before the next releaseUnused().
    std::unique_ptr<ULSpellChecker> &checker = checkers()[language];
    if (!checker) {
        checker.reset(new ULSpellChecker(language));
        // value() returns a copy, so ignoreWord() can use the shared table during the loop; it
        // finds each word listed already and adds none twice.
        for (const QString &word : ignoredWords().value(language))
            checker->ignoreWord(word);
    }
    return checker.get();
}

void ULSpellChecker::releaseUnused()
{
    for (auto it = checkers().begin(); it != checkers().end();) {
        if (it->second && it->second->m_users <= 0)
            it = checkers().erase(it);
        else
            ++it;
    }
}

QStringList ULSpellChecker::installedLanguages()
{
    QStringList tags;
    if (!broker())
        return tags;
    enchant_broker_list_dicts(
        broker(),
        [](const char *tag, const char *, const char *, const char *, void *data) {
            static_cast<QStringList *>(data)->append(QString::fromUtf8(tag));
        },
        &tags);
    tags.removeDuplicates();
    QStringList kept;
    for (const QString &tag : std::as_const(tags)) {
        const bool bare = !tag.contains(u'_');
        // The underscore belongs to the test: "fr" is dropped beside "fr_FR", while "eo" on its
        // own stays.
        const bool repeated =
            bare && std::any_of(tags.cbegin(), tags.cend(),
                                [&](const QString &t) { return t.startsWith(tag + u'_'); });
        if (!repeated)
            kept.append(tag);
    }
    kept.sort();
    return kept;
}

ULSpellChecker::ULSpellChecker(const QString &language)
    : m_dictionary(std::make_unique<Dictionary>()), m_language(language)
{
    if (!broker())
        return;
    // When no tag opens, dict stays null: isCorrect() then accepts every word and suggestions()
    // returns an empty list.
    for (const QString &tag : candidateTags(language)) {
        const QByteArray name = tag.toUtf8();
        if (!enchant_broker_dict_exists(broker(), name.constData()))
            continue;
        if (EnchantDict *dict = enchant_broker_request_dict(broker(), name.constData())) {
            m_dictionary->dict = dict;
            m_dictionary->tag = tag;
            break;
        }
    }
}

ULSpellChecker::~ULSpellChecker()
{
    // Pairs the constructor's request with one free. The broker itself is never freed, so it is
    // still there for checkers destroyed with the static map at exit.
    if (m_dictionary->dict && broker())
        enchant_broker_free_dict(broker(), m_dictionary->dict);
}

bool ULSpellChecker::isAvailable() const
{
    return m_dictionary->dict != nullptr;
}

QString ULSpellChecker::dictionaryTag() const
{
    return m_dictionary->tag;
}

bool ULSpellChecker::isCorrect(const QString &word)
{
    if (!m_dictionary->dict || !isCheckableWord(word))
        return true;
    // Verdicts are stored under the word as written, before its apostrophe is replaced for
    // Enchant.
    const auto known = m_verdicts.constFind(word);
    if (known != m_verdicts.constEnd())
        return known.value();
    // Enchant and hunspell expect the typographic apostrophe of French text as a plain one.
    QString asked = word;
    asked.replace(QChar(0x2019), QLatin1Char('\''));
    const QByteArray utf8 = asked.toUtf8();
    // Zero means found; a positive result (not found) and a negative one (an error) both count as
    // misspelled.
    const bool correct =
        enchant_dict_check(m_dictionary->dict, utf8.constData(), utf8.size()) == 0;
    if (m_verdicts.size() >= MaximumVerdicts)
        m_verdicts.clear();
    m_verdicts.insert(word, correct);
    return correct;
}

QStringList ULSpellChecker::suggestions(const QString &word, int maximum)
{
    QStringList result;
    if (!m_dictionary->dict || word.isEmpty())
        return result;
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char **list = enchant_dict_suggest(m_dictionary->dict, utf8.constData(), utf8.size(), &count);
    for (size_t i = 0; list && i < count && result.size() < maximum; ++i)
        result.append(QString::fromUtf8(list[i]));
    // Enchant allocated the whole list, so all of it goes back, even when `maximum` ended the copy
    // early.
    if (list)
        enchant_dict_free_string_list(m_dictionary->dict, list);
    return result;
}

void ULSpellChecker::addToDictionary(const QString &word)
{
    if (!m_dictionary->dict || word.isEmpty())
        return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add(m_dictionary->dict, utf8.constData(), utf8.size());
    // Replaces the false that isCorrect() may have cached and would go on returning.
    m_verdicts.insert(word, true);
}

void ULSpellChecker::ignoreWord(const QString &word)
{
    if (!m_dictionary->dict || word.isEmpty())
        return;
    const QByteArray utf8 = word.toUtf8();
    enchant_dict_add_to_session(m_dictionary->dict, utf8.constData(), utf8.size());
    QStringList &ignored = ignoredWords()[m_language];
    if (!ignored.contains(word))
        ignored.append(word);
    m_verdicts.insert(word, true);
}

bool ULSpellChecker::isCheckableWord(QStringView word)
{
    for (QChar c : word) {
        if (c.isLetter())
            return true;
    }
    return false;
}
