// Backups of a notebook away from it: which ones the rotation keeps, a backup skipped when
// nothing changed, a restore that gives back every byte, and archives that would write
// outside the restored notebook refused.
#include "ULBackup.h"
#include "ULBackupArchive.h"
#include "ULBackupRotation.h"
#include "ULHistory.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

using Times = QList<QDateTime>;

// Makes, rotates and restores real backups of a copied sample notebook, and compares the files on
// disk byte for byte. The rotation rule is also tried alone, on plain lists of times with no files
// behind them. Each test function and each data row starts with an empty temporary directory from
// init(), so the counts of files are exact. Times are passed in by hand, which keeps the expected
// days the same whenever the tests run. Archives that the program itself would not write come from
// zipWith().
class tst_Backup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void rotation_data();
    void rotation();
    void rotationRemovesOnlyItsOwnFiles();
    void unchangedNotebookIsNotBackedUpAgain_data();
    void unchangedNotebookIsNotBackedUpAgain();
    void restoreGivesBackEveryByte();
    void restoreNeverWritesOverTheOriginal();
    void entriesLeavingTheDestinationAreRefused_data();
    void entriesLeavingTheDestinationAreRefused();
    void folderOfANotebookKeepsItsId();

private:
    QString makeNotebook(const QString &name);

    // Held by pointer so that init() can replace it; assigning a new directory deletes the former
    // one with all it holds.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The expected lists below are worked out from this day: moving it changes which backups fall
// within thirty days and which one is the newest of its month.
const QDateTime Now(QDate(2026, 12, 19), QTime(12, 0));

// The text must follow the format exactly, as in "2026-06-01 09:00"; anything else gives an
// invalid date.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// One backup a day at ten, from `from` days ago to `to` days ago.
Times daily(int from, int to)
{
    // Both ends count and the newest comes first: daily(0, 2) gives 19, 18 and 17 December. When
    // `from` is greater than `to` the list is empty.
    Times times;
    for (int age = from; age <= to; ++age)
        times.append(QDateTime(Now.date().addDays(-age), QTime(10, 0)));
    return times;
}

// Returns the bytes of a backup archive in which each entry holds "text of " and its own name, and
// carries the Unix kind asked for. The result is empty if build() fails. With no entries the
// archive holds just its description.
QByteArray zipWith(const QList<QPair<QByteArray, mode_t>> &entries)
{
    QList<ULBackupArchive::Entry> plain;
    for (const auto &entry : entries)
        plain.append({entry.first, QByteArray("text of ") + entry.first, false});
    QByteArray bytes;
    if (!ULBackupArchive::build("{\"format\":\"umberleaf-backup\"}", plain, &bytes))
        return {};
    // The kinds of entry that build() never writes (links) are set afterwards through libzip.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.zip");
    ULTestFiles::writeBytes(path, bytes);
    // Opened without any creation flag, so libzip changes the archive just written instead of
    // starting a new one.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, nullptr);
    // Index 0 is the description that build() puts first, so entry i of the list sits at i + 1.
    // Unix keeps the mode in the upper sixteen bits of the attributes: a link becomes S_IFLNK with
    // 0777, shifted left by 16.
    for (int i = 0; i < entries.size(); ++i)
        zip_file_set_external_attributes(archive, zip_uint64_t(i + 1), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(entries.at(i).second | 0777) << 16);
    // libzip writes its changes to the file only on closing, so the bytes have to be read after
    // this.
    zip_close(archive);
    return ULTestFiles::readBytes(path);
}

} // namespace

void tst_Backup::initTestCase()
{
    // Sends Qt's standard locations to test folders, away from the writer's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before each row of a data-driven test as well, so one row's backups are not counted in the
// next.
void tst_Backup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Copies the sample notebook into a folder called `name`, or returns an empty string if the copy
// fails. The title inside stays that of the sample whatever the folder is called, so two notebooks
// made here differ only in their path.
QString tst_Backup::makeNotebook(const QString &name)
{
    const QString notebook = m_dir->path() + u'/' + name;
    if (!ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), notebook))
        return {};
    return notebook;
}

