/*
 * Runs page moves on throwaway notebooks and compares the names and bytes of their pages before
 * and after. Two tables check the names given by renumbering the book and by moving a page to
 * another section. The crash test starts a separate mover program that dies after a chosen step,
 * then opens the notebook in this process, so that the recovery done on opening is what gets
 * tested. The last test puts unacceptable plan files in a notebook and expects recovery to refuse
 * them without changing any file.
 */
#include "ULFileSystem.h"
#include "ULPageMoves.h"
#include "ULProject.h"
#include "ULTestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace ULTestFiles;

// Chapters renumbered and pages moved between sections as one operation: the names a move
// gives, every page's bytes kept, and a move killed after any of its steps that the next open
// rolls back or finishes, never leaving a mix of the two orders.
class tst_PageMoves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renumbering_data();
    void renumbering();
    void sectionMoves_data();
    void sectionMoves();
    void crashAfterEveryStep_data();
    void crashAfterEveryStep();
    void hostilePlanIsLeftAlone_data();
    void hostilePlanIsLeftAlone();
};

namespace {

// A page's bytes say which page it is, so that a page that lost its text or took another's
// shows.
QByteArray bodyOf(const QString &name)
{
    return "# " + name.toUtf8() + "\n\nLe texte de " + name.toUtf8() + ".\n";
}

// Builds a notebook with a folder for each section, even an empty one. Names in book go under
// Livre, while others holds paths that start with their section folder. Returns the folder, so the
// call can initialise the path.
QString makeNotebook(const QString &folder, const QStringList &book,
                     const QStringList &others = {})
{
    writeBytes(folder + QStringLiteral("/projet.md"), "---\ntitre: Essai\n---\n");
    for (const ULSection section : ULAllSections)
        QDir().mkpath(folder + u'/' + ULProject::folderNameForSection(section));
    for (const QString &name : book)
        writeBytes(folder + QStringLiteral("/Livre/") + name, bodyOf(name));
    for (const QString &path : others)
        writeBytes(folder + u'/' + path, bodyOf(path.section(u'/', 1)));
    return folder;
}

// The order comes from the project in memory, not from the disk, so the tests also see whether a
// move updated the open project.
QStringList bookNames(const ULProject &project)
{
    QStringList names;
    for (const ULProjectItemPtr &item : project.itemsInSection(ULSection::Book))
        names << ULFileSystem::lastComponent(item->filePath());
    return names;
}

QMap<QString, QByteArray> pagesOf(const QString &notebook)
{
    QMap<QString, QByteArray> files = filesOf(notebook);
    // projet.md is left out, so a change to it does not count as a difference between two
    // snapshots of the pages.
    files.remove(QStringLiteral("projet.md"));
    return files;
}

ULSection sectionOf(const QString &path)
{
    for (const ULSection section : ULAllSections) {
        // The slash is part of the prefix, so a folder whose name merely begins like a section's
        // does not match.
        if (path.startsWith(ULProject::folderNameForSection(section) + u'/'))
            return section;
    }
    return ULSection::Notes;
}

} // namespace

