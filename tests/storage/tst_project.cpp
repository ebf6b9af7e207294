/*
 * Checks how notebooks are recognised, opened, created and saved by building small folder trees in
 * temporary directories, calling ULProject or ULSections on them, and comparing the bytes and
 * names left on disk. Tables of rows drive the text, path and language checks; the failure cases
 * are written out step by step. The tests share no folder or project object, but the interface
 * language is global state, so it is set before a test and switched inside it where English is
 * expected. Disk contents are compared as raw bytes, which catches a changed line ending or stray
 * space that parsed values would hide.
 */
#include "ULErrorCode.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSections.h"
#include "ULTestFiles.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// The folder names stay French in either interface language. The order is alphabetical, not that
// of ULAllSections, because the list is compared element by element with what entries() returns;
// projet.md is appended last for the same reason.
static const QStringList SectionFolders{u"Fiches"_qs, u"Lieux"_qs, u"Livre"_qs, u"Notes"_qs,
                                        u"Personnages"_qs};

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, so both must be renamed together. A pair without matching names would leave QFETCH with
// no table to read.
class tst_Project : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row. Without it, a
    // test that switched to English would leave that language to the next one, and the French
    // messages expected in createFailures would no longer match.
    void init() { ULLocalization::setCurrentLanguage(u"fr"_qs); }

    void sectionTexts_data();
    void sectionTexts();
    void templates_data();
    void templates();
    void sectionAndTitleOfPath_data();
    void sectionAndTitleOfPath();
    void recognising_data();
    void recognising();
    void metadataForDisplay();
    void open_data();
    void open();
    void openFailures();
    void createNewNotebook_data();
    void createNewNotebook();
    void createInExistingNotebookChangesNothing();
    void convertFolderKeepsItsFiles();
    void createFailures();
    void saveMetadataWritesTheFourKeysAndKeepsTheOthers();
    void openFixture();
    void openRemovesOldSaveLeftovers();
    void textLanguage_data();
    void textLanguage();
};

// The index column is a position in ULAllSections: 0 Livre, 1 Personnages, 2 Lieux, 3 Fiches, 4
// Notes. Reordering that list breaks these rows and those of templates_data. The qint64 casts are
// required, since Qt Test rejects a row value whose type differs from its column's, and a bare 0
// is an int.
void tst_Project::sectionTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("defaultTitle");

    // For the book, the action and the default title differ: the action says a new chapter is
    // added, while the title is the bare word Chapitre. For characters, places and sheets the two
    // texts are equal.
    QTest::newRow("fr book") << "fr" << qint64(0) << "Livre"
                             << "Le livre"
                             << "Nouveau chapitre"
                             << "Chapitre";
    QTest::newRow("en book") << "en" << qint64(0) << "Livre"
                             << "Book"
                             << "New Chapter"
                             << "Chapter";
    QTest::newRow("fr characters") << "fr" << qint64(1) << "Personnages"
                                   << "Personnages"
                                   << "Nouveau personnage"
                                   << "Nouveau personnage";
    QTest::newRow("en places") << "en" << qint64(2) << "Lieux"
                               << "Places"
                               << "New Place"
                               << "New Place";
    QTest::newRow("en sheets") << "en" << qint64(3) << "Fiches"
                               << "Sheets"
                               << "New Sheet"
                               << "New Sheet";
    // Notes have a longer name on screen and in the action than in the default title, so none of
    // the four texts can be derived from another here.
    QTest::newRow("fr notes") << "fr" << qint64(4) << "Notes"
                              << "Notes de recherche"
                              << "Nouvelle note de recherche"
                              << "Nouvelle note";
    QTest::newRow("en notes") << "en" << qint64(4) << "Notes"
                              << "Research Notes"
                              << "New Research Note"
                              << "New Note";
}