void tst_Backup::rotation_data()
{
    // "times" is what lies in the folder and "kept" what must survive. Their order does not
    // matter, as rotation() sorts both sides.
    QTest::addColumn<Times>("times");
    QTest::addColumn<Times>("kept");

    // Sixty daily backups and a few older: the last thirty days one a day, then the newest of
    // each month (November's 19th, October's 31st, June's 28th, March 2025).
    {
        // Ages 0 to 59 run from 19 December back to 21 October.
        Times times = daily(0, 59);
        times << at("2026-06-01 09:00") << at("2026-06-15 09:00") << at("2026-06-28 09:00")
              << at("2025-03-10 09:00");
        // Ages 0 to 29 reach back to 20 November, so the 19th, at age 30, is the first day outside
        // and the newest of November left for the monthly rule. That month therefore keeps one
        // more backup besides its daily ones.
        Times kept = daily(0, 29);
        kept << QDateTime(QDate(2026, 11, 19), QTime(10, 0))
             << QDateTime(QDate(2026, 10, 31), QTime(10, 0)) << at("2026-06-28 09:00")
             << at("2025-03-10 09:00");
        QTest::newRow("60 daily and older: 30 days, then one a month") << times << kept;
    }
    {
        Times times;
        // Hours 0 to 14, so two of them fall after the noon of Now and still count among the
        // newest.
        for (int hour = 0; hour < 15; ++hour)
            times << QDateTime(Now.date(), QTime(hour, 0));
        times << at("2026-12-18 08:00") << at("2026-12-18 20:00");
        Times kept;
        // The newest ten are 14:00 down to 5:00. Midnight to 4:00 go, since today already has a
        // newer one, and of the two made on the 18th the evening one stays.
        for (int hour = 14; hour >= 5; --hour)
            kept << QDateTime(Now.date(), QTime(hour, 0));
        kept << at("2026-12-18 20:00");
        QTest::newRow("many a day: the newest ten, then the newest of each day") << times << kept;
    }
    {
        const Times times = daily(40, 52);
        // Ages 40 to 49 are 9 November back to 31 October. These ten already hold the newest of
        // both months, so the monthly rule adds nothing and 30, 29 and 28 October go.
        Times kept = times.mid(0, 10);
        QTest::newRow("only old ones: the newest ten still kept") << times << kept;
    }
    {
        Times times = daily(0, 2);
        times << at("2026-12-25 10:00") << at("2026-12-25 11:00");
        // Both later backups stay although they share a day: five in all is fewer than the ten
        // newest that are kept in any case.
        Times kept = times;
        QTest::newRow("dated after now: kept like today's") << times << kept;
    }
    // An empty folder must give an empty answer, not a failure.
    QTest::newRow("none") << Times() << Times();
}

void tst_Backup::rotation()
{
    QFETCH(Times, times);
    QFETCH(Times, kept);
    const QList<bool> keep = ULBackupRotation::kept(times, Now);
    // The answer is one flag for each time, in the order given. The sizes are compared first
    // because keep.at(i) below would be out of range on a shorter list.
    QCOMPARE(keep.size(), times.size());
    Times actual;
    for (int i = 0; i < times.size(); ++i) {
        if (keep.at(i))
            actual << times.at(i);
    }
    // Needed because the rows list their times in different orders: the hours of one day go up in
    // "times" and down in "kept".
    std::sort(actual.begin(), actual.end());
    std::sort(kept.begin(), kept.end());
    QCOMPARE(actual, kept);
}

