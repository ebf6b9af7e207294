// The places kept for a notebook's pages (.umberleaf/places.json): what reads back, what a
// damaged or hostile file turns into, renames, and when the file is written.
#include "ULFileSystem.h"
#include "ULPagePlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <climits>

namespace {

// True only when all six bytes of "theirs" were accepted. Opening with WriteOnly truncates what
// was there, and the QFile closes on return, so the caller finds a finished file.
bool writeOutside(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("theirs") == 6;
}

} // namespace

// Qt Test runs the private slots in order on one object, so m_dir and the notebook folder in it
// outlive each test. keptAndReadBack leaves a places.json there; the later tests that use
// notebook() work in memory and never call load(), so they don't see it. The tests that prepare or
// inspect the file on disk make a QTemporaryDir of their own.
class tst_PagePlaces : public QObject
{
    Q_OBJECT

private slots:
    void keptAndReadBack();
    void hostileFile_data();
    void hostileFile();
    void fileThatIsNoFile_data();
    void fileThatIsNoFile();
    void renamedPageKeepsItsPlace();
    void writtenOnlyWhenChanged();
    void oldestPagesGo();

private:
    QTemporaryDir m_dir;
    QString notebook() const { return m_dir.path() + QStringLiteral("/Carnet"); }
    // The literal is decoded as UTF-8, so accented names compare equal to what comes back from the
    // file. Nothing is cleaned here: a relative path with ".." would keep it.
    QString page(const char *relative) const
    {
        return notebook() + u'/' + QString::fromUtf8(relative);
    }
};

// Only the notebook folder is created beforehand, so save() has to make .umberleaf itself.
void tst_PagePlaces::keptAndReadBack()
{
    QVERIFY(QDir().mkpath(notebook()));
    ULPagePlaces places(notebook());
    places.setPlace(page("Livre/01 - Été.md"), {12, 40, 30});
    places.setPlace(page("Notes/Idées.md"), {5, 5, 0});
    places.setOpenPage(page("Livre/01 - Été.md"));
    QVERIFY(places.save());

    // A second object shares nothing with the first but the file, so whatever it returns has been
    // through the disk.
    ULPagePlaces read(notebook());
    read.load();
    QCOMPARE(read.place(page("Livre/01 - Été.md")), ULPagePlaces::Place({12, 40, 30}));
    QCOMPARE(read.place(page("Notes/Idées.md")), ULPagePlaces::Place({5, 5, 0}));
    QVERIFY(!read.place(page("Notes/Autre.md")));
    QCOMPARE(read.openPage(), page("Livre/01 - Été.md"));
    // Loading must not count as a change, or the next save() would rewrite the file for nothing.
    QVERIFY(!read.hasChanges());
    // No page outside the notebook is ever kept.
    read.setPlace(m_dir.path() + QStringLiteral("/Ailleurs.md"), {1, 1, 1});
    // A path outside does not leave the previous open page standing: it was "Livre/01 - Été.md" a
    // moment ago and is empty afterwards.
    read.setOpenPage(m_dir.path() + QStringLiteral("/Ailleurs.md"));
    QVERIFY(!read.place(m_dir.path() + QStringLiteral("/Ailleurs.md")));
    QVERIFY(read.openPage().isEmpty());
}

