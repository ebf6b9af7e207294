/*
 * Runs the listing, naming, creation, renaming and trashing of pages against real folders in
 * temporary directories. A test with a _data partner runs once for each row of that table; it
 * usually has makeProject lay out the files named in the row, calls ULProject or an item, and
 * compares the result with what the folder then holds. Tables give a section as its index in
 * ULAllSections, so their rows depend on the order of that list. Expected default titles and
 * messages are in French, the language set before every run.
 */
#include "ULConflictCopies.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSanitizedFileName.h"
#include "ULTestFiles.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

using namespace ULTestFiles;

// A byte of a file name that is not UTF-8, as paths hold it.
static QChar Byte(int b)
{
    // Puts the byte in the low surrogates: 0xE9 becomes U+DCE9. Such a unit standing alone is not
    // valid UTF-16, so it cannot be confused with a character really present in a name.
    return QChar(char16_t(0xDC00 + b));
}

class tst_Pages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every row of a table. That matters because create()
    // switches the language, and the tests after it expect French again.
    void init();

    void listing_data();
    void listing();
    void listingMissingFolder();
    void conflictCopyNames_data();
    void conflictCopyNames();
    void listingAttachesConflictCopies_data();
    void listingAttachesConflictCopies();
    void fixtureListingAndTags_data();
    void fixtureListingAndTags();
    void sanitize_data();
    void sanitize();
    void availablePath_data();
    void availablePath();
    void create_data();
    void create();
    void createFailureWritesNothing();
    void createAfterTheLargestNumber();
    void longTitlesFitTheNameLimit_data();
    void longTitlesFitTheNameLimit();
    void rename_data();
    void rename();
    void renameFailureKeepsThePage();
    void trash();
    void pageNamedInLatin1();
    void pageLeavingTheNotebookIsListedNotRead_data();
    void pageLeavingTheNotebookIsListedNotRead();

private:
    std::unique_ptr<ULProject> makeProject(QTemporaryDir &dir,
                                           const QMap<ULSection, QStringList> &files);
};

void tst_Pages::init()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
}

// Opens a notebook in dir with the given files in each section. A name ending in "/" becomes a
// folder, to stand for things that are no page. The project works in dir, which the caller owns
// and must keep alive as long as the project is used.
std::unique_ptr<ULProject> tst_Pages::makeProject(QTemporaryDir &dir,
                                                  const QMap<ULSection, QStringList> &files)
{
    // The project file is in place before the notebook is opened.
    writeBytes(dir.filePath(u"projet.md"_qs), "---\ntitre: Test\n---\n");
    auto project = ULProject::openNotebook(dir.path());
    for (auto it = files.begin(); it != files.end(); ++it) {
        for (const QString &name : it.value()) {
            const QString path = project->pathForSection(it.key()) + u'/' + name;
            // The heading written into a page is its whole file name, extension included: "# 02 -
            // Deux.md". A listing that gives "Deux" has therefore taken the title from the name
            // and not from the text.
            if (name.endsWith(u'/'))
                QDir().mkpath(path);
            else
                writeBytes(path, "# " + name.toUtf8() + "\n");
        }
    }
    return project;
}

// The names in a folder as the system has them, sorted bytewise; QDir leaves out those that
// are not UTF-8.
static QList<QByteArray> rawNames(const QString &folder)
{
    QList<QByteArray> names;
    // A folder that cannot be opened gives an empty list, the same as an empty one.
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const struct dirent *d = ::readdir(dir)) {
            // Leaves out "." and ".." along with hidden files. The name is copied into a
            // QByteArray at once, since the next readdir() may reuse the entry.
            if (d->d_name[0] != '.')
                names << QByteArray(d->d_name);
        }
        ::closedir(dir);
    }
    // readdir() promises no order, so the names are sorted before they are compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Puts number and title in one string: "10 - Dix.md" in the book gives "10:Dix". Number 0 stands
// for a page without one and adds no prefix, as in "Annexe".
static QStringList titles(const QList<ULProjectItemPtr> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << (item->number() ? QString::number(item->number()) + u':' : QString()) +
                   item->title();
    return out;
}

void tst_Pages::listing_data()
{
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // Numbers are compared by value: 2 comes before 10 although the files are given in another
    // order, and the page without a number follows them all.
    QTest::newRow("book: numbers, then unnumbered by title")
        << qint64(0) << QStringList{"10 - Dix.md", "02 - Deux.md", "Annexe.md", "01 - Un.md"}
        << QStringList{"1:Un", "2:Deux", "10:Dix", "Annexe"};
    QTest::newRow("book: several unnumbered by title")
        << qint64(0) << QStringList{"Prologue.md", "Annexe.md", "3 - C.md"}
        << QStringList{"3:C", "Annexe", "Prologue"};
    // "02" and "2" are both number 2, so the title decides, without regard to case. Comparing
    // bytes would put "Beta" before "alpha".
    QTest::newRow("book: equal numbers by title")
        << qint64(0) << QStringList{"02 - Beta.md", "2 - alpha.md"}
        << QStringList{"2:alpha", "2:Beta"};
    // Digits inside a name compare as a number (9 before 10), and neither case nor accent sends
    // "adèle" to the end.
    QTest::newRow("characters: file-browser order")
        << qint64(1) << QStringList{"Zoé.md", "adèle.md", "Marc 10.md", "Marc 9.md"}
        << QStringList{"adèle", "Marc 9", "Marc 10", "Zoé"};
    // Only the book reads a leading number. Here "2 - A" stays the whole title, and the order
    // still puts 2 before 10.
    QTest::newRow("characters: numbers stay in titles")
        << qint64(1) << QStringList{"10 - B.md", "2 - A.md"} << QStringList{"2 - A", "10 - B"};
    // Two of the eight entries are pages. The extension counts in any case ("Note.MD"), but a
    // folder, a hidden file, a bare ".md" and a name that merely contains ".md" are left out.
    QTest::newRow("notes: only visible markdown files")
        << qint64(4) << QStringList{".cachée.md",     "x.md/", "image.txt", "Note.MD",
                                    "sans extension", "b.md",  ".md",       "Archive.md.bak"}
        << QStringList{"b", "Note"};
}