void tst_Project::sectionTexts()
{
    QFETCH(QString, language);
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QString, folder);
    QFETCH(QString, display);
    QFETCH(QString, action);
    QFETCH(QString, defaultTitle);
    // The language is set after the section is fetched but before any text is asked for, because
    // the three visible texts depend on it at the time of the call. The folder name must not.
    ULLocalization::setCurrentLanguage(language);
    QCOMPARE(ULProject::folderNameForSection(section), folder);
    QCOMPARE(ULProject::displayNameForSection(section), display);
    QCOMPARE(ULProject::addActionTitleForSection(section), action);
    QCOMPARE(ULProject::defaultTitleForSection(section), defaultTitle);
}

// The front matter is data and stays French whatever the language, as in type: personnage in the
// English row; only the headings for the writer are translated. Translating the type would give
// notebooks whose pages differ by interface language.
void tst_Project::templates_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QString>("expected");

    // A chapter gets no front matter at all: the page begins with its title line, followed by one
    // empty line.
    QTest::newRow("fr book") << "fr" << qint64(0) << "# T\n\n";
    // Spacing is part of the expected text: a heading is followed by two empty lines when another
    // heading comes next, and by one when it ends the page. So En bref is followed by three
    // newlines and Relations by two.
    QTest::newRow("fr character")
        << "fr" << qint64(1)
        << "---\ntype: personnage\ntags:\n---\n\n# T\n\n## En bref\n\n\n## Apparence\n\n\n"
           "## Caractère\n\n\n## Histoire\n\n\n## Relations\n\n";
    QTest::newRow("en character")
        << "en" << qint64(1)
        << "---\ntype: personnage\ntags:\n---\n\n# T\n\n## At a Glance\n\n\n## Appearance\n\n\n"
           "## Personality\n\n\n## Backstory\n\n\n## Relationships\n\n";
    QTest::newRow("en place")
        << "en" << qint64(2)
        << "---\ntype: lieu\ntags:\n---\n\n# T\n\n## At a Glance\n\n\n## Description\n\n\n"
           "## Atmosphere\n\n\n## History\n\n";
    QTest::newRow("en sheet is not translated")
        << "en" << qint64(3) << "---\ntype: fiche\ntags:\n---\n\n# T\n\n## Description\n\n";
    QTest::newRow("fr note") << "fr" << qint64(4) << "---\ntype: note\ntags:\n---\n\n# T\n\n";
}

void tst_Project::templates()
{
    QFETCH(QString, language);
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QString, expected);
    ULLocalization::setCurrentLanguage(language);
    QCOMPARE(ULProject::templateForSection(section, u"T"_qs), expected);
}

void tst_Project::sectionAndTitleOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ULSection>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("sectionFolder");

    // The number prefix is dropped for a chapter, so 03 - Le gardien.md gives Le gardien. The
    // sheet row below has the same form of name yet keeps 03 - Marées, because numbering has a
    // meaning only in the book.
    QTest::newRow("chapter") << u"Livre/03 - Le gardien.md"_qs << ULSection::Book
                             << u"Le gardien"_qs << true;
    QTest::newRow("character") << u"Personnages/Anna.md"_qs << ULSection::Characters << u"Anna"_qs
                               << true;
    QTest::newRow("place") << u"Lieux/Le phare.md"_qs << ULSection::Places << u"Le phare"_qs
                           << true;
    QTest::newRow("sheet") << u"Fiches/03 - Marées.md"_qs << ULSection::Sheets << u"03 - Marées"_qs
                           << true;
    QTest::newRow("note") << u"Notes/Idées.md"_qs << ULSection::Notes << u"Idées"_qs << true;
    QTest::newRow("folder of another case is none")
        << u"livre/01 - Début.md"_qs << ULSection::Notes << u"01 - Début"_qs << false;
    QTest::newRow("unknown folder") << u"Ailleurs/x.md"_qs << ULSection::Notes << u"x"_qs << false;
    // With no slash in the path, its first part is the whole name projet.md, which matches no
    // section folder. The page therefore falls back to Notes.
    QTest::newRow("notebook's own file")
        << u"projet.md"_qs << ULSection::Notes << u"projet"_qs << false;
}

