// umberleaf-cli move, run as a writer runs it, on a copy of the sample notebook.
#include "ULExportOrder.h"
#include "ULHistory.h"
#include "ULTestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the command-line program as a separate process on a scratch copy of the sample notebook,
// then judges the move by its exit code and by what is left on disk. Qt Test calls init before
// each test and each data row, so m_notebook points to a fresh copy and one move never sees the
// result of another. The table-driven test checks file names, the next one the history, and the
// last one the saved export order. Those last two set up their state through the library before
// starting the program, and read it back through the library once it has ended.
class tst_CliMove : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void moves_data();
    void moves();
    void oneSnapshotForTheMove();
    void exportOrderFollowsTheMove_data();
    void exportOrderFollowsTheMove();

private:
    int cli(const QStringList &arguments);
    QStringList pages(const QString &folder) const;

    QTemporaryDir m_dir;
    QString m_notebook;
};

// Gives -1 when the program does not start, runs past twenty seconds or crashes. No row expects
// -1, so such a run cannot pass for a refused move.
int tst_CliMove::cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(UL_CLI), arguments);
    if (!process.waitForFinished(20000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Keeps the Markdown pages of one section folder and drops other entries, so the expected lists
// need to name pages alone.
QStringList tst_CliMove::pages(const QString &folder) const
{
    QStringList names = ULTestFiles::entries(m_notebook + u'/' + folder);
    names.removeIf([](const QString &name) { return !name.endsWith(QLatin1String(".md")); });
    return names;
}

void tst_CliMove::init()
{
    // The temporary folder lives as long as the test object, so the counter gives each copy its
    // own name: carnet1, carnet2 and so on.
    static int count = 0;
    m_notebook = m_dir.path() + QStringLiteral("/carnet%1").arg(++count);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
}

void tst_CliMove::moves_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("book");
    QTest::addColumn<QString>("arrived"); // a page that must now exist

    // The Book as the sample holds it, with a gap from 03 to 10 and one page without a number. The
    // refused moves expect this same list, which shows that they renamed nothing.
    const QStringList asItIs{"01 - L'arrivée.md", "02 - La tempête.md", "03 - Le gardien.md",
                             "10 - Épilogue.md", "Prologue.md"};
    // Renumbering covers the whole Book: Prologue takes 01, the chapters after it shift by one,
    // and Épilogue goes from 10 to 05, which closes the gap.
    QTest::newRow("before a chapter, by title")
        << QStringList{"Prologue", "--before", "L'arrivée"} << 0
        << QStringList{"01 - Prologue.md", "02 - L'arrivée.md", "03 - La tempête.md",
                       "04 - Le gardien.md", "05 - Épilogue.md"}
        << "Livre/01 - Prologue.md";
    QTest::newRow("after a chapter, by path")
        << QStringList{"Livre/01 - L'arrivée.md", "--after", "Le gardien"} << 0
        << QStringList{"01 - La tempête.md", "02 - Le gardien.md", "03 - L'arrivée.md",
                       "04 - Épilogue.md", "05 - Prologue.md"}
        << "Livre/03 - L'arrivée.md";
    // A page leaving the Book loses its number, while those that stay keep theirs: 02 is left
    // vacant and Prologue stays unnumbered.
    QTest::newRow("to another section") << QStringList{"La tempête", "--to", "notes"} << 0
                                        << QStringList{"01 - L'arrivée.md", "03 - Le gardien.md",
                                                       "10 - Épilogue.md", "Prologue.md"}
                                        << "Notes/La tempête.md";
    QTest::newRow("a note into the book among its chapters")
        << QStringList{"Phares bretons", "--after", "L'arrivée"} << 0
        << QStringList{"01 - L'arrivée.md",  "02 - Phares bretons.md", "03 - La tempête.md",
                       "04 - Le gardien.md", "05 - Épilogue.md",       "06 - Prologue.md"}
        << "Livre/02 - Phares bretons.md";
    // A page that is not found ends with 1; a place that is missing or cannot be used, as in the
    // rows below, ends with 2.
    QTest::newRow("no such page") << QStringList{"Personne", "--to", "notes"} << 1 << asItIs
                                  << "Livre/Prologue.md";
    QTest::newRow("no place given")
        << QStringList{"Prologue"} << 2 << asItIs << "Livre/Prologue.md";
    QTest::newRow("no such section")
        << QStringList{"Prologue", "--to", "Grenier"} << 2 << asItIs << "Livre/Prologue.md";
    // Phares bretons does exist, as a row above moves it, but a note has no rank among the
    // chapters to move before.
    QTest::newRow("before a page that is no chapter")
        << QStringList{"Prologue", "--before", "Phares bretons"} << 2 << asItIs
        << "Livre/Prologue.md";
}

void tst_CliMove::moves()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QStringList, book);
    QFETCH(QString, arrived);
    QCOMPARE(cli(QStringList{"move", m_notebook} + arguments), code);
    // The whole list is compared, so a page left behind under its old name fails the test as
    // surely as a missing one.
    QCOMPARE(pages(QStringLiteral("Livre")), book);
    QVERIFY(QFile::exists(m_notebook + u'/' + arrived));
    // Checked for refused moves as well as successful ones: neither may leave this file behind.
    QVERIFY(!QFile::exists(m_notebook + QStringLiteral("/.umberleaf/moves.json")));
}