void tst_Pages::listing()
{
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, files}});
    QCOMPARE(titles(project->itemsInSection(section)), expected);
}

// A section whose folder is gone lists as empty.
void tst_Pages::listingMissingFolder()
{
    QTemporaryDir dir;
    const auto project = makeProject(dir, {});
    QVERIFY(QDir(project->pathForSection(ULSection::Places)).removeRecursively());
    QVERIFY(project->itemsInSection(ULSection::Places).isEmpty());
}

void tst_Pages::conflictCopyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original"); // empty: a page of its own

    // Syncthing.
    QTest::newRow("syncthing") << u"Chapitre 3.sync-conflict-20261219-101010-ABCDEFG.md"_qs
                               << u"Chapitre 3.md"_qs;
    // The chapter number belongs to the original's name and has to survive, or the copy would find
    // no page to attach to.
    QTest::newRow("syncthing, numbered chapter")
        << u"03 - L'arrivée.sync-conflict-20261219-101010-Q2W7ZRT.md"_qs
        << u"03 - L'arrivée.md"_qs;
    QTest::newRow("syncthing, before device ids")
        << u"Idée.sync-conflict-20150704-131313.md"_qs << u"Idée.md"_qs;
    // Markers are removed until none is left, so the result is the page itself and not the first
    // copy.
    QTest::newRow("syncthing, a copy of a copy")
        << u"Idée.sync-conflict-20261219-101010-ABCDEFG.sync-conflict-20261220-080000-HIJKLMN.md"_qs
        << u"Idée.md"_qs;
    // The original keeps the extension as the copy spells it; it is not brought to lower case.
    QTest::newRow("syncthing, upper-case extension")
        << u"Note.sync-conflict-20261219-101010-ABCDEFG.MD"_qs << u"Note.MD"_qs;
    // Nextcloud and ownCloud.
    QTest::newRow("nextcloud") << u"Chapitre 3 (conflicted copy 2026-12-19 101010).md"_qs
                               << u"Chapitre 3.md"_qs;
    QTest::newRow("nextcloud, with the account")
        << u"Chapitre 3 (conflicted copy anne.martin 2026-12-19 101010).md"_qs
        << u"Chapitre 3.md"_qs;
    QTest::newRow("nextcloud, French")
        << u"Chapitre 3 (copie en conflit 2026-12-19 101010).md"_qs << u"Chapitre 3.md"_qs;
    QTest::newRow("nextcloud, French, with the account")
        << u"Chapitre 3 (copie en conflit Anne Martin 2026-12-19 101010).md"_qs
        << u"Chapitre 3.md"_qs;
    // Only the closing parenthesis group that holds the marker goes; "(le frère)" is part of the
    // title.
    QTest::newRow("nextcloud, title with parentheses")
        << u"Marc (le frère) (conflicted copy 2026-12-19 101010).md"_qs
        << u"Marc (le frère).md"_qs;
    QTest::newRow("owncloud, older clients")
        << u"Chapitre 3_conflict-20261219-101010.md"_qs << u"Chapitre 3.md"_qs;
    // Dropbox.
    QTest::newRow("dropbox") << u"Chapitre 3 (Anne's conflicted copy 2026-12-19).md"_qs
                             << u"Chapitre 3.md"_qs;
    // Both the curly apostrophe and a counter nested inside the marker's parentheses must be
    // recognised.
    QTest::newRow("dropbox, computer name and a second copy")
        << u"Chapitre 3 (PORTABLE-ANNE’s conflicted copy 2026-12-19 (1)).md"_qs
        << u"Chapitre 3.md"_qs;
    QTest::newRow("dropbox, French")
        << u"Chapitre 3 (Copie en conflit de Anne 2026-12-19).md"_qs << u"Chapitre 3.md"_qs;
    QTest::newRow("dropbox, French, full name")
        << u"Le phare (Copie en conflit de Anne Martin 2026-12-19 (2)).md"_qs << u"Le phare.md"_qs;

    // Names that only look like one.
    QTest::newRow("similar: plain page") << u"Chapitre 3.md"_qs << QString();
    QTest::newRow("similar: our own other version")
        << u"Chapitre 3 (autre version).md"_qs << QString();
    // The words alone are not enough. Without a date in the marker the name could be a title that
    // somebody chose, and the page has to stay in the list.
    QTest::newRow("similar: no date") << u"Chapitre 3 (conflicted copy).md"_qs << QString();
    QTest::newRow("similar: French, no date")
        << u"Chapitre 3 (copie en conflit avec Paul).md"_qs << QString();
    QTest::newRow("similar: words of a title")
        << u"Le conflit (copie au propre).md"_qs << QString();
    QTest::newRow("similar: syncthing without a time")
        << u"Chapitre.sync-conflict-20261219.md"_qs << QString();
    // The date must have its eight digits; "2026" alone does not make a marker.
    QTest::newRow("similar: syncthing, short date")
        << u"Chapitre.sync-conflict-2026-101010-ABCDEFG.md"_qs << QString();
    QTest::newRow("similar: title about sync") << u"Notes sur sync-conflict.md"_qs << QString();
    QTest::newRow("similar: date not in the marker")
        << u"Journal 2026-12-19 (conflicted copy).md"_qs << QString();
    QTest::newRow("similar: marker not at the end")
        << u"Chapitre (conflicted copy 2026-12-19 101010) suite.md"_qs << QString();
    // Removing the marker would leave ".md", the name of no page. The next row is the same case
    // with only a blank left.
    QTest::newRow("similar: nothing before the marker")
        << u"(conflicted copy 2026-12-19 101010).md"_qs << QString();
    QTest::newRow("similar: blank before the marker")
        << u" .sync-conflict-20261219-101010-ABCDEFG.md"_qs << QString();
    QTest::newRow("similar: no extension")
        << u"Chapitre (conflicted copy 2026-12-19 101010)"_qs << QString();
}