void tst_PageMoves::renumbering_data()
{
    QTest::addColumn<QStringList>("book");
    QTest::addColumn<QString>("page");
    // The index is a place in the book with the moved page already taken out, and one past the end
    // means last. In A, B, Épilogue, moving A to 1 leaves B, Épilogue and puts A between them.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");

    const QStringList abc{"01 - A.md", "02 - B.md", "03 - C.md"};
    QTest::newRow("first to last")
        << abc << "01 - A.md" << 3 << QStringList{"01 - B.md", "02 - C.md", "03 - A.md"};
    QTest::newRow("last to first")
        << abc << "03 - C.md" << 0 << QStringList{"01 - C.md", "02 - A.md", "03 - B.md"};
    QTest::newRow("to its own place renames nothing") << abc << "02 - B.md" << 1 << abc;
    // Numbers are given afresh from 1: A keeps 01, D takes 02, B moves from 02 to 03 and C from 05
    // to 04.
    QTest::newRow("into a gap closes the gaps")
        << QStringList{"01 - A.md", "02 - B.md", "05 - C.md", "09 - D.md"} << "09 - D.md" << 1
        << QStringList{"01 - A.md", "02 - D.md", "03 - B.md", "04 - C.md"};
    // The longest number in the book, here 003, sets the width for every page.
    QTest::newRow("numbers of different widths take the widest")
        << QStringList{"1 - A.md", "02 - B.md", "003 - C.md"} << "1 - A.md" << 3
        << QStringList{"001 - B.md", "002 - C.md", "003 - A.md"};
    QTest::newRow("one digit kept until ten chapters need two")
        << QStringList{"1 - A.md", "2 - B.md", "3 - C.md"} << "3 - C.md" << 0
        << QStringList{"1 - C.md", "2 - A.md", "3 - B.md"};
    // Ten pages need two digits, so even pages whose number has one digit are written with a
    // leading zero.
    QTest::newRow("the tenth chapter widens every number")
        << QStringList{"1 - A.md", "2 - B.md", "3 - C.md", "4 - D.md", "5 - E.md",
                       "6 - F.md", "7 - G.md", "8 - H.md", "9 - I.md", "J.md"}
        << "J.md" << 0
        << QStringList{"01 - J.md", "02 - A.md", "03 - B.md", "04 - C.md", "05 - D.md",
                       "06 - E.md", "07 - F.md", "08 - G.md", "09 - H.md", "10 - I.md"};
    QTest::newRow("a page named without number gets one")
        << QStringList{"01 - A.md", "02 - B.md", "Prologue.md"} << "Prologue.md" << 0
        << QStringList{"01 - Prologue.md", "02 - A.md", "03 - B.md"};
    QTest::newRow("an unnumbered page after the move is numbered in its place")
        << QStringList{"01 - A.md", "02 - B.md", "Épilogue.md"} << "01 - A.md" << 1
        << QStringList{"01 - B.md", "02 - A.md", "03 - Épilogue.md"};
    QTest::newRow("other separators become the program's own")
        << QStringList{"03. A.md", "04_B.md"} << "04_B.md" << 0
        << QStringList{"01 - B.md", "02 - A.md"};
    // A name that is only a number has no title, so it gets no separator either: 01.md becomes
    // 02.md.
    QTest::newRow("a number alone stays a number alone")
        << QStringList{"01.md", "02 - B.md"} << "01.md" << 2 << QStringList{"01 - B.md", "02.md"};
    QTest::newRow("two chapters that shared a number are told apart")
        << QStringList{"01 - A.md", "01 - B.md", "02 - C.md"} << "02 - C.md" << 0
        << QStringList{"01 - C.md", "02 - A.md", "03 - B.md"};
}

void tst_PageMoves::renumbering()
{
    QFETCH(QStringList, book);
    QFETCH(QString, page);
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"), book);
    std::unique_ptr<ULProject> project = ULProject::openNotebook(notebook);
    QVERIFY(project);
    const QStringList before = bookNames(*project);
    const ULProjectItemPtr item =
        ULProjectItem::itemWithPath(notebook + QStringLiteral("/Livre/") + page, ULSection::Book);
    QList<ULPageMoves::Rename> done;
    ULError error;
    QVERIFY2(ULPageMoves::moveInBook(*project, *item, index, &done, &error),
             qPrintable(error.description));
    // The project was not opened again, so moveInBook() must have brought its list of pages up to
    // date.
    QCOMPARE(bookNames(*project), expected);
    // The file order is the book's order, and each page kept its own bytes.
    QStringList sorted = expected;
    // The comparison needs the same order as entries(), by UTF-8 bytes. It also fails on a page
    // too many or too few.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    QCOMPARE(entries(notebook + QStringLiteral("/Livre")), sorted);
    // Maps each new name to the old one, without the section folder. After "first to last", 03 -
    // A.md maps to 01 - A.md and must hold that page's text; a page that is not in the map kept
    // its name.
    QMap<QString, QString> renamed;
    for (const ULPageMoves::Rename &r : done)
        renamed.insert(r.to.section(u'/', 1), r.from.section(u'/', 1));
    for (const QString &name : expected)
        QCOMPARE(readBytes(notebook + QStringLiteral("/Livre/") + name),
                 bodyOf(renamed.value(name, name)));
    // A plan left behind by a finished move would be taken up again by the next recovery.
    QVERIFY(!ULFileSystem::exists(ULPageMoves::planFileOfNotebook(notebook)));
    // The list of renames must be empty exactly when no name changed.
    QCOMPARE(done.isEmpty(), before == expected);
}