void tst_CliMove::oneSnapshotForTheMove()
{
    ULHistory before(m_notebook);
    QVERIFY(before.snapshot(
        {ULHistory::Change{QStringLiteral("Personnages/Yann.md"), "Yann.\n", false}},
        QStringLiteral("autosave")));
    // Counted after the test's own snapshot, so that the one extra snapshot expected below can
    // come from the move alone.
    const qsizetype snapshots = before.snapshots().size();
    QCOMPARE(cli({"move", m_notebook, "Prologue", "--before", "L'arrivée"}), 0);
    // A second object, opened once the program has ended, so the count does not rest on what the
    // first one read earlier.
    ULHistory after(m_notebook);
    QVERIFY(after.open(false));
    QCOMPARE(after.snapshots().size(), snapshots + 1);
    // The history must answer to the page's new name, although the page was still Prologue.md when
    // the test began.
    QVERIFY(!after.versions(QStringLiteral("Livre/01 - Prologue.md")).isEmpty());
}

void tst_CliMove::exportOrderFollowsTheMove_data()
{
    QTest::addColumn<QStringList>("saved");    // the export order before, "-" for a page left out
    QTest::addColumn<QStringList>("expected"); // empty: the book's new order

    QTest::newRow("an order never changed follows the book")
        << QStringList{"Prologue.md", "01 - L'arrivée.md", "-02 - La tempête.md",
                       "03 - Le gardien.md", "10 - Épilogue.md"}
        << QStringList{};
    // Each page keeps its place in the list and changes its name alone: 03 becomes 01, 01 becomes
    // 02, 02 becomes 03. The page left out stays left out under its new number.
    QTest::newRow("the writer's own order keeps its order")
        << QStringList{"10 - Épilogue.md", "03 - Le gardien.md", "Prologue.md",
                       "-02 - La tempête.md", "01 - L'arrivée.md"}
        << QStringList{"04 - Épilogue.md", "01 - Le gardien.md", "05 - Prologue.md",
                       "-03 - La tempête.md", "02 - L'arrivée.md"};
}

void tst_CliMove::exportOrderFollowsTheMove()
{
    QFETCH(QStringList, saved);
    QFETCH(QStringList, expected);
    // Turns "-02 - La tempête.md" into the page "02 - La tempête.md" with its included flag off.
    // Titles stay empty here and are filled in below.
    auto pagesOf = [](const QStringList &names) {
        QList<ULExportPage> pages;
        for (const QString &name : names) {
            const bool out = name.startsWith(u'-');
            pages.append({out ? name.mid(1) : name, QString(), !out});
        }
        return pages;
    };
    // The reverse of pagesOf, so that one list comparison covers both the order and which pages
    // are left out.
    auto namesOf = [](const QList<ULExportPage> &pages) {
        QStringList names;
        for (const ULExportPage &page : pages)
            names << (page.included ? QString() : QStringLiteral("-")) + page.fileName;
        return names;
    };
    QList<ULExportPage> before = pagesOf(saved);
    // Read before the move, while the file names still match those in the saved list; the titles
    // are copied over by file name.
    const QList<ULExportPage> defaults = ULExportOrder::defaultOrder(m_notebook);
    for (ULExportPage &page : before) {
        for (const ULExportPage &d : defaults) {
            if (d.fileName == page.fileName)
                page.title = d.title;
        }
    }
    QVERIFY(ULExportOrder::save(m_notebook, before, ULExportSettings()));
    QCOMPARE(cli({"move", m_notebook, "Le gardien", "--before", "L'arrivée"}), 0);
    // An empty expectation is worked out after the move, from the default order with its new
    // names. La tempête is matched by the end of its name because its number has changed from 02
    // to 03.
    if (expected.isEmpty()) {
        for (const ULExportPage &page : ULExportOrder::defaultOrder(m_notebook))
            expected << (page.fileName.endsWith(QStringLiteral("La tempête.md"))
                             ? QStringLiteral("-")
                             : QString()) +
                            page.fileName;
    }
    QCOMPARE(namesOf(ULExportOrder::currentOrder(m_notebook)), expected);
}

QTEST_GUILESS_MAIN(tst_CliMove)
#include "tst_climove.moc"