// Works on the name alone: whether the original exists is a question for the listing, tested
// further down.
void tst_Pages::conflictCopyNames()
{
    QFETCH(QString, name);
    QFETCH(QString, original);
    QCOMPARE(ULConflictCopies::originalFileName(name), original);
}

void tst_Pages::listingAttachesConflictCopies_data()
{
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QStringList>("files");
    // Each page as "title" or "title <- copy | copy".
    QTest::addColumn<QStringList>("expected");

    // Both copies hang on chapter 2 and neither appears as a chapter. Their order is part of the
    // check: the files are given the other way round.
    QTest::newRow("book: copies of a chapter out of the list")
        << qint64(0)
        << QStringList{"01 - Un.md", "02 - Deux.md",
                       "02 - Deux.sync-conflict-20261219-101010-ABCDEFG.md",
                       "02 - Deux (Anne's conflicted copy 2026-12-19).md"}
        << QStringList{"1:Un", "2:Deux <- 02 - Deux (Anne's conflicted copy 2026-12-19).md | "
                               "02 - Deux.sync-conflict-20261219-101010-ABCDEFG.md"};
    QTest::newRow("notes: each copy to its page")
        << qint64(4)
        << QStringList{"Idée.md", "Idée (copie en conflit 2026-12-19 101010).md", "Piste.md",
                       "Piste (Copie en conflit de Anne 2026-12-19).md", "Autre.md"}
        << QStringList{"Autre", "Idée <- Idée (copie en conflit 2026-12-19 101010).md",
                       "Piste <- Piste (Copie en conflit de Anne 2026-12-19).md"};
    // With no "Perdue.md" to attach to, the copy is listed under its full name; otherwise its text
    // would be out of reach in the list.
    QTest::newRow("notes: a copy whose page is gone stays a page")
        << qint64(4) << QStringList{"Perdue (conflicted copy 2026-12-19 101010).md", "Autre.md"}
        << QStringList{"Autre", "Perdue (conflicted copy 2026-12-19 101010)"};
    // "idée" finds "Idée": case is ignored when a copy looks for its page, though the copy keeps
    // its own spelling.
    QTest::newRow("notes: a copy differing in letter case")
        << qint64(4) << QStringList{"Idée.md", "idée.sync-conflict-20261219-101010-ABCDEFG.md"}
        << QStringList{"Idée <- idée.sync-conflict-20261219-101010-ABCDEFG.md"};
    QTest::newRow("notes: look-alikes stay pages")
        << qint64(4)
        << QStringList{"Idée.md", "Idée (conflicted copy).md", "Idée (autre version).md"}
        << QStringList{"Idée", "Idée (autre version)", "Idée (conflicted copy)"};
}

// Rebuilds each listed page as a line of the form used in the table. Copies come as full paths, so
// their folder is checked first and then only the last component is compared.
void tst_Pages::listingAttachesConflictCopies()
{
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, files}});
    QStringList listed;
    for (const ULProjectItemPtr &item : project->itemsInSection(section)) {
        QString row = titles({item}).constFirst();
        QStringList copies;
        for (const QString &copy : item->conflictCopies()) {
            QCOMPARE(ULFileSystem::directoryOf(copy), project->pathForSection(section));
            copies << ULFileSystem::lastComponent(copy);
        }
        if (!copies.isEmpty())
            row += u" <- "_qs + copies.join(u" | "_qs);
        listed << row;
    }
    QCOMPARE(listed, expected);
}

// The brackets hold the tags joined by "|", in the order and case in which they are read; "[]"
// means that the page has none.
void tst_Pages::fixtureListingAndTags_data()
{
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QStringList>("expected"); // title [tags]

    QTest::newRow("book") << qint64(0)
                          << QStringList{"1:L'arrivée []", "2:La tempête [Ouessant|Tempête]",
                                         "3:Le gardien [Yann|Le phare]", "10:Épilogue []",
                                         "Prologue []"};
    QTest::newRow("places") << qint64(2)
                            << QStringList{"Lampaul []", "Le phare [le phare|Ouessant]"};
    QTest::newRow("notes") << qint64(4)
                           << QStringList{"Note UTF-16 []", "Phares bretons [Le phare]",
                                          "Vieille note []"};
}

void tst_Pages::fixtureListingAndTags()
{
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // Works on a copy, so the sample notebook in the source tree stays untouched.
    QVERIFY(copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), dir.path()));
    const auto project = ULProject::openNotebook(dir.path());
    QVERIFY(project);
    QStringList got;
    // number() and title() come from the file name, whereas readTags() goes to the page's content,
    // so one row covers both sources.
    for (const auto &item : project->itemsInSection(section))
        got << (item->number() ? QString::number(item->number()) + u':' : QString()) +
                   item->title() + u" ["_qs + item->readTags().join(u'|') + u']';
    QCOMPARE(got, expected);
}