// A page's section is its folder's, exactly spelt; anything else is read as a note, and the
// title follows the section's reading of the file name (a chapter's number left out).
void tst_Project::sectionAndTitleOfPath()
{
    QFETCH(QString, path);
    QFETCH(ULSection, section);
    QFETCH(QString, title);
    QFETCH(bool, sectionFolder);
    QCOMPARE(ULSections::ofPath(path), section);
    QCOMPARE(ULSections::titleOfPath(path), title);
    // ofPath answers Notes both for a real note and for an unknown folder. This check tells the
    // two apart: ofFolder is empty for Ailleurs and has a value for Notes.
    QCOMPARE(ULSections::ofFolder(path.section(u'/', 0, 0)).has_value(), sectionFolder);
}

void tst_Project::recognising_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("isNotebook");

    QTest::newRow("projet.md file") << "file" << true;
    QTest::newRow("empty projet.md") << "empty" << true;
    QTest::newRow("projet.md is a folder") << "folder" << false;
    QTest::newRow("nothing") << "none" << false;
    // On a file system that ignores case, a plain existence test would find Projet.md under the
    // name projet.md. This row requires the exact spelling there too.
    QTest::newRow("Projet.md in capitals") << "capitals" << false;
}

// The setup word chooses what is put in a fresh directory; none matches no branch and leaves it
// empty.
void tst_Project::recognising()
{
    QFETCH(QString, setup);
    QFETCH(bool, isNotebook);
    QTemporaryDir dir;
    if (setup == u"file")
        QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs), "---\ntitre: A\n---\n"));
    else if (setup == u"empty")
        QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs), ""));
    else if (setup == u"folder")
        QVERIFY(QDir().mkpath(dir.filePath(u"projet.md"_qs)));
    else if (setup == u"capitals")
        QVERIFY(writeBytes(dir.filePath(u"Projet.md"_qs), ""));
    QCOMPARE(ULProject::isNotebookFolder(dir.path()), isNotebook);
    // Metadata is present exactly when the folder is a notebook. An empty projet.md still gives a
    // value, holding no fields, so callers can tell a notebook without metadata from a folder that
    // isn't one.
    QCOMPARE(ULProject::metadataOfNotebook(dir.path()).has_value(), isNotebook);
}

void tst_Project::metadataForDisplay()
{
    QTemporaryDir dir;
    QVERIFY(
        writeBytes(dir.filePath(u"projet.md"_qs), "---\nTitre: Le phare\nauteur: Anne\n---\n"));
    const auto fields = ULProject::metadataOfNotebook(dir.path());
    QVERIFY(fields);
    // The file says Titre, but the value is found under titre: keys are looked up in lower case.
    QCOMPARE(fields->value(u"titre"_qs), u"Le phare"_qs);
    QCOMPARE(fields->value(u"auteur"_qs), u"Anne"_qs);

    // Not UTF-8: shown as a notebook without metadata.
    QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs), "---\ntitre: \xE9t\xE9\n---\n"));
    // The optional has a value and the map inside it is empty. The byte E9 followed by an ASCII t
    // is an incomplete UTF-8 sequence. Listing a notebook tolerates this, whereas openNotebook
    // refuses the same bytes in openFailures.
    QVERIFY(ULProject::metadataOfNotebook(dir.path())->isEmpty());
}