void tst_PageMoves::sectionMoves_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("page");
    QTest::addColumn<ULSection>("section");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a note becomes a character") << QStringList{"Notes/Yann.md"} << "Notes/Yann.md"
                                                << ULSection::Characters << "Personnages/Yann.md";
    // The chapters that stay are not renumbered: 01 and 03 keep their names and the gap remains.
    QTest::newRow("a chapter that leaves loses its number")
        << QStringList{} << "Livre/02 - B.md" << ULSection::Notes << "Notes/B.md";
    // The page goes after the last chapter, 03, and so takes 04 in the same two-digit width.
    QTest::newRow("a page that arrives gets the next number")
        << QStringList{"Notes/Idée.md"} << "Notes/Idée.md" << ULSection::Book
        << "Livre/04 - Idée.md";
    // The page already there keeps its name, and the one that arrives gets " 2" after its title.
    QTest::newRow("a title taken there is never written over")
        << QStringList{"Notes/Yann.md", "Personnages/Yann.md"} << "Notes/Yann.md"
        << ULSection::Characters << "Personnages/Yann 2.md";
}

void tst_PageMoves::sectionMoves()
{
    QFETCH(QStringList, others);
    QFETCH(QString, page);
    QFETCH(ULSection, section);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"),
                                          {"01 - A.md", "02 - B.md", "03 - C.md"}, others);
    std::unique_ptr<ULProject> project = ULProject::openNotebook(notebook);
    QVERIFY(project);
    QMap<QString, QByteArray> before = pagesOf(notebook);
    const ULProjectItemPtr item =
        ULProjectItem::itemWithPath(notebook + u'/' + page, sectionOf(page));
    ULError error;
    // A null list is passed because the renames are not needed here; the pages on disk tell the
    // result.
    QVERIFY2(ULPageMoves::moveToSection(*project, *item, section, nullptr, &error),
             qPrintable(error.description));
    // The expected state is the old one with a single entry renamed, so any other page that
    // changed name or bytes fails the comparison.
    before.insert(expected, before.take(page));
    QCOMPARE(pagesOf(notebook), before);
}

void tst_PageMoves::crashAfterEveryStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("page");
    // The meaning depends on the kind: a place in the book for "book", the number of a section for
    // "section". The value 9 is past the end of the five chapters and so means last.
    QTest::addColumn<int>("target");

    QTest::newRow("first chapter to last") << "book"
                                           << "Livre/01 - A.md" << 9;
    QTest::newRow("unnumbered page to first") << "book"
                                              << "Livre/Prologue.md" << 0;
    QTest::newRow("chapter to the notes") << "section"
                                          << "Livre/02 - B.md" << ULSectionIndex(ULSection::Notes);
    QTest::newRow("note into the book") << "section"
                                        << "Notes/Idée.md" << ULSectionIndex(ULSection::Book);
}

void tst_PageMoves::crashAfterEveryStep()
{
    QFETCH(QString, kind);
    QFETCH(QString, page);
    QFETCH(int, target);
    QTemporaryDir dir;
    const QStringList book{"01 - A.md", "02 - B.md", "03 - C.md", "04 - D.md", "Prologue.md"};
    const QString original =
        makeNotebook(dir.path() + QStringLiteral("/original"), book, {"Notes/Idée.md"});
    // The paths are relative to the notebook, so snapshots of different copies can be compared
    // with each other.
    const QMap<QString, QByteArray> oldPages = pagesOf(original);

    // Runs the mover in a process of its own, since dying midway would take the test down with it.
    // Returns -1 if it crashed and its exit code otherwise.
    auto run = [&](const QString &notebook, int step) {
        QProcess mover;
        mover.start(QStringLiteral(UL_PAGE_MOVER),
                    {notebook, QString::number(step), kind, page, QString::number(target)});
        mover.waitForFinished(30000);
        return mover.exitStatus() == QProcess::CrashExit ? -1 : mover.exitCode();
    };
    const QString finished = dir.path() + QStringLiteral("/finished");
    QVERIFY(copyTree(original, finished));
    // Step 0 means no crash, and this complete run gives the new state that the later runs are
    // measured against.
    QCOMPARE(run(finished, 0), 0);
    const QMap<QString, QByteArray> newPages = pagesOf(finished);
    // If the move changed nothing, the old and new states would be equal and a rollback could not
    // be told from a finish.
    QVERIFY(newPages != oldPages);

    int rolledBack = 0;
    int finishedByOpen = 0;
    // Each step starts from a fresh copy of the original, so no run sees what an earlier crash
    // left. The number of steps is not known here; the loop ends when the mover survives.
    for (int step = 1;; ++step) {
        const QString notebook = dir.path() + QStringLiteral("/step%1").arg(step);
        QVERIFY(copyTree(original, notebook));
        const int result = run(notebook, step);
        if (result == 0)
            break; // past the last step: the move ran to its end
        // Any other exit code means the mover failed by itself instead of being cut off at the
        // step.
        QCOMPARE(result, -1);
        // Stops the loop if the mover keeps crashing whatever the step number.
        QVERIFY(step < 100);
        // Opening is what recovers the interrupted move, so the pages are read only afterwards.
        std::unique_ptr<ULProject> project = ULProject::openNotebook(notebook);
        QVERIFY(project);
        const QMap<QString, QByteArray> pages = pagesOf(notebook);
        if (pages == oldPages)
            ++rolledBack;
        else if (pages == newPages)
            ++finishedByOpen;
        else
            QFAIL(qPrintable(QStringLiteral("after step %1: %2")
                                 .arg(step)
                                 .arg(QStringList(pages.keys()).join(QStringLiteral(", ")))));
    }
    // Both halves of the move were cut through.
    QVERIFY(rolledBack > 0);
    QVERIFY(finishedByOpen > 0);
}