void tst_Pages::sanitize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("colon and outer blanks") << "  Partie 1 : l'arrivée  "
                                            << "Partie 1 - l'arrivée";
    // Nine reserved characters, each replaced by one hyphen and not dropped, so the words around
    // them stay apart.
    QTest::newRow("all reserved characters") << "a/b\\c:d*e?f\"g<h>i|j"
                                             << "a-b-c-d-e-f-g-h-i-j";
    QTest::newRow("line breaks inside") << "un\ndeux\u2029trois"
                                        << "un deux trois";
    // Nothing is left once the dots are gone, and an empty name would give ".md"; the localised
    // default title is used instead. Blanks only and a null string end the same way.
    QTest::newRow("dots only") << "..."
                               << "Sans titre";
    QTest::newRow("blanks only") << " \t\n "
                                 << "Sans titre";
    QTest::newRow("null") << QString() << "Sans titre";
    // A leading dot would make the file hidden, and the listing leaves hidden files out.
    QTest::newRow("leading dots") << ".cache"
                                  << "cache";
    // Removing the dots uncovers a blank, so trimming has to come after it as well as before.
    QTest::newRow("dots then blanks trimmed after") << ".. x"
                                                    << "x";
    // Titles are cut at 120 characters, then to the system's 255 bytes of UTF-8, of which
    // three stay for ".md".
    QTest::newRow("120 characters kept") << QString(300, u'a') << QString(120, u'a');
    // An é takes two bytes, so 120 of them make 240, below the 252 left beside ".md": here the
    // character limit is the one that cuts.
    QTest::newRow("accented title keeps 120 letters") << QString(130, u'é') << QString(120, u'é');
    // A QString holds an emoji as two units, but the limit counts it once: 119 letters and one
    // emoji make 120, although that is 121 units.
    QTest::newRow("a surrogate pair is one character")
        << QString(119, u'a') + u"😀😀"_qs << QString(119, u'a') + u"😀"_qs;
    // The blank is the 120th character and the "b" is cut. Left in place, the blank would stand
    // just before ".md".
    QTest::newRow("blank at the character cut is trimmed")
        << QString(119, u'a') + u" b"_qs << QString(119, u'a');
    // 84 letters of three bytes fill the 252 bytes exactly, so neither the blank nor the "b" has
    // room.
    QTest::newRow("blank at the byte cut is trimmed")
        << QString(84, u'漢') + u" b"_qs << QString(84, u'漢');
    // 83 letters take 249 bytes. The emoji needs four and only three are left, so it goes as a
    // whole.
    QTest::newRow("surrogate pair never split")
        << QString(83, u'漢') + u"😀😀"_qs << QString(83, u'漢');
    // The accent is a character of its own after the "e". A cut at exactly 120 would keep a bare
    // "e", so letter and accent go together.
    QTest::newRow("letter and its accent never split at the character cut")
        << QString(119, u'a') + u"e\u0301"_qs << QString(119, u'a');
    QTest::newRow("letter and its accent never split at the byte cut")
        << QString(84, u'漢') + u"e\u0301"_qs << QString(84, u'漢');
    // Qt 6.4 finds a grapheme boundary inside the pair that follows a Thai letter.
    QTest::newRow("emoji after a Thai letter never halved at the byte cut")
        << QString(82, u'漢') + u"ก😀😀"_qs << QString(82, u'漢') + u"ก"_qs;
    // 119 letters and the Thai one reach 120, so both emoji must go without leaving half a pair
    // behind.
    QTest::newRow("emoji after a Thai letter never halved at the character cut")
        << QString(119, u'a') + u"ก😀😀"_qs << QString(119, u'a') + u"ก"_qs;
    QTest::newRow("inner dots stay") << "v1.2"
                                     << "v1.2";
    // 120 letters would need 360 bytes; 252 / 3 = 84 remain.
    QTest::newRow("three-byte letters") << QString(120, u'漢') << QString(84, u'漢');
    // A lone surrogate has no UTF-8 form. Paths use such units to stand for raw bytes, so one in a
    // title must not reach the file name as it is.
    QTest::newRow("half of a surrogate pair becomes U+FFFD")
        << u"a"_qs + QChar(0xDCE9) + u"b"_qs + QChar(0xD83D) << u"a\uFFFDb\uFFFD"_qs;
    // 252 / 4 = 63 emoji fit exactly.
    QTest::newRow("byte cut never splits a surrogate pair")
        << u"😀"_qs.repeated(70) << u"😀"_qs.repeated(63);
    // 118 letters and two blanks make the 120 characters that are kept; trimming then has to know
    // these two as blanks, beyond the ASCII space.
    QTest::newRow("no-break and ideographic spaces at the cut are trimmed")
        << QString(118, u'a') + u"\u00A0\u3000b"_qs << QString(118, u'a');
    // Dots and blanks alternate, so removing one kind and then the other a single time would not
    // reach the "x".
    QTest::newRow("every kind of blank between the dots goes") << ".\u00A0.\u3000\u2009x"
                                                               << "x";
    QTest::newRow("no-break spaces at both ends") << "\u202F\u00A0Titre\u3000\u00A0"
                                                  << "Titre";
}

void tst_Pages::sanitize()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(ULSanitizedFileName(title), expected);
}