void tst_Backup::rotationRemovesOnlyItsOwnFiles()
{
    const QString notebook = makeNotebook(QStringLiteral("Carnet"));
    const QString folder = m_dir->path() + QStringLiteral("/Sauvegardes");
    ULBackup::Outcome outcome;
    // Twenty backups a day apart, long ago: the rotation keeps the newest ten and one a month.
    const QDateTime first(QDate(2024, 3, 1), QTime(9, 0));
    // The dates run from 1 to 20 March 2024. The last argument asks for a backup even though the
    // notebook has not changed since the one before; without it the second would be skipped.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(ULBackup::backUp(notebook, folder, &outcome, nullptr, first.addDays(i), true));
        QVERIFY(outcome.made);
    }
    // The writer's own files, one named like a backup but without the marker inside.
    const QStringList foreign{QStringLiteral("sauvegarde-2024-03-02-090000-7.zip"),
                              QStringLiteral("sauvegarde-2020-01-01-000000.zip"),
                              QStringLiteral("notes.txt")};
    for (const QString &name : foreign)
        QVERIFY(ULTestFiles::writeBytes(folder + u'/' + name, "mine"));
    // Each backup rotated as it was made, with its own day as "now": all twenty were recent.
    QCOMPARE(ULBackup::backupsInFolder(folder).size(), 20);
    // Today the newest ten stay (March's newest among them).
    QCOMPARE(ULBackup::rotate(folder, Now), 10);
    for (const QString &name : foreign)
        QCOMPARE(ULTestFiles::readBytes(folder + u'/' + name), QByteArray("mine"));
    QCOMPARE(ULBackup::backupsInFolder(folder).size(), 10);
    // Ten backups and the writer's three files: the exact total also shows that no temporary file
    // was left behind.
    QCOMPARE(ULTestFiles::entries(folder).size(), 13);
}

void tst_Backup::unchangedNotebookIsNotBackedUpAgain_data()
{
    // "change" is the path of the file to alter inside the notebook, and empty when nothing is
    // touched. "made" tells whether the second backup must then be written.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("made");
    QTest::newRow("nothing changed") << QString() << false;
    QTest::newRow("a page written") << QStringLiteral("Livre/01 - L'arrivée.md") << true;
    QTest::newRow("a file of the hidden folder")
        << QStringLiteral(".umberleaf/journal.json") << true;
    QTest::newRow("only the lock's heartbeat") << QStringLiteral(".umberleaf/lock") << false;
    QTest::newRow("a new cover") << QStringLiteral("couverture.png") << true;
}

void tst_Backup::unchangedNotebookIsNotBackedUpAgain()
{
    QFETCH(QString, change);
    QFETCH(bool, made);
    const QString notebook = makeNotebook(QStringLiteral("Carnet"));
    const QString folder = m_dir->path() + QStringLiteral("/Sauvegardes");
    // The lock is there before the first backup, so the heartbeat row alters a file already
    // present instead of adding one.
    ULTestFiles::writeBytes(notebook + QStringLiteral("/.umberleaf/lock"), "{}");
    ULBackup::Outcome outcome;
    ULError error;
    QVERIFY2(ULBackup::backUp(notebook, folder, &outcome, &error, Now),
             qPrintable(error.description));
    QVERIFY(outcome.made);
    if (!change.isEmpty()) {
        const QString path = notebook + u'/' + change;
        // Adds to what the file held, so its size changes along with its bytes.
        QVERIFY(ULTestFiles::writeBytes(path, ULTestFiles::readBytes(path) + "\nplus.\n"));
    }
    // A backup skipped because nothing changed is still a success: the call returns true and only
    // outcome.made tells the two apart.
    QVERIFY(ULBackup::backUp(notebook, folder, &outcome, &error, Now.addSecs(60)));
    QCOMPARE(outcome.made, made);
    QCOMPARE(ULBackup::backupsInFolder(folder).size(), made ? 2 : 1);
}