void tst_PageMoves::hostilePlanIsLeftAlone_data()
{
    // A plan names a phase and, for each page, three paths: where it was, its temporary name and
    // where it goes.
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<bool>("notesLeadOut");

    // The temporary path climbs out with "..", so placing it would pull a file from elsewhere into
    // the book.
    QTest::newRow("a temporary out of the notebook")
        << QByteArray(R"({"version":1,"phase":"placing","renames":[{"from":"Livre/01 - A.md",
               "temporary":"../../secret","to":"Livre/x.md"}]})")
        << false;
    // Each path looks fine as text; only the Notes folder, made a link below, leads outside.
    // Checking the strings alone would not catch it.
    QTest::newRow("a page put through a section folder that leads out")
        << QByteArray(R"({"version":1,"phase":"placing","renames":[{"from":"Livre/01 - A.md",
               "temporary":"Livre/.ul-move-1.md","to":"Notes/authorized_keys"}]})")
        << true;
    // The temporary is the notebook's real page, not a name of the .ul-move form used in the row
    // above.
    QTest::newRow("a temporary that is no temporary")
        << QByteArray(R"({"version":1,"phase":"aside","renames":[{"from":"Livre/y.md",
               "temporary":"Livre/01 - A.md","to":"Livre/z.md"}]})")
        << false;
    QTest::newRow("a phase of no kind")
        << QByteArray(R"({"version":1,"phase":"later","renames":[]})") << false;
    QTest::newRow("not a plan") << QByteArray("\x00\xff garbage") << false;
}

void tst_PageMoves::hostilePlanIsLeftAlone()
{
    QFETCH(QByteArray, plan);
    QFETCH(bool, notesLeadOut);
    QTemporaryDir dir;
    const QString notebook = makeNotebook(dir.path() + QStringLiteral("/carnet"), {"01 - A.md"});
    // This file and the planted temporary below exist so that a recovery that followed a plan
    // would have something to move, which the comparison would show.
    writeBytes(dir.path() + QStringLiteral("/secret"), "private");
    writeBytes(notebook + QStringLiteral("/Livre/.ul-move-1.md"), "planted");
    if (notesLeadOut) {
        QDir().mkpath(dir.path() + QStringLiteral("/ssh"));
        // The real folder has to go first, as a link cannot be created over an existing name.
        QVERIFY(QDir(notebook + QStringLiteral("/Notes")).removeRecursively());
        QVERIFY(
            QFile::link(dir.path() + QStringLiteral("/ssh"), notebook + QStringLiteral("/Notes")));
    }
    writeBytes(ULPageMoves::planFileOfNotebook(notebook), plan);
    // Taken over the whole temporary folder and not just the notebook, so a file carried across
    // the notebook's edge shows too.
    const QMap<QString, QByteArray> before = filesOf(dir.path());
    ULError error;
    QVERIFY(!ULPageMoves::recover(notebook, &error));
    QVERIFY(!error.description.isEmpty());
    QCOMPARE(filesOf(dir.path()), before);
    // The notebook still opens.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    // Opening meets the refused plan again and must warn without failing. The message announced
    // above has to appear, or Qt Test fails the test.
    QVERIFY(ULProject::openNotebook(notebook));
}

QTEST_GUILESS_MAIN(tst_PageMoves)
#include "tst_pagemoves.moc"