void tst_Pages::availablePath_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QString>("ignoring");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << QStringList{} << "Yann" << qint64(0) << qint64(1) << ""
                          << "Yann.md";
    // The counter starts at 2 and goes on to the first free name.
    QTest::newRow("taken twice") << QStringList{"Yann.md", "Yann 2.md"} << "Yann" << qint64(0)
                                 << qint64(1) << ""
                                 << "Yann 3.md";
    // The number is padded to two digits, and the counter follows the title, so that it cannot be
    // taken for part of the chapter number.
    QTest::newRow("book keeps its prefix")
        << QStringList{"03 - Titre.md"} << "Titre" << qint64(3) << qint64(0) << ""
        << "03 - Titre 2.md";
    // "ignoring" names the page being renamed. Its own file must not push it to "yann 2.md" when
    // only the case changes.
    QTest::newRow("own file is no collision, whatever the case")
        << QStringList{"Yann.md"} << "yann" << qint64(0) << qint64(1) << "Yann.md"
        << "yann.md";
    // Any entry under that name blocks it, not only a page.
    QTest::newRow("a folder is a collision")
        << QStringList{"Yann.md/"} << "Yann" << qint64(0) << qint64(1) << ""
        << "Yann 2.md";
}

// Needs no notebook: the function is given a bare folder and returns a path in it.
void tst_Pages::availablePath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, title);
    QFETCH(qint64, number);
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QString, ignoring);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : existing) {
        if (name.endsWith(u'/'))
            QVERIFY(QDir().mkpath(dir.filePath(name)));
        else
            QVERIFY(writeBytes(dir.filePath(name), ""));
    }
    // An empty cell is passed as a null string; joined to the directory it would name the folder
    // itself instead of "nothing to ignore".
    QCOMPARE(
        ULProject::availablePathInFolder(dir.path(), title, number, section,
                                         ignoring.isEmpty() ? QString() : dir.filePath(ignoring)),
        dir.filePath(expected));
}

void tst_Pages::create_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("firstLine");

    // The next number is one more than the largest, 7 + 1 = 8; the gap from 2 to 6 is not filled,
    // and "Annexe.md" does not count.
    QTest::newRow("book after a gap")
        << "fr" << qint64(0) << QStringList{"01 - A.md", "07 - B.md", "Annexe.md"} << ""
        << "08 - Chapitre 8.md" << qint64(8) << "# Chapitre 8";
    QTest::newRow("wholly unnumbered book starts at 1")
        << "fr" << qint64(0) << QStringList{"Prologue.md"} << ""
        << "01 - Chapitre 1.md" << qint64(1) << "# Chapitre 1";
    QTest::newRow("english chapter") << "en" << qint64(0) << QStringList{} << ""
                                     << "01 - Chapter 1.md" << qint64(1) << "# Chapter 1";
    // Untitled pages take their section's default title, and the second one gets a counter.
    // Outside the book the number is 0 and the page opens with front matter.
    QTest::newRow("second untitled character")
        << "fr" << qint64(1) << QStringList{"Nouveau personnage.md"} << ""
        << "Nouveau personnage 2.md" << qint64(0) << "---";
    QTest::newRow("title sanitised") << "fr" << qint64(3) << QStringList{} << " Date : 1978 "
                                     << "Date - 1978.md" << qint64(0) << "---";
    // Reading "01 - 2 ans après.md" back must take 1 as the number and stop there, leaving the 2
    // in the title.
    QTest::newRow("book title beginning with digits reads back as a number")
        << "fr" << qint64(0) << QStringList{} << "2 ans après"
        << "01 - 2 ans après.md" << qint64(1) << "# 2 ans après";
}

void tst_Pages::create()
{
    QFETCH(QString, language);
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QStringList, existing);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QFETCH(qint64, number);
    QFETCH(QString, firstLine);
    // Set before the project is made, so that everything created below uses the row's language
    // instead of the French from init().
    ULLocalization::setCurrentLanguage(language);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, existing}});
    ULError error;
    const ULProjectItemPtr item = project->createItemInSection(section, title, &error);
    QVERIFY2(item, qPrintable(error.description));
    QCOMPARE(QFileInfo(item->filePath()).fileName(), fileName);
    QCOMPARE(item->number(), number);
    const QString text = QString::fromUtf8(readBytes(item->filePath()));
    // The template is filled with the title the page ended up with, which may differ from the
    // requested one by cleaning or a counter. The first line is then compared with a literal, so a
    // mistake shared by template and page still shows.
    QCOMPARE(text, ULProject::templateForSection(section, item->title()));
    QCOMPARE(text.section(u'\n', 0, 0), firstLine);
}

void tst_Pages::createFailureWritesNothing()
{
    QTemporaryDir dir;
    const auto project = makeProject(dir, {});
    // The section folder was removed under the program: it is not re-created here.
    QVERIFY(QDir(project->pathForSection(ULSection::Notes)).removeRecursively());
    ULError error;
    // The failure has to come back as the system's own ENOENT, with the folder still absent
    // afterwards.
    QVERIFY(!project->createItemInSection(ULSection::Notes, QString(), &error));
    QCOMPARE(error.code, ENOENT);
    QVERIFY(!QFileInfo::exists(project->pathForSection(ULSection::Notes)));
}

// The existing number does not fit in a qint64. The new chapter gets the largest value,
// 9223372036854775807, where one more would overflow.
void tst_Pages::createAfterTheLargestNumber()
{
    QTemporaryDir dir;
    const auto project =
        makeProject(dir, {{ULSection::Book, {u"99999999999999999999999 - Loin.md"_qs}}});
    ULError error;
    const ULProjectItemPtr item = project->createItemInSection(ULSection::Book, QString(), &error);
    QVERIFY2(item, qPrintable(error.description));
    QCOMPARE(item->number(), std::numeric_limits<qint64>::max());
    QCOMPARE(item->title(), u"Chapitre 9223372036854775807"_qs);
}