// Each row gives the raw bytes, the page to ask for (relative to the notebook), whether it has a
// place, the three numbers of that place, and the open page. An empty "open" means that no open
// page is expected; the numbers are not looked at when "found" is false.
void tst_PagePlaces::hostileFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("open");

    const QString chapter = QStringLiteral("Livre/01.md");
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n{{{[[[") << chapter << false << 0 << 0
                             << 0 << QString();
    QTest::newRow("empty") << QByteArray() << chapter << false << 0 << 0 << 0 << QString();
    QTest::newRow("an array") << QByteArray("[1, 2, 3]") << chapter << false << 0 << 0 << 0
                              << QString();
    // The anchor 3 is readable before the cut, yet nothing is kept from a text that does not parse
    // as a whole.
    QTest::newRow("cut short") << QByteArray(R"({"pages": {"Livre/01.md": {"anchor": 3, )")
                               << chapter << false << 0 << 0 << 0 << QString();
    // Numbers below zero are raised to 0 and the page is kept. -1e9 would fit in an int, so it is
    // the lower bound that is tested here and not an overflow.
    QTest::newRow("negative")
        << QByteArray(R"({"pages": {"Livre/01.md": {"anchor": -4, "position": -1e9, "top": -1}}})")
        << chapter << true << 0 << 0 << 0 << QString();
    // 1e300 and 99999999999 both lie beyond INT_MAX (2147483647) and are brought down to it, while
    // the 7 beside them is left alone.
    QTest::newRow("too large")
        << QByteArray(
               R"({"pages": {"Livre/01.md": {"anchor": 1e300, "position": 99999999999, "top": 7}}})")
        << chapter << true << INT_MAX << INT_MAX << 7 << QString();
    // A field of the wrong type counts as 0 without costing the page its entry. The string "12" is
    // not converted to a number.
    QTest::newRow("not numbers")
        << QByteArray(
               R"({"pages": {"Livre/01.md": {"anchor": "12", "position": [4], "top": null}}})")
        << chapter << true << 0 << 0 << 0 << QString();
    // The open page is judged separately from the places: its entry is dropped, but it is still
    // reported as open.
    QTest::newRow("a page that is no object")
        << QByteArray(R"({"pages": {"Livre/01.md": 12}, "open": "Livre/01.md"})") << chapter
        << false << 0 << 0 << 0 << QStringLiteral("Livre/01.md");
    QTest::newRow("climbs out")
        << QByteArray(R"({"pages": {"../../etc/passwd": {"anchor": 3}}, "open": "../secret.md"})")
        << QStringLiteral("../../etc/passwd") << false << 0 << 0 << 0 << QString();
    // Goes one folder down and two up, so it ends beside the notebook although it starts with a
    // section's name.
    QTest::newRow("climbs out through a section")
        << QByteArray(
               R"({"pages": {"Livre/../../x.md": {"anchor": 3}}, "open": "Livre/../../x.md"})")
        << QStringLiteral("Livre/../../x.md") << false << 0 << 0 << 0 << QString();
    // The query becomes <notebook>/etc/passwd once cleaned, so this also shows that the leading
    // slash is not simply dropped to make a page of the notebook.
    QTest::newRow("absolute")
        << QByteArray(R"({"pages": {"/etc/passwd": {"anchor": 3}}, "open": "/etc/passwd"})")
        << QStringLiteral("/etc/passwd") << false << 0 << 0 << 0 << QString();
    QTest::newRow("the notebook's own files")
        << QByteArray(R"({"pages": {".umberleaf/journal.json": {"anchor": 3}},
                          "open": ".umberleaf/journal.json"})")
        << QStringLiteral(".umberleaf/journal.json") << false << 0 << 0 << 0 << QString();
    QTest::newRow("open page of another type")
        << QByteArray(R"({"pages": {}, "open": {"path": "Livre/01.md"}})") << chapter << false << 0
        << 0 << 0 << QString();
    // A refused entry does not take its neighbours with it.
    QTest::newRow("sound beside damaged")
        << QByteArray(R"({"pages": {"../x.md": {"anchor": 1}, "Livre/01.md": {"anchor": 2,
                          "position": 9, "top": 4}}, "open": "Livre/01.md"})")
        << chapter << true << 2 << 9 << 4 << QStringLiteral("Livre/01.md");
}

void tst_PagePlaces::hostileFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, page);
    QFETCH(bool, found);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, top);
    QFETCH(QString, open);

    ULPagePlaces places(notebook());
    places.takeBytes(bytes);
    // place() is asked with a cleaned absolute path; for "Livre/../../x.md" that is a path beside
    // the notebook.
    const std::optional<ULPagePlaces::Place> place =
        places.place(QDir::cleanPath(notebook() + u'/' + page));
    QCOMPARE(bool(place), found);
    if (place)
        QCOMPARE(*place, ULPagePlaces::Place({anchor, position, top}));
    QCOMPARE(places.openPage(), open.isEmpty() ? QString() : notebook() + u'/' + open);
    // What was read is written back without the damage.
    ULPagePlaces again(notebook());
    again.takeBytes(places.bytes());
    // Parsing and writing must settle after one pass: had the first object let through a value
    // that it refuses or alters on reading, the two texts would differ.
    QCOMPARE(again.bytes(), places.bytes());
}

void tst_PagePlaces::fileThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("larger than a file of places") << QStringLiteral("huge");
    QTest::newRow("a pipe, which would block a read") << QStringLiteral("fifo");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void tst_PagePlaces::fileThatIsNoFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Carnet");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/.umberleaf")));
    ULPagePlaces places(folder);
    const QString path = places.filePath();
    if (kind == QLatin1String("huge")) {
        // A sound file of places, padded past the limit.
        QByteArray bytes(R"({"pages": {"Livre/01.md": {"anchor": 3}}})");
        // Spaces after the closing brace are valid JSON, so only the size, LargestFile plus the
        // text itself, can be the reason for refusing it.
        bytes.append(QByteArray(ULPagePlaces::LargestFile, ' '));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    } else if (kind == QLatin1String("fifo")) {
        // Nobody opens the other end of this pipe, so an ordinary blocking open for reading would
        // hang the test here.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    // All three kinds must end like a notebook without the file: load() returns, with no place and
    // no open page.
    places.load();
    QVERIFY(!places.place(folder + QStringLiteral("/Livre/01.md")));
    QVERIFY(places.openPage().isEmpty());
}