void tst_Backup::restoreGivesBackEveryByte()
{
    const QString notebook = makeNotebook(QStringLiteral("Carnet"));
    // A history of several snapshots, some packed already, some loose.
    {
        // The block ends this history object before the backup reads the files it worked on.
        ULHistory history(notebook);
        QVERIFY(history.open(true));
        const QString page = QStringLiteral("Livre/01 - L'arrivée.md");
        for (int i = 0; i < 12; ++i) {
            // Versions 0 to 5 are recorded before the packing and 6 to 11 after it, so both ways
            // of storing them go through the backup.
            if (i == 6)
                QVERIFY(history.pack());
            const QByteArray bytes = "# Chapitre\n\nVersion " + QByteArray::number(i) + ".\n";
            // The page on disk gets the same bytes as the snapshot, so at the end the file and its
            // last version agree.
            QVERIFY(ULTestFiles::writeBytes(notebook + u'/' + page, bytes));
            QVERIFY(history.snapshot({{page, bytes, false}}, QStringLiteral("autosave")));
        }
    }
    // Bytes of 0x89 alone are not valid UTF-8, so any passage through text on the way would damage
    // them and show in the comparison.
    ULTestFiles::writeBytes(notebook + QStringLiteral("/couverture.png"),
                            QByteArray(3000, '\x89'));
    const QString folder = m_dir->path() + QStringLiteral("/Sauvegardes");
    ULBackup::Outcome outcome;
    ULError error;
    QVERIFY2(ULBackup::backUp(notebook, folder, &outcome, &error, Now),
             qPrintable(error.description));
    // Read after the backup, so that whatever the backup may have changed in the notebook itself
    // is part of the comparison.
    QMap<QString, QByteArray> before = ULTestFiles::filesOf(notebook);
    // The history's lock file is empty, and made again by the first write.
    QVERIFY(before.remove(QStringLiteral(".umberleaf/history/umberleaf.lock")) == 1);
    QVERIFY(before.contains(QStringLiteral("projet.md")));
    // A git pack comes with its index, hence at least two files; without them the packed half of
    // the history would go untested.
    QVERIFY(before.keys().filter(QStringLiteral(".umberleaf/history/objects/pack/")).size() >= 2);

    const QString restored =
        ULBackup::restoreDestination(notebook, QStringLiteral("Le Phare"), Now.date());
    // Beside the original, named after the title and the backup's day (in the interface's
    // language).
    QCOMPARE(QFileInfo(restored).absolutePath(), m_dir->path());
    QVERIFY2(restored.contains(QStringLiteral("/Le Phare (")) &&
                 restored.endsWith(QStringLiteral(" 2026-12-19)")),
             qPrintable(restored));
    QVERIFY2(ULBackup::restore(outcome.backup.path, restored, &error),
             qPrintable(error.description));
    QMap<QString, QByteArray> after = ULTestFiles::filesOf(restored);
    // The names are compared first because a missing or extra file is then easier to find than in
    // a plain "not equal" on the contents.
    QCOMPARE(after.keys(), before.keys());
    QVERIFY(after == before);

    // The restored history reads as the original: every version there.
    ULHistory history(restored);
    QVERIFY(history.open(false));
    ULHistory original(notebook);
    QVERIFY(original.open(false));
    const QString page = QStringLiteral("Livre/01 - L'arrivée.md");
    QCOMPARE(history.versions(page).size(), 12);
    // The same identifier at the head of both lists means the restored version is the original one
    // and not a copy recorded anew.
    QCOMPARE(history.versions(page).first().fullId, original.versions(page).first().fullId);
    // The history folder can be read by git itself, which then checks every object. Where git is
    // not installed this last check is left out.
    if (!QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty()) {
        QProcess git;
        git.start(QStringLiteral("git"),
                  {QStringLiteral("--git-dir=") + restored + QStringLiteral("/.umberleaf/history"),
                   QStringLiteral("fsck"), QStringLiteral("--strict")});
        QVERIFY(git.waitForFinished(30000));
        QCOMPARE(git.exitCode(), 0);
    }
}

void tst_Backup::restoreNeverWritesOverTheOriginal()
{
    const QString notebook = makeNotebook(QStringLiteral("Carnet"));
    const QString folder = m_dir->path() + QStringLiteral("/Sauvegardes");
    ULBackup::Outcome outcome;
    QVERIFY(ULBackup::backUp(notebook, folder, &outcome, nullptr, Now));
    const QStringList tree = ULTestFiles::treeOf(notebook);
    ULError error;
    // An existing folder is refused as a destination, even when it is the very notebook the backup
    // came from.
    QVERIFY(!ULBackup::restore(outcome.backup.path, notebook, &error));
    QCOMPARE(ULTestFiles::treeOf(notebook), tree);
    // A second restore of the same day takes the next free name.
    const QString first = ULBackup::restoreDestination(notebook, QStringLiteral("T"), Now.date());
    QVERIFY(ULBackup::restore(outcome.backup.path, first, &error));
    // The first restored folder now exists, so the same question gets the same name followed by "
    // 2".
    const QString second = ULBackup::restoreDestination(notebook, QStringLiteral("T"), Now.date());
    QCOMPARE(second, first + QStringLiteral(" 2"));
    // A zip that is no backup of ours is not restored.
    const QString other = m_dir->path() + QStringLiteral("/sauvegarde-2026-01-01-000000.zip");
    QVERIFY(ULTestFiles::writeBytes(other, zipWith({}).replace("umberleaf-backup\"", "x\"")));
    // Uses the name just found free, so that its absence afterwards shows the refusal came before
    // any folder was made.
    QVERIFY(!ULBackup::restore(other, second, &error));
    QVERIFY(!QFileInfo::exists(second));
}

