/*
 * Checks the French-to-English string table, the choice of interface language, and what follows
 * from it: plurals, locale and Qt's own texts. Two states outlive a test here: the preference
 * stored on disk, which init() clears, and the current language of the process, which it does not.
 * The test that expects a stored language to be picked up therefore stands before those that call
 * setCurrentLanguage(), since Qt Test runs the slots in the order they are declared.
 */
#include "ULLocalization.h"
#include "ULPreferences.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

class tst_Localization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void table();
    void translation_data();
    void translation();
    void systemLanguage_data();
    void systemLanguage();
    void preferredLanguage_data();
    void preferredLanguage();
    void currentLanguageStaysForTheProcess();
    void setPreferredLanguageIsKeptForTheNextLaunch();
    void plural_data();
    void plural();
    void namesAndLocale();
    void qtTextsFollowTheInterface_data();
    void qtTextsFollowTheInterface();
};

// Qt Test calls this before each test function and again before each data row, so a language
// stored by one row is gone for the next. The "nothing stored" row depends on it.
void tst_Localization::init()
{
    ULPreferences::remove(QLatin1String(ULLocalization::InterfaceLanguageKey));
    ULPreferences::sync();
}

void tst_Localization::table()
{
    // Every English format takes the same placeholders, in the same order, as its French key.
    QFile file(QStringLiteral(":/localization/fr-en.tsv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRegularExpression placeholder(QStringLiteral("%(@|ld|lu)"));
    int rows = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // The line feed that ends the file leaves an empty string after the split, which is no
        // row.
        if (line.isEmpty())
            continue;
        ++rows;
        const QStringList columns = line.split(u'\t');
        // A failed QCOMPARE returns from the function, so columns.at(1) below is read only when
        // there are two columns. A raw line feed or an extra tab inside an entry would fail here.
        QCOMPARE(columns.size(), 2);
        // Collects the whole placeholders in reading order. Arguments are filled in by position,
        // so "%lu … %@" translated as "%@ … %lu" has to fail just like a missing placeholder.
        auto placeholders = [&](const QString &s) {
            QStringList found;
            for (auto it = placeholder.globalMatch(s); it.hasNext();)
                found << it.next().captured();
            return found;
        };
        QCOMPARE(placeholders(columns.at(1)), placeholders(columns.at(0)));
    }
    // Every line of the file is in the table, under a French key of its own, beside the four
    // entries the program adds itself.
    QVERIFY(rows > 300);
    // Two lines with the same French key would share one entry and leave the size below rows + 4.
    QCOMPARE(ULLocalization::tableSize(), rows + 4);
}

void tst_Localization::translation_data()
{
    QTest::addColumn<QString>("french");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    QTest::newRow("english entry") << u"Nouveau carnet…"_qs << u"en"_qs << u"New Notebook…"_qs;
    QTest::newRow("french is the source")
        << u"Nouveau carnet…"_qs << u"fr"_qs << u"Nouveau carnet…"_qs;
    // A language without a table gives back the French key, not the English text.
    QTest::newRow("other language gives the source") << u"Fichier"_qs << u"de"_qs << u"Fichier"_qs;
    QTest::newRow("missing entry stays french")
        << u"Pas dans la table"_qs << u"en"_qs << u"Pas dans la table"_qs;
    QTest::newRow("entry with line feeds")
        << u"Votre bibliothèque est vide.\nCréez un premier carnet pour commencer à écrire."_qs
        << u"en"_qs << u"Your library is empty.\nCreate a first notebook to start writing."_qs;
    QTest::newRow("entry mapped to itself") << u"TAGS"_qs << u"en"_qs << u"TAGS"_qs;
    QTest::newRow("format keeps its placeholders")
        << u"Le tag « %@ » est porté par %lu élément%@.\nChoisissez-en un sous le tag, dans "
           u"la liste."_qs
        << u"en"_qs << u"The tag “%@” is on %lu item%@.\nPick one under the tag, in the list."_qs;
    QTest::newRow("find bar") << u"Tout remplacer"_qs << u"en"_qs << u"Replace All"_qs;
    QTest::newRow("last entry of the table") << u"Impossible de mettre « %@ » à la corbeille."_qs
                                             << u"en"_qs << u"Couldn't move “%@” to the Trash."_qs;
    QTest::newRow("character template")
        << u"# %@\n\n## En bref\n\n\n## Apparence\n\n\n## Caractère\n\n\n## Histoire\n\n\n"
           u"## Relations\n\n"_qs
        << u"en"_qs
        << u"# %@\n\n## At a Glance\n\n\n## Appearance\n\n\n## Personality\n\n\n## Backstory"
           u"\n\n\n## Relationships\n\n"_qs;
}

// The language is passed in, so these rows do not depend on the current language of the process or
// on the stored one.
void tst_Localization::translation()
{
    QFETCH(QString, french);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QCOMPARE(ULLocalization::string(french, language), expected);
}

// The list is in order of preference and the first French or English entry wins: "de-DE" is passed
// over, then "fr-FR" gives "fr". When neither is found the answer is English, whereas string()
// falls back on the French source.
void tst_Localization::systemLanguage_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("expected");

    QTest::newRow("german then french") << QStringList{"de-DE", "fr-FR"} << "fr";
    QTest::newRow("brazilian portuguese alone") << QStringList{"pt-BR"} << "en";
    QTest::newRow("french alone") << QStringList{"fr"} << "fr";
    QTest::newRow("empty list") << QStringList{} << "en";
    QTest::newRow("canadian french with underscore") << QStringList{"fr_CA"} << "fr";
    QTest::newRow("british english before french") << QStringList{"en_GB", "fr"} << "en";
    // "fra" starts with "fr", but a letter follows instead of "-" or "_", so it is passed over and
    // "en" is taken.
    QTest::newRow("prefix without separator is no match") << QStringList{"fra", "en"} << "en";
    QTest::newRow("C locale") << QStringList{"C"} << "en";
}