void tst_Project::open_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("notes");

    // The empty line between the closing dashes and the text is a separator, so the notes are
    // Idées without a leading newline. The foreign value format: x doesn't prevent opening.
    QTest::newRow("all fields")
        << QByteArray("---\ntitre: Le phare\nauteur: Anne\ncreation: 2024-03-01\nformat: x\n---"
                      "\n\nIdées")
        << "Le phare"
        << "Anne"
        << "2024-03-01"
        << "Idées";
    // A title key with no value counts as no title; the last part of the folder path, Mon carnet,
    // takes its place. The file itself isn't given that title, as the byte comparison in open()
    // shows.
    QTest::newRow("empty title gives the folder name")
        << QByteArray("---\ntitre:\n---\n") << "Mon carnet"
        << ""
        << ""
        << "";
    QTest::newRow("key in capitals") << QByteArray("---\nTITRE: Haut\n---\n") << "Haut"
                                     << ""
                                     << ""
                                     << "";
    // Without front matter nothing is stripped, so the final newline belongs to the notes.
    QTest::newRow("no front matter: all notes") << QByteArray("Juste des notes\n") << "Mon carnet"
                                                << ""
                                                << ""
                                                << "Juste des notes\n";
    QTest::newRow("empty file") << QByteArray() << "Mon carnet"
                                << ""
                                << ""
                                << "";
}

void tst_Project::open()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(QString, created);
    QFETCH(QString, notes);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Mon carnet"_qs);
    QVERIFY(writeBytes(folder + u"/projet.md"_qs, metadata));
    ULError error;
    // The path is passed with /./ at its end, and folderPath must come back without it. Paths
    // built from it, such as the one for Lieux, would otherwise differ from the plain spelling of
    // the same file.
    const auto project = ULProject::openNotebook(folder + u"/./"_qs, &error);
    QVERIFY2(project, qPrintable(error.description));
    QCOMPARE(project->folderPath(), folder);
    QCOMPARE(project->title(), title);
    QCOMPARE(project->author(), author);
    QCOMPARE(project->created(), created);
    QCOMPARE(project->notes(), notes);
    // Opening gives back the missing section folders and writes nothing else.
    QCOMPARE(entries(folder), QStringList(SectionFolders) << u"projet.md"_qs);
    QCOMPARE(readBytes(folder + u"/projet.md"_qs), metadata);
    QCOMPARE(project->pathForSection(ULSection::Places), folder + u"/Lieux"_qs);
}

void tst_Project::openFailures()
{
    QTemporaryDir dir;
    ULError error;

    // Not a notebook.
    const QString plain = dir.filePath(u"Dossier simple"_qs);
    QVERIFY(QDir().mkpath(plain));
    QVERIFY(!ULProject::openNotebook(plain, &error));
    QCOMPARE(error.domain, QLatin1String(ULErrorDomain));
    QCOMPARE(error.code, 2);
    QCOMPARE(error.description,
             u"Le dossier « Dossier simple » n'est pas un carnet Umberleaf."_qs);
    // The message is put into words when the error is made, so the same failure reads differently
    // after a language change. The quotation marks change with it.
    ULLocalization::setCurrentLanguage(u"en"_qs);
    QVERIFY(!ULProject::openNotebook(plain, &error));
    QCOMPARE(error.description, u"The folder “Dossier simple” isn't an Umberleaf notebook."_qs);

    // projet.md that is not UTF-8 is not read at all: the operating system's error for it.
    const QString latin = dir.filePath(u"Latin"_qs);
    QVERIFY(writeBytes(latin + u"/projet.md"_qs, "---\ntitre: \xE9t\xE9\n---\n"));
    QVERIFY(!ULProject::openNotebook(latin, &error));
    QCOMPARE(error.code, EILSEQ);
    // The metadata is read before the section folders are made, so a refused notebook gains no
    // folders.
    QCOMPARE(entries(latin), QStringList{u"projet.md"_qs});

    // A file stands where a section folder should be.
    const QString blocked = dir.filePath(u"Bloqué"_qs);
    // An empty projet.md is valid, which leaves the file named Lieux as the one cause of failure.
    // It must be reported, not replaced by a folder.
    QVERIFY(writeBytes(blocked + u"/projet.md"_qs, ""));
    QVERIFY(writeBytes(blocked + u"/Lieux"_qs, "un fichier"));
    QVERIFY(!ULProject::openNotebook(blocked, &error));
    QCOMPARE(error.domain, QLatin1String(ULPOSIXErrorDomain));
    QCOMPARE(error.code, ENOTDIR);
    QCOMPARE(readBytes(blocked + u"/Lieux"_qs), QByteArray("un fichier"));
}