void tst_Pages::longTitlesFitTheNameLimit_data()
{
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("names");

    // Two pages of the same long title: the second one's counter takes letters, not bytes
    // past the system's 255; a title keeps at most 120 characters.
    QTest::newRow("chapter") << qint64(0) << QString(200, u'é')
                             << QStringList{u"01 - "_qs + QString(120, u'é') + u".md"_qs,
                                            u"02 - "_qs + QString(120, u'é') + u".md"_qs};
    // The first page takes 240 + 3 bytes and the second 240 + 2 + 3 = 245, so no letter is lost to
    // the counter. " 2.md" is listed first because a blank sorts before a dot.
    QTest::newRow("character") << qint64(1) << QString(200, u'é')
                               << QStringList{QString(120, u'é') + u" 2.md"_qs,
                                              QString(120, u'é') + u".md"_qs};
    // Going from 99 to 100 must still leave the title its 120 characters beside the longer number.
    QTest::newRow("three-digit chapter numbers")
        << qint64(0) << QString(300, u'a')
        << QStringList{u"099 - Avant.md"_qs, u"100 - "_qs + QString(120, u'a') + u".md"_qs};
    // Three bytes a letter: the bytes cut before the characters do.
    QTest::newRow("chinese chapter") << qint64(0) << QString(130, u'漢')
                                     << QStringList{u"01 - "_qs + QString(82, u'漢') + u".md"_qs,
                                                    u"02 - "_qs + QString(82, u'漢') + u".md"_qs};
    // Without a counter 84 letters fit: 252 + 3 = 255 bytes. With " 2" that would be 257, so one
    // letter goes: 249 + 2 + 3 = 254.
    QTest::newRow("chinese character")
        << qint64(1) << QString(130, u'漢')
        << QStringList{QString(83, u'漢') + u" 2.md"_qs, QString(84, u'漢') + u".md"_qs};
    // 80 letters and the Thai one take 243 bytes. Two emoji and ".md" bring that to 254. With " 2"
    // as well it would be 256, so the second page keeps a single emoji and comes to 252.
    QTest::newRow("emoji after a Thai letter, with a counter")
        << qint64(1) << QString(80, u'漢') + u"ก😀😀😀"_qs
        << QStringList{QString(80, u'漢') + u"ก😀 2.md"_qs, QString(80, u'漢') + u"ก😀😀.md"_qs};
}

void tst_Pages::longTitlesFitTheNameLimit()
{
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QString, title);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    // The row that begins with "099" already has its first page on disk, so the loop below creates
    // one page there instead of two.
    const bool numbered = names.first().startsWith(u"099"_qs);
    const auto project = makeProject(
        dir, {{section, numbered ? QStringList{u"099 - Avant.md"_qs} : QStringList{}}});
    for (int i = numbered ? 1 : 0; i < 2; ++i) {
        ULError error;
        const ULProjectItemPtr item = project->createItemInSection(section, title, &error);
        QVERIFY2(item, qPrintable(error.description));
        // The requested titles contain no blank, so cutting at the first one removes a counter.
        // What is left must be the beginning of the request.
        QVERIFY(title.startsWith(item->title().section(u' ', 0, 0)));
    }
    // Comparing the whole folder also shows that no other file was left behind.
    QCOMPARE(entries(project->pathForSection(section)), names);
}

void tst_Pages::rename_data()
{
    QTest::addColumn<qint64>("sectionIndex");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("newTitle");
    QTest::addColumn<qint64>("newNumber");

    QTest::newRow("chapter keeps its number")
        << qint64(0) << QStringList{"03 - Fuite.md"} << "03 - Fuite.md"
        << "Retour" << QStringList{"03 - Retour.md"} << "Retour" << qint64(3);
    QTest::newRow("case only goes through a temporary name")
        << qint64(0) << QStringList{"03 - Fuite.md"} << "03 - Fuite.md"
        << "fuite" << QStringList{"03 - fuite.md"} << "fuite" << qint64(3);
    // Once trimmed, " Fuite " is the title the page already has. Its own file must not count as a
    // collision and earn it a counter.
    QTest::newRow("own title touches nothing")
        << qint64(0) << QStringList{"03 - Fuite.md"} << "03 - Fuite.md"
        << " Fuite " << QStringList{"03 - Fuite.md"} << "Fuite" << qint64(3);
    // The counter becomes part of the title, so the item reports "Yann 2" and not the title that
    // was asked for.
    QTest::newRow("another page's title gets a counter")
        << qint64(1) << QStringList{"Anne.md", "Yann.md"} << "Anne.md"
        << "Yann" << QStringList{"Yann 2.md", "Yann.md"} << "Yann 2" << qint64(0);
    // A chapter without a number gets no prefix on renaming, so the file is just "5 avant.md".
    // Read back as a chapter name, that gives number 5 and title "avant".
    QTest::newRow("unnumbered chapter gains the number of its title")
        << qint64(0) << QStringList{"Prologue.md"} << "Prologue.md"
        << "5 avant" << QStringList{"5 avant.md"} << "avant" << qint64(5);
    QTest::newRow("sanitised title") << qint64(4) << QStringList{"Note.md"} << "Note.md"
                                     << "a/b" << QStringList{"a-b.md"} << "a-b" << qint64(0);
    // The prefix "1234567 - " takes 10 bytes: 10 + 240 + 3 = 253, so all 120 letters fit.
    QTest::newRow("long title of a far chapter fits beside its number")
        << qint64(0) << QStringList{"1234567 - Loin.md"} << "1234567 - Loin.md"
        << QString(200, u'é') << QStringList{u"1234567 - "_qs + QString(120, u'é') + u".md"_qs}
        << QString(120, u'é') << qint64(1234567);
    // 255 - 10 - 3 leaves 242 bytes, enough for 80 letters of three bytes (240) but not for 81.
    QTest::newRow("long chinese title of a far chapter fits beside its number")
        << qint64(0) << QStringList{"1234567 - Loin.md"} << "1234567 - Loin.md"
        << QString(130, u'漢') << QStringList{u"1234567 - "_qs + QString(80, u'漢') + u".md"_qs}
        << QString(80, u'漢') << qint64(1234567);
}