void tst_Localization::systemLanguage()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, expected);
    QCOMPARE(ULLocalization::systemLanguage(preferred), expected);
}

void tst_Localization::preferredLanguage_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("usesSystem");
    QTest::addColumn<QString>("expected");

    // An invalid QVariant tells the test to store nothing. Where the system decides, the expected
    // column stays empty, as the answer depends on the machine.
    QTest::newRow("nothing stored") << QVariant() << true << QString();
    QTest::newRow("stored french") << QVariant(u"fr"_qs) << false << "fr";
    QTest::newRow("stored english") << QVariant(u"en"_qs) << false << "en";
    QTest::newRow("stored invalid code") << QVariant(u"de"_qs) << true << QString();
    QTest::newRow("stored upper case is not a code") << QVariant(u"FR"_qs) << true << QString();
}

void tst_Localization::preferredLanguage()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, usesSystem);
    QFETCH(QString, expected);
    if (stored.isValid())
        ULPreferences::setValue(QLatin1String(ULLocalization::InterfaceLanguageKey), stored);
    // Codes that are not accepted, such as "de" or "FR", must give the same answer as no
    // preference at all. Calling systemLanguage() here keeps the row true whatever languages the
    // machine prefers.
    QCOMPARE(ULLocalization::preferredLanguage(),
             usesSystem ? ULLocalization::systemLanguage() : expected);
}

void tst_Localization::currentLanguageStaysForTheProcess()
{
    ULPreferences::setValue(QLatin1String(ULLocalization::InterfaceLanguageKey), u"fr"_qs);
    // This read must find the French stored just above. It would not if an earlier test had
    // already settled the language of the process.
    const QString first = ULLocalization::currentLanguage();
    QCOMPARE(first, u"fr"_qs);
    QVERIFY(!ULLocalization::isEnglish());

    // Changes the stored choice alone. The language in use stays French until the next launch, so
    // that one run does not mix two languages.
    ULLocalization::setPreferredLanguage(u"en"_qs);
    QCOMPARE(ULLocalization::preferredLanguage(), u"en"_qs);
    QCOMPARE(ULLocalization::currentLanguage(), u"fr"_qs);
    QVERIFY(!ULLocalization::isEnglish());
    // In French the key comes back unchanged; "File" here would mean that lookups had followed the
    // new preference.
    QCOMPARE(ULLocalizedString(u"Fichier"_qs), u"Fichier"_qs);
}