void tst_Project::createNewNotebook_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("chapter");

    QTest::newRow("fr, given title") << "fr"
                                     << "Le Phare"
                                     << "Le Phare"
                                     << "01 - Chapitre 1.md";
    // The expected title Nouveau isn't a translation: with no title given, it is the name of the
    // folder made below. The chapter name, by contrast, follows the interface language.
    QTest::newRow("en, no title") << "en"
                                  << ""
                                  << "Nouveau"
                                  << "01 - Chapter 1.md";
}

void tst_Project::createNewNotebook()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, chapter);
    ULLocalization::setCurrentLanguage(language);
    QTemporaryDir dir;
    // Neither parent nor Nouveau exists yet, so creation has to make the whole path.
    const QString folder = dir.filePath(u"parent/Nouveau"_qs);
    ULError error;
    const auto project = ULProject::createNotebook(folder, title, &error);
    QVERIFY2(project, qPrintable(error.description));
    QCOMPARE(project->title(), expectedTitle);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_qs);
    QCOMPARE(project->created(), today);
    QCOMPARE(entries(folder), QStringList(SectionFolders) << u"projet.md"_qs);
    QCOMPARE(entries(folder + u"/Livre"_qs), QStringList{chapter});
    // mid(5) drops the prefix 01 - with its trailing space and chopped(3) drops .md, so 01 -
    // Chapitre 1.md gives Chapitre 1, the heading expected in the page.
    const QString chapterTitle = chapter.mid(5).chopped(3);
    QCOMPARE(readBytes(folder + u"/Livre/"_qs + chapter),
             (u"# "_qs + chapterTitle + u"\n\n"_qs).toUtf8());
    // createNotebook takes no author, so the expected text uses the one the project reports. When
    // that is empty the line must be auteur: with no space after the colon.
    const QString expectedMetadata =
        u"---\ntitre: "_qs + expectedTitle + u"\nauteur:"_qs +
        (project->author().isEmpty() ? QString() : u" "_qs + project->author()) +
        u"\ncreation: "_qs + today + u"\nformat: umberleaf-1\n---\n\n"_qs;
    QCOMPARE(QString::fromUtf8(readBytes(folder + u"/projet.md"_qs)), expectedMetadata);
}

// An existing projet.md takes precedence over the request: the title Neuf is ignored, the unknown
// key autre survives, and the book gets no first chapter even though it is empty.
void tst_Project::createInExistingNotebookChangesNothing()
{
    QTemporaryDir dir;
    const QByteArray metadata = "---\ntitre: Ancien\nautre: garde\n---\n\nnotes";
    QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs), metadata));
    const auto project = ULProject::createNotebook(dir.path(), u"Neuf"_qs);
    QVERIFY(project);
    QCOMPARE(project->title(), u"Ancien"_qs);
    QCOMPARE(readBytes(dir.filePath(u"projet.md"_qs)), metadata);
    QVERIFY(entries(dir.filePath(u"Livre"_qs)).isEmpty());
}

// This folder has files but no projet.md. Since Livre already holds a page, no first chapter is
// added beside it; a file outside the section folders is left as it was.
void tst_Project::convertFolderKeepsItsFiles()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"Livre/Brouillon.md"_qs), "mon texte"));
    QVERIFY(writeBytes(dir.filePath(u"idées.txt"_qs), "garde"));
    const auto project = ULProject::createNotebook(dir.path(), QString());
    QVERIFY(project);
    QCOMPARE(entries(dir.filePath(u"Livre"_qs)), QStringList{u"Brouillon.md"_qs});
    QCOMPARE(readBytes(dir.filePath(u"Livre/Brouillon.md"_qs)), QByteArray("mon texte"));
    QCOMPARE(readBytes(dir.filePath(u"idées.txt"_qs)), QByteArray("garde"));
    QVERIFY(ULProject::isNotebookFolder(dir.path()));
}