void tst_PagePlaces::renamedPageKeepsItsPlace()
{
    ULPagePlaces places(notebook());
    places.setPlace(page("Livre/01 - A.md"), {1, 2, 3});
    places.setPlace(page("Livre/02 - B.md"), {4, 5, 6});
    places.setOpenPage(page("Livre/01 - A.md"));

    // Renamed, then moved to another section: the place and the open page follow.
    places.pageRenamed(page("Livre/01 - A.md"), page("Livre/01 - Aube.md"));
    // Starts from the name given by the first rename, so it works only if that one moved the
    // entry.
    places.pageRenamed(page("Livre/01 - Aube.md"), page("Notes/Aube.md"));
    QVERIFY(!places.place(page("Livre/01 - A.md")));
    QCOMPARE(places.place(page("Notes/Aube.md")), ULPagePlaces::Place({1, 2, 3}));
    QCOMPARE(places.openPage(), page("Notes/Aube.md"));
    // A page with no place of its own taking the name of one that had one: that one's place
    // belonged to another text.
    places.pageRenamed(page("Livre/03 - C.md"), page("Livre/02 - B.md"));
    QVERIFY(!places.place(page("Livre/02 - B.md")));
    // Renamed out of the notebook: forgotten with its file.
    places.pageRenamed(page("Notes/Aube.md"), m_dir.path() + QStringLiteral("/Aube.md"));
    QVERIFY(!places.place(page("Notes/Aube.md")));
    QVERIFY(places.openPage().isEmpty());
}

void tst_PagePlaces::writtenOnlyWhenChanged()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Carnet");
    QVERIFY(QDir().mkpath(folder));
    ULPagePlaces places(folder);
    // With nothing to write, save() reports success and creates no file.
    QVERIFY(places.save());
    QVERIFY(!QFileInfo::exists(places.filePath()));

    places.setPlace(folder + QStringLiteral("/Livre/01.md"), {1, 1, 0});
    QVERIFY(places.save());
    // Kept to be compared after the second save(); an equal stamp shows that the file was not
    // replaced.
    const ULFileSystem::Stamp written = ULFileSystem::stampOf(places.filePath());
    QVERIFY(written.exists);
    // The same place again changes nothing, and nothing is written.
    places.setPlace(folder + QStringLiteral("/Livre/01.md"), {1, 1, 0});
    QVERIFY(!places.hasChanges());
    QVERIFY(places.save());
    QCOMPARE(ULFileSystem::stampOf(places.filePath()), written);
    // Atomically: no temporary beside it.
    QCOMPARE(QDir(folder + QStringLiteral("/.umberleaf"))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("places.json")});
    // A link planted in place of the file is not written through: it gives way to the file.
    const QString outside = dir.path() + QStringLiteral("/dehors.json");
    // The first pass uses a link whose target does not exist, which writing through would create;
    // the second a link to a file with content, which writing through would overwrite.
    for (const bool present : {false, true}) {
        if (present)
            QVERIFY(writeOutside(outside));
        QVERIFY(QFile::remove(places.filePath()));
        QVERIFY(QFile::link(outside, places.filePath()));
        // The anchor differs in each pass (2, then 3). With an unchanged place save() would write
        // nothing and the link would stay.
        places.setPlace(folder + QStringLiteral("/Livre/01.md"), {present ? 3 : 2, 2, 0});
        QVERIFY(places.save());
        QVERIFY(!QFileInfo(places.filePath()).isSymLink());
        QCOMPARE(QFileInfo::exists(outside), present);
        if (present) {
            QFile kept(outside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("theirs"));
        }
    }
    // A folder of the notebook's own that leads out of it takes nothing either.
    QVERIFY(QDir(folder + QStringLiteral("/.umberleaf")).removeRecursively());
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/ailleurs")));
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/ailleurs"),
                        folder + QStringLiteral("/.umberleaf")));
    // A new place again, so that the save really has something to write and its failure comes from
    // the linked folder.
    places.setPlace(folder + QStringLiteral("/Livre/01.md"), {4, 4, 0});
    QVERIFY(!places.save());
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/ailleurs/places.json")));
}

void tst_PagePlaces::oldestPagesGo()
{
    ULPagePlaces places(notebook());
    // Sets pages 0 to MostPages + 9, ten more than are kept. The ten set first, 0 to 9, must be
    // gone, and 10 is the oldest one left. Age is the order of setting, not the name.
    for (int i = 0; i < ULPagePlaces::MostPages + 10; ++i)
        places.setPlace(notebook() + QStringLiteral("/Notes/%1.md").arg(i), {i, i, 0});
    QVERIFY(!places.place(notebook() + QStringLiteral("/Notes/0.md")));
    QVERIFY(!places.place(notebook() + QStringLiteral("/Notes/9.md")));
    QVERIFY(places.place(notebook() + QStringLiteral("/Notes/10.md")));
    const QString last = QStringLiteral("/Notes/%1.md").arg(ULPagePlaces::MostPages + 9);
    QVERIFY(places.place(notebook() + last));
}

// Runs without a GUI application. The .moc file has to be included below because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_PagePlaces)
#include "tst_pageplaces.moc"
