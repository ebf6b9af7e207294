#pragma once

#include <QString>
#include <QStringList>

// The interface language, French or English, and the French-to-English table. The program is
// written in French; every text shown to the user goes through ULLocalizedString where it is used.
class ULLocalization
{
public:
    static constexpr const char *InterfaceLanguageKey = "ULInterfaceLanguage";

    // The text in the given language; a null string stays null.
    static QString string(const QString &french, const QString &language);
    static QStringList availableLanguages();
    static QString nameOfLanguage(const QString &code);

    // The first of the system's preferred languages that the interface has, else "en".
    static QString systemLanguage();
    static QString systemLanguage(const QStringList &preferredLanguages);
    // The stored choice when it is valid, else the system's.
    static QString preferredLanguage();
    // The language of this process: decided on first use and kept until the process ends.
    static QString currentLanguage();
    static bool isEnglish();
    static QString localeIdentifier();
    // Stores the choice for the next launch and writes the preferences to disk at once.
    static void setPreferredLanguage(const QString &code);
    static bool isPlural(quint64 count);

    // The number of entries of the built-in tables.
    static int tableSize();

    // Fixes the language of this process instead of the stored choice (a command-line tool's
    // --lang, a test), as a new launch would have decided it.
    static void setCurrentLanguage(const QString &code);

    // Gives Qt's own texts (file dialogs, standard buttons, context menus) the language of this
    // process by installing Qt's translation for it, replacing one installed before. English
    // needs none. Returns whether Qt's texts are now in the interface language.
    static bool installQtTranslations();
};

QString ULLocalizedString(const QString &french);
// The same for a source string written as a UTF-8 literal.
QString ULLocalizedString(const char *french);