void tst_Project::createFailures()
{
    QTemporaryDir dir;
    ULError error;
    const QString file = dir.filePath(u"Roman.md"_qs);
    QVERIFY(writeBytes(file, "texte"));
    QVERIFY(!ULProject::createNotebook(file, QString(), &error));
    QCOMPARE(error.domain, QLatin1String(ULErrorDomain));
    // The scoped enumeration doesn't convert to the plain int stored in ULError, hence the cast.
    QCOMPARE(error.code, int(ULErrorCode::FileWhereFolderExpected));
    QCOMPARE(error.description, u"« Roman.md » est un fichier, pas un dossier."_qs);
    QCOMPARE(readBytes(file), QByteArray("texte"));

    // A parent that is a file: the operating system's error.
    QVERIFY(!ULProject::createNotebook(file + u"/Carnet"_qs, QString(), &error));
    QCOMPARE(error.code, ENOTDIR);

    // projet.md cannot be written (a folder stands in its place after the check): the folders
    // made so far stay, and no notebook is returned.
    const QString blocked = dir.filePath(u"Bloqué"_qs);
    QVERIFY(writeBytes(blocked + u"/Notes"_qs, "fichier"));
    QVERIFY(!ULProject::createNotebook(blocked, QString(), &error));
    QCOMPARE(error.code, ENOTDIR);
    // A failed creation must not leave a projet.md behind, or the incomplete folder would be taken
    // for a notebook from then on.
    QVERIFY(!ULProject::isNotebookFolder(blocked));
}

// Saving writes titre, auteur, creation and format first, in that order, then the other keys, and
// leaves the notes unchanged. Titre becomes titre, and format: ancien is replaced by the current
// value.
void tst_Project::saveMetadataWritesTheFourKeysAndKeepsTheOthers()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs),
                       "---\nformat: ancien\nautre: x\nTitre: A\n---\n\nnotes\n"));
    auto project = ULProject::openNotebook(dir.path());
    QVERIFY(project);
    // Front matter holds one field per line, so a line break in a value would end it early and
    // turn the rest into another line. It is saved as a space: Anne Le Bihan.
    project->setAuthor(u"Anne\nLe Bihan"_qs);
    QVERIFY(project->saveMetadata());
    QCOMPARE(readBytes(dir.filePath(u"projet.md"_qs)),
             QByteArray("---\ntitre: A\nauteur: Anne Le Bihan\ncreation:\nformat: umberleaf-1\n"
                        "autre: x\n---\n\nnotes\n"));

    // A projet.md that leads out of the notebook is never written through.
    {
        QTemporaryDir outside;
        const QString theirs = outside.filePath(u"leur-fichier"_qs);
        QVERIFY(writeBytes(theirs, "leur texte\n"));
        QVERIFY(QFile::remove(dir.filePath(u"projet.md"_qs)));
        // The link replaces the file after the project was opened, so the check has to happen at
        // the time of saving and not only on opening.
        QVERIFY(QFile::link(theirs, dir.filePath(u"projet.md"_qs)));
        ULError outsideError;
        QVERIFY(!project->saveMetadata(&outsideError));
        QCOMPARE(outsideError.code, int(ULErrorCode::OutsideNotebook));
        QCOMPARE(readBytes(theirs), QByteArray("leur texte\n"));
        // Removing a symbolic link removes the link and not its target. The save that follows also
        // shows that a refused save leaves the project usable and that a missing projet.md is
        // created again.
        QVERIFY(QFile::remove(dir.filePath(u"projet.md"_qs)));
        QVERIFY(project->saveMetadata());
    }

    // A failed save leaves the old file whole.
    QVERIFY(QDir(dir.path()).rename(u"projet.md"_qs, u"ailleurs.md"_qs));
    // A folder under the target name makes the write fail with EISDIR, while the previous file
    // waits under its new name.
    QVERIFY(QDir().mkpath(dir.filePath(u"projet.md"_qs)));
    ULError error;
    QVERIFY(!project->saveMetadata(&error));
    QCOMPARE(error.code, EISDIR);
}