void tst_Backup::entriesLeavingTheDestinationAreRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("accepted");
    const int file = S_IFREG;
    QTest::newRow("a page") << QByteArray("Livre/01 - Un.md") << file << true;
    // Two dots matter only when they are a whole part of the path, so "a..b.md" is an ordinary
    // name.
    QTest::newRow("dots inside a name") << QByteArray("Notes/a..b.md") << file << true;
    QTest::newRow("climbing out") << QByteArray("../evil.md") << file << false;
    // The first ".." only comes back from Livre to the destination; the second one leaves it.
    QTest::newRow("climbing out half-way") << QByteArray("Livre/../../evil.md") << file << false;
    QTest::newRow("absolute") << QByteArray("/tmp/evil.md") << file << false;
    // Backslashes count as separators here, even on a system where they may be part of a name.
    QTest::newRow("backslashes climbing") << QByteArray("Livre\\..\\..\\evil.md") << file << false;
    // The name is harmless: the entry is refused for its kind alone.
    QTest::newRow("a link") << QByteArray("Livre/lien.md") << int(S_IFLNK) << false;
    QTest::newRow("a device") << QByteArray("Livre/disque") << int(S_IFBLK) << false;
}

void tst_Backup::entriesLeavingTheDestinationAreRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(int, kind);
    QFETCH(bool, accepted);
    const QString archive = m_dir->path() + QStringLiteral("/a/b/archive.zip");
    QVERIFY(ULTestFiles::writeBytes(
        archive, zipWith({{QByteArray("projet.md"), S_IFREG}, {name, mode_t(kind)}})));
    // Placed two folders down so that an entry climbing out, such as "../evil.md", would land in
    // a/b, still under the temporary directory, where the listing taken next would show it.
    const QString destination = m_dir->path() + QStringLiteral("/a/b/restored");
    const QStringList around = ULTestFiles::treeOf(m_dir->path());
    ULError error;
    QCOMPARE(ULBackupArchive::unpack(archive, destination, &error), accepted);
    if (accepted) {
        QCOMPARE(ULTestFiles::readBytes(destination + u'/' + QFile::decodeName(name)),
                 QByteArray("text of ") + name);
        // The checks below are for refused archives only.
        return;
    }
    QVERIFY(!error.description.isEmpty());
    // Nothing written anywhere: not even the destination, nor the harmless first entry.
    QCOMPARE(ULTestFiles::treeOf(m_dir->path()), around);
}

void tst_Backup::folderOfANotebookKeepsItsId()
{
    const QString notebook = makeNotebook(QStringLiteral("Carnet"));
    const QString root = m_dir->path() + QStringLiteral("/Sauvegardes");
    const QString id = ULBackup::notebookId(notebook);
    QCOMPARE(id.size(), 12);
    // A final slash is the same folder and must not give a second identity.
    QCOMPARE(ULBackup::notebookId(notebook + QStringLiteral("/")), id);
    // Both notebooks have the same contents, so the identifier cannot come from these alone.
    QVERIFY(ULBackup::notebookId(makeNotebook(QStringLiteral("Autre"))) != id);
    const QString folder = ULBackup::folderForNotebook(notebook, root);
    // The folder takes the notebook's title, not the name "Carnet" of its directory, and ends with
    // the identifier that later finds it again.
    QVERIFY2(folder.endsWith(QStringLiteral("Le Phare d'Ouessant-") + id), qPrintable(folder));
    // Renamed since, the notebook still finds its backups.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Ancien titre-") + id));
    // The existing folder wins over the one the present title would give, because the match is on
    // the identifier.
    QCOMPARE(ULBackup::folderForNotebook(notebook, root),
             root + QStringLiteral("/Ancien titre-") + id);
}

QTEST_GUILESS_MAIN(tst_Backup)
#include "tst_backup.moc"