void tst_Localization::setPreferredLanguageIsKeptForTheNextLaunch()
{
    // No sync() follows in this test, so the setter itself has to make the value readable from the
    // settings file.
    ULLocalization::setPreferredLanguage(u"en"_qs);
    // Read the file itself, as the next launch would.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         u"/Umberleaf/Umberleaf.conf"_qs;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Path, format and key are spelled out instead of being asked of ULPreferences, so that moving
    // or renaming the stored setting, which would lose users' choice, shows up here.
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value(u"ULInterfaceLanguage"_qs).toString(), u"en"_qs);
    // Only the program's own key: another platform's language list means nothing here.
    QVERIFY(!file.contains(u"AppleLanguages"_qs));

    // A code that is not an available language must leave the earlier choice in place, neither
    // replacing nor clearing it.
    ULLocalization::setPreferredLanguage(u"de"_qs);
    QCOMPARE(ULLocalization::preferredLanguage(), u"en"_qs);
}

void tst_Localization::plural_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<quint64>("count");
    QTest::addColumn<bool>("plural");

    QTest::newRow("en 0") << "en" << quint64(0) << true;
    QTest::newRow("en 1") << "en" << quint64(1) << false;
    QTest::newRow("en 2") << "en" << quint64(2) << true;
    // Zero is where the two rules part: French counts 0 as singular and starts the plural at 2,
    // while English has 1 as its single singular.
    QTest::newRow("fr 0") << "fr" << quint64(0) << false;
    QTest::newRow("fr 1") << "fr" << quint64(1) << false;
    QTest::newRow("fr 2") << "fr" << quint64(2) << true;
    QTest::newRow("fr large") << "fr" << quint64(1234567) << true;
}

void tst_Localization::plural()
{
    QFETCH(QString, language);
    QFETCH(quint64, count);
    QFETCH(bool, plural);
    // isPlural() takes no language and follows the current one, so it has to be set first. It
    // stays set after the test.
    ULLocalization::setCurrentLanguage(language);
    QCOMPARE(ULLocalization::isPlural(count), plural);
}

void tst_Localization::namesAndLocale()
{
    QCOMPARE(ULLocalization::availableLanguages(), (QStringList{u"fr"_qs, u"en"_qs}));
    QCOMPARE(ULLocalization::nameOfLanguage(u"en"_qs), u"English"_qs);
    QCOMPARE(ULLocalization::nameOfLanguage(u"fr"_qs), u"Français"_qs);
    // An unknown code gets the French name, in line with French being the source language.
    QCOMPARE(ULLocalization::nameOfLanguage(u"de"_qs), u"Français"_qs);
    // Unlike setPreferredLanguage(), this takes effect at once: the locale and the lookups below
    // follow without a new launch.
    ULLocalization::setCurrentLanguage(u"en"_qs);
    QCOMPARE(ULLocalization::localeIdentifier(), u"en_US"_qs);
    QCOMPARE(ULLocalizedString(u"Fichier"_qs), u"File"_qs);
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QCOMPARE(ULLocalization::localeIdentifier(), u"fr_FR"_qs);
}

void tst_Localization::qtTextsFollowTheInterface_data()
{
    QTest::addColumn<QStringList>("languages"); // chosen one after the other
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("french") << QStringList{u"fr"_qs} << u"Voir dans :"_qs << u"Annuler"_qs;
    QTest::newRow("english") << QStringList{u"en"_qs} << u"Look in:"_qs << u"Cancel"_qs;
    // Going from one language to the other checks that the French texts are displaced: a French
    // translator still answering would give "Voir dans :".
    QTest::newRow("french then english")
        << QStringList{u"fr"_qs, u"en"_qs} << u"Look in:"_qs << u"Cancel"_qs;
}

// The file dialog's and the standard buttons' own words, as Qt looks them up.
void tst_Localization::qtTextsFollowTheInterface()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, lookIn);
    QFETCH(QString, cancel);
    // Installing after each change, not just after the last, is what leaves something to displace
    // in the two-language row.
    for (const QString &language : languages) {
        ULLocalization::setCurrentLanguage(language);
        QVERIFY(ULLocalization::installQtTranslations());
    }
    // With no translator answering, translate() returns its source text, which is the English
    // wording. The English rows thus prove that no French is left over, and the French row that a
    // translation is really loaded.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // Translators belong to the application, not to the test, so the row ends by going back to
    // English.
    ULLocalization::setCurrentLanguage(u"en"_qs);
    ULLocalization::installQtTranslations();
}

// The guiless main creates a QCoreApplication, which is enough for the translators and needs no
// display.
QTEST_GUILESS_MAIN(tst_Localization)
#include "tst_localization.moc"