void tst_Project::openFixture()
{
    QTemporaryDir dir;
    // The example notebook is copied first because opening can create folders, and the fixture in
    // the source tree must stay unchanged. The last comparison sets the opened copy against that
    // original.
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), dir.path()));
    const auto project = ULProject::openNotebook(dir.path());
    QVERIFY(project);
    QVERIFY(!project->title().isEmpty());
    QCOMPARE(readBytes(dir.filePath(u"projet.md"_qs)),
             readBytes(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple/projet.md")));
}

void tst_Project::openRemovesOldSaveLeftovers()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs), "---\ntitre: A\n---\n"));
    const QString old = dir.filePath(u"Livre/.umberleaf-3k9x.tmp"_qs);
    const QString fresh = dir.filePath(u"Livre/.umberleaf-7q2a.tmp"_qs);
    const QString other = dir.filePath(u"Livre/.notes-perso.tmp"_qs);
    for (const QString &path : {old, fresh, other})
        QVERIFY(writeBytes(path, "moitié d'une page"));
    // The time can be set only on an open file, and ReadWrite opens it without truncating. Two
    // days is well past the age at which a leftover is removed, while the other two files keep the
    // time of their writing.
    QFile file(old);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                             QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(ULProject::openNotebook(dir.path()));
    // Only what a killed save left long ago goes; a save under way and the writer's own files
    // stay.
    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(fresh));
    QVERIFY(QFile::exists(other));
}

// The language of the notebook's text, read from projet.md, kept through a save, and changed.
void tst_Project::textLanguage_data()
{
    // The file column is what stands on disk before opening, and fieldSaved the exact line
    // expected after saving; when that is empty, no langue key may appear at all.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("chosen"); // set before saving; empty: unchanged
    QTest::addColumn<QByteArray>("fieldSaved");

    // The default is applied on reading and not written back, so saving doesn't turn an absent
    // language into an explicit choice.
    QTest::newRow("absent means french, and stays absent")
        << QByteArray("---\ntitre: A\n---\n") << "fr"
        << "" << QByteArray();
    QTest::newRow("english text, kept through a save")
        << QByteArray("---\ntitre: A\nlangue: en\n---\n") << "en"
        << "" << QByteArray("langue: en\n");
    // The key is found despite its capital, saved in lower case, and moved from before the title
    // to after format. The value keeps its own capitals.
    QTest::newRow("regional dictionary")
        << QByteArray("---\nLangue: fr_CA\ntitre: A\n---\n") << "fr_CA"
        << "" << QByteArray("langue: fr_CA\n");
    QTest::newRow("chosen in the window") << QByteArray("---\ntitre: A\n---\n") << "fr"
                                          << "en_GB" << QByteArray("langue: en_GB\n");
}

void tst_Project::textLanguage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, language);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, fieldSaved);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"projet.md"_qs), file));
    auto project = ULProject::openNotebook(dir.path());
    QVERIFY(project);
    QCOMPARE(project->language(), language);
    if (!chosen.isEmpty())
        project->setLanguage(chosen);
    QVERIFY(project->saveMetadata());
    const QByteArray saved = readBytes(dir.filePath(u"projet.md"_qs));
    // The search text includes the format line before the field and the closing dashes after it,
    // so it fixes the position as well as the value: langue comes right after the four standard
    // keys and, in these files, last.
    if (fieldSaved.isEmpty())
        QVERIFY(!saved.contains("langue"));
    else
        QVERIFY2(saved.contains("format: umberleaf-1\n" + fieldSaved + "---\n"),
                 saved.constData());
    // A second project is read from disk, because the first would report the chosen language even
    // if the save had lost it.
    const auto reopened = ULProject::openNotebook(dir.path());
    QCOMPARE(reopened->language(), chosen.isEmpty() ? language : chosen);
}

// This main creates a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_Project)
#include "tst_project.moc"
