/*
 * Chooses between French and English for the interface and looks up the English texts, with the
 * French source text as the key. The language in use is settled at the first question, from the
 * stored choice or else the system's list, and then kept in one shared value that the lookups,
 * plural rule and locale name read. Storing a new preference leaves that value alone;
 * setCurrentLanguage replaces it.
 */
#include "ULLocalization.h"

#include "ULPreferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <optional>

namespace {

const QString French = QStringLiteral("fr");
const QString English = QStringLiteral("en");

// Empty until currentLanguage first fills it.
std::optional<QString> &cachedLanguage()
{
    static std::optional<QString> language;
    return language;
}

QString unescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // Any other escaped character stands for itself, which also covers the doubled backslash.
        // A lone backslash at the end of a field is kept.
        if (c == u'\\' && i + 1 < field.size()) {
            const QChar e = field.at(++i);
            if (e == u'n')
                out.append(u'\n');
            else if (e == u't')
                out.append(u'\t');
            else
                out.append(e);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Built on the first English lookup from the table compiled into the program: one entry a
// line, the French source, a tab, the English text; "\n" stands for a line feed, "\t" for a
// tab and "\\" for a backslash.
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> entries = [] {
        QHash<QString, QString> map;
        // The main table, then the texts of the find bar, the spelling menu and the sidebar's
        // menu, kept apart so that the main table stays as the translators know it.
        for (const char *name : {":/localization/fr-en.tsv", ":/localization/fr-en-widgets.tsv"}) {
            QFile file(QString::fromLatin1(name));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("The French-to-English table %s is missing from the program.", name);
            const QString text = QString::fromUtf8(file.readAll());
            for (QStringView line : QStringView(text).split(u'\n')) {
                // The first tab separates the two texts; lines without one are skipped. When a
                // French text occurs twice the later entry wins, so the second file can override
                // the first.
                const qsizetype tab = line.indexOf(u'\t');
                if (line.isEmpty() || tab < 0)
                    continue;
                map.insert(unescape(line.left(tab)), unescape(line.mid(tab + 1)));
            }
        }
        return map;
    }();
    return entries;
}

} // namespace

QString ULLocalization::string(const QString &french, const QString &language)
{
    if (french.isNull())
        return QString();
    if (language != English)
        return french;
    // A text without a translation appears in French rather than as a blank.
    return table().value(french, french);
}

QStringList ULLocalization::availableLanguages()
{
    return {French, English};
}

QString ULLocalization::nameOfLanguage(const QString &code)
{
    return code == English ? QStringLiteral("English") : QStringLiteral("Français");
}

QString ULLocalization::systemLanguage()
{
    return systemLanguage(QLocale::system().uiLanguages());
}

QString ULLocalization::systemLanguage(const QStringList &preferredLanguages)
{
    // The user's order decides: "de-DE" then "fr-CA" gives French. The separator is part of the
    // test so that a longer code such as "fry" is not taken for "fr".
    const QStringList available = availableLanguages();
    for (const QString &preferred : preferredLanguages) {
        for (const QString &code : available) {
            if (preferred == code || preferred.startsWith(code + u'-') ||
                preferred.startsWith(code + u'_'))
                return code;
        }
    }
    return English;
}

QString ULLocalization::preferredLanguage()
{
    // A stored value of another type, or a language not offered, counts as no choice at all.
    const QVariant stored = ULPreferences::value(QLatin1String(InterfaceLanguageKey));
    if (stored.typeId() == QMetaType::QString && availableLanguages().contains(stored.toString()))
        return stored.toString();
    return systemLanguage();
}

QString ULLocalization::currentLanguage()
{
    std::optional<QString> &cached = cachedLanguage();
    if (!cached)
        cached = preferredLanguage();
    return *cached;
}

bool ULLocalization::isEnglish()
{
    return currentLanguage() == English;
}

QString ULLocalization::localeIdentifier()
{
    return isEnglish() ? QStringLiteral("en_US") : QStringLiteral("fr_FR");
}

// Unknown codes are ignored. A language already in use stays until setCurrentLanguage is called or
// the program starts again.
void ULLocalization::setPreferredLanguage(const QString &code)
{
    if (!availableLanguages().contains(code))
        return;
    ULPreferences::setValue(QLatin1String(InterfaceLanguageKey), code);
    ULPreferences::sync();
}

// Zero is where the two differ: English says "0 books", French uses the singular for 0 and 1.
bool ULLocalization::isPlural(quint64 count)
{
    return isEnglish() ? count != 1 : count > 1;
}

int ULLocalization::tableSize()
{
    return int(table().size());
}

// The code is not checked here; anything but "en" makes string return the French text.
void ULLocalization::setCurrentLanguage(const QString &code)
{
    cachedLanguage() = code;
}

bool ULLocalization::installQtTranslations()
{
    // The pointer clears itself if the application, which is the translator's parent, deletes it
    // first.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString language = currentLanguage();
    // Qt's own texts are already in English, so there is nothing to load. The previous translator
    // has been removed above, which makes a switch back from French work.
    if (language == English)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_") + language,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

QString ULLocalizedString(const QString &french)
{
    return ULLocalization::string(french, ULLocalization::currentLanguage());
}

QString ULLocalizedString(const char *french)
{
    return ULLocalizedString(QString::fromUtf8(french));
}