void tst_Pages::rename()
{
    QFETCH(qint64, sectionIndex);
    const ULSection section = ULAllSections.at(sectionIndex);
    QFETCH(QStringList, existing);
    QFETCH(QString, from);
    QFETCH(QString, title);
    QFETCH(QStringList, after);
    QFETCH(QString, newTitle);
    QFETCH(qint64, newNumber);
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{section, existing}});
    const QString folder = project->pathForSection(section);
    // Read before the rename, to show at the end that the text moved along unchanged.
    const QByteArray content = readBytes(folder + u'/' + from);
    // Built straight from the path, without listing the section. renameItem() updates this same
    // object, which is why its title, number and path are checked after the call.
    auto item = ULProjectItem::itemWithPath(folder + u'/' + from, section);
    ULError error;
    QVERIFY2(project->renameItem(*item, title, &error), qPrintable(error.description));
    QCOMPARE(entries(folder), after);
    QCOMPARE(item->title(), newTitle);
    QCOMPARE(item->number(), newNumber);
    QVERIFY(QFileInfo::exists(item->filePath()));
    QCOMPARE(readBytes(item->filePath()), content);
}

void tst_Pages::renameFailureKeepsThePage()
{
    QTemporaryDir dir;
    const auto project = makeProject(dir, {{ULSection::Notes, {u"Note.md"_qs, u"Autre.md"_qs}}});
    const QString folder = project->pathForSection(ULSection::Notes);
    auto item = ULProjectItem::itemWithPath(folder + u"/Note.md"_qs, ULSection::Notes);
    // The file went away under the program (another program, a stick pulled out).
    QVERIFY(QFile::remove(folder + u"/Note.md"_qs));
    ULError error;
    // The item may take its new path and title only once the file has really been renamed. After a
    // failure it must still describe the old one, and no file with the new name may appear.
    QVERIFY(!project->renameItem(*item, u"Nouveau nom"_qs, &error));
    QCOMPARE(error.code, ENOENT);
    // The message joins the path and the system's reason in the user's language.
    QCOMPARE(error.description, folder + u"/Note.md: Fichier ou dossier introuvable"_qs);
    QCOMPARE(item->filePath(), folder + u"/Note.md"_qs);
    QCOMPARE(item->title(), u"Note"_qs);
    QCOMPARE(entries(folder), QStringList{u"Autre.md"_qs});
}

void tst_Pages::trash()
{
    // Inside this test's home, so that the page goes to the home trash whatever /tmp is.
    QTemporaryDir dir(QDir::homePath() + u"/carnet-XXXXXX"_qs);
    const auto project = makeProject(dir, {{ULSection::Places, {u"Lampaul.md"_qs}}});
    const QString path = project->pathForSection(ULSection::Places) + u"/Lampaul.md"_qs;
    auto item = ULProjectItem::itemWithPath(path, ULSection::Places);
    ULError error;
    QVERIFY2(project->trashItem(*item, &error), qPrintable(error.description));
    QVERIFY(!QFileInfo::exists(path));
    // In the user's trash of this test's own home, not deleted.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash/files"_qs;
    // Looks for the page among the entries and does not compare the whole list, since the trash
    // can hold files from other tests.
    QVERIFY(entries(trash).contains(u"Lampaul.md"_qs));

    // A page that is no longer there cannot go to the trash.
    QVERIFY(!project->trashItem(*item, &error));
    // This failure carries the program's own domain and code, unlike the failed rename above,
    // which passes on the system's ENOENT.
    QCOMPARE(error.domain, QLatin1String(ULErrorDomain));
    QCOMPARE(error.code, int(ULErrorCode::CannotMoveToTrash));
    QCOMPARE(error.description, u"Impossible de mettre « Lampaul » à la corbeille."_qs);
}

// A page that an older system named in Latin-1: listed under a readable title, opened and
// saved under its own bytes, renamed to a UTF-8 name, and trashed.
void tst_Pages::pageNamedInLatin1()
{
    QTemporaryDir dir(QDir::homePath() + u"/carnet-XXXXXX"_qs);
    const auto project = makeProject(dir, {{ULSection::Book, {u"02 - Suite.md"_qs}}});
    const QString folder = project->pathForSection(ULSection::Book);
    // Creates the file through the system call, because the name must reach the disk byte for
    // byte. O_EXCL makes it fail on a name that exists, and the result is true only if every byte
    // was written.
    auto put = [&](const QByteArray &name, const QByteArray &bytes) {
        const QByteArray raw = QFile::encodeName(folder) + '/' + name;
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) ==
                                            ssize_t(bytes.size());
        if (fd >= 0)
            ::close(fd);
        return written;
    };
    QVERIFY(put("01 - \xE9t\xE9.md", "# \xC9t\xE9\n"));
    QVERIFY(put("Caf\xE9.md", "# Caf\xE9\n"));

    const QList<ULProjectItemPtr> items = project->itemsInSection(ULSection::Book);
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(titles(items), (QStringList{u"1:été"_qs, u"2:Suite"_qs, u"Café"_qs}));
    const ULProjectItemPtr page = items.first();
    // The content is in Latin-1 as well (\xC9 is É), so reading has to fall back from UTF-8 here
    // too.
    QCOMPARE(page->readContents(), u"# Été\n"_qs);
    QVERIFY(page->writeContents(u"# Été\n\nUn jour de plus.\n"_qs));
    QByteArray bytes;
    // Asks for the old byte name, with each 0xE9 given as U+DCE9. Finding the new text there shows
    // that saving did not create a second file under a UTF-8 name; the text itself is now UTF-8.
    QVERIFY(ULFileSystem::readFile(
        folder + u"/01 - "_qs + Byte(0xE9) + u't' + Byte(0xE9) + u".md"_qs, &bytes));
    QCOMPARE(bytes, u"# Été\n\nUn jour de plus.\n"_qs.toUtf8());

    ULError error;
    // Renaming to its own title is real work here: the title reads the same, but the bytes on disk
    // change from \xE9 to \xC3\xA9.
    QVERIFY2(project->renameItem(*page, page->title(), &error), qPrintable(error.description));
    QCOMPARE(page->filePath(), folder + u"/01 - été.md"_qs);
    QCOMPARE(readBytes(page->filePath()), u"# Été\n\nUn jour de plus.\n"_qs.toUtf8());
    QCOMPARE(rawNames(folder),
             (QList<QByteArray>{"01 - \xC3\xA9t\xC3\xA9.md", "02 - Suite.md", "Caf\xE9.md"}));

    // Listed afresh after the rename. The page without a number comes last, behind chapters 1 and
    // 2.
    const ULProjectItemPtr other = project->itemsInSection(ULSection::Book).last();
    QCOMPARE(other->title(), u"Café"_qs);
    QVERIFY2(project->trashItem(*other, &error), qPrintable(error.description));
    QCOMPARE(rawNames(folder), (QList<QByteArray>{"01 - \xC3\xA9t\xC3\xA9.md", "02 - Suite.md"}));
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash/files"_qs;
    // In the trash the page has the readable UTF-8 name, no longer its old bytes.
    QVERIFY(entries(trash).contains(u"Café.md"_qs));
}

void tst_Pages::pageLeavingTheNotebookIsListedNotRead_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("a page that is a link to a file outside") << "outside link" << true;
    QTest::newRow("a section that is a link outside") << "outside section" << true;
    QTest::newRow("a page that is a link to another page") << "inside link" << false;
}

void tst_Pages::pageLeavingTheNotebookIsListedNotRead()
{
    QFETCH(QString, setup);
    QFETCH(bool, leaves);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString secret = outside.filePath(u"id_rsa"_qs);
    // Vraie.md gets the same bytes below, so the link inside the notebook shows what reading would
    // yield, and an empty result elsewhere can only come from where the page leads.
    QVERIFY(writeBytes(secret, "---\ntags: clé privée\n---\n\nBEGIN PRIVATE KEY\n"));
    const auto project = makeProject(dir, {{ULSection::Notes, {u"Vraie.md"_qs}}});
    QVERIFY(writeBytes(project->pathForSection(ULSection::Notes) + u"/Vraie.md"_qs,
                       "---\ntags: clé privée\n---\n\nBEGIN PRIVATE KEY\n"));
    const QString notes = project->pathForSection(ULSection::Notes);
    if (setup == u"outside link") {
        QVERIFY(QFile::link(secret, notes + u"/00.md"_qs));
    } else if (setup == u"outside section") {
        // The folder must be gone before a link can take its name. The outside folder gets its own
        // 00.md, so the page looked for has the same title in all three setups.
        QVERIFY(QDir(notes).removeRecursively());
        QVERIFY(QFile::copy(secret, outside.filePath(u"00.md"_qs)));
        QVERIFY(QFile::link(outside.path(), notes));
    } else {
        // A relative target is resolved from the folder that holds the link, so this one stays
        // among the notes.
        QVERIFY(QFile::link(u"Vraie.md"_qs, notes + u"/00.md"_qs));
    }
    const QList<ULProjectItemPtr> items = project->itemsInSection(ULSection::Notes);
    const auto found = std::find_if(items.begin(), items.end(), [](const ULProjectItemPtr &item) {
        return item->title() == u"00";
    });
    // Listed under its name, whatever it leads to.
    QVERIFY(found != items.end());
    const ULProjectItemPtr page = *found;
    QCOMPARE(page->leavesNotebook(), leaves);
    ULError error;
    // The optional tells a page that was not read from one that is empty.
    const std::optional<QString> text = page->readContents(&error);
    // A link is not refused for being a link: when it leads to a page of the same notebook, both
    // tags and text are read.
    if (!leaves) {
        QCOMPARE(page->readTags(), QStringList{u"clé privée"_qs});
        QVERIFY(text && text->contains(u"BEGIN PRIVATE KEY"_qs));
        return;
    }
    // Neither its front matter nor its text is read.
    QCOMPARE(page->readTags(), QStringList());
    // No text comes back at all, and the code names the reason, so a caller can tell this case
    // from a missing file.
    QVERIFY(!text);
    QCOMPARE(error.code, int(ULErrorCode::OutsideNotebook));
    QCOMPARE(error.description, u"La page « 00 » mène hors du carnet : elle n'est pas lue."_qs);
}

QTEST_GUILESS_MAIN(tst_Pages)
#include "tst_pages.moc"
