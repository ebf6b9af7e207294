#include "HistoryTestSupport.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULHistory.h"
#include "ULTestFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace HistoryTestSupport;
using Change = ULHistory::Change;

// A byte of a file name that is not UTF-8, as paths hold it.
static QChar Byte(int b)
{
    return QChar(char16_t(0xDC00 + b));
}

// Runs `work` on a thread of its own and gives it that long: a reader that spins for good ends
// the test program as a failure rather than hanging it.
template <typename Work> static void runWithin(int seconds, Work work)
{
    QThread *thread = QThread::create(work);
    thread->start();
    if (!thread->wait(QDeadlineTimer(seconds * 1000)))
        qFatal("the history was still reading after %d s", seconds);
    delete thread;
}

// The file of a loose object, and the tree a loose commit names.
static QString objectFile(const QString &repository, const QString &id)
{
    return repository + QStringLiteral("/objects/") + id.left(2) + u'/' + id.mid(2);
}

static QString treeOfCommit(const QString &repository, const QString &commit)
{
    // qUncompress takes zlib's stream after the length it expects, big-endian.
    const QByteArray stream =
        QByteArray("\x00\x10\x00\x00", 4) + ULTestFiles::readBytes(objectFile(repository, commit));
    const QByteArray object = qUncompress(stream);
    const qsizetype tree = object.indexOf("tree ");
    return tree < 0 ? QString() : QString::fromLatin1(object.mid(tree + 5, 40));
}

class tst_History : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void firstSnapshotHoldsTheFilesAsOnDisk();
    void plainGitReadsTheRepository();
    void unchangedTextMakesNoSnapshot();
    void versionsNewestFirstAcrossARename();
    void recordIfMissingKeepsTheTextFoundOnDisk();
    void deletedPages();
    void recordNotebookFindsOutsideChanges();
    void notebookAsFoundIsRecordedLater_data();
    void notebookAsFoundIsRecordedLater();
    void versionById();
    void damagedRepositoryIsSetAside_data();
    void damagedRepositoryIsSetAside();
    void unwritableHistoryLeavesThePagesAlone_data();
    void unwritableHistoryLeavesThePagesAlone();
    void packKeepsEveryVersion();
    void receivedSettingsAreNotKept_data();
    void receivedSettingsAreNotKept();
    void damagedObjectIsSetAside_data();
    void damagedObjectIsSetAside();
    void pageLinkedOutsideIsNeverRecorded_data();
    void pageLinkedOutsideIsNeverRecorded();
    void ambiguousVersionIdIsRefused();
    void stopCutsShortThePassesOverTheWholeNotebook();

private:
    QTemporaryDir m_dir;
    QString m_notebook;
    TestClock m_clock;
};

void tst_History::init()
{
    QVERIFY(m_dir.isValid());
    m_notebook = m_dir.path() + QStringLiteral("/carnet-") +
                 QString::number(QDateTime::currentMSecsSinceEpoch()) +
                 QString::number(qintptr(this) % 97);
    QDir(m_notebook).removeRecursively();
}

// The sample notebook holds UTF-16, Windows-1252 and CRLF pages, a hidden page, a folder named
// like a page and a text file that is no page; a name of Latin-1 bytes is added.
void tst_History::firstSnapshotHoldsTheFilesAsOnDisk()
{
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), m_notebook));
    const QString latin =
        QStringLiteral("Notes/") + QStringLiteral("Caf") + Byte(0xE9) + QStringLiteral(".md");
    QVERIFY(ULFileSystem::writeFileAtomically(m_notebook + u'/' + latin, "caf\xe9 cr\xe8me\n"));
    ULHistory history(m_notebook, m_clock.function());
    bool made = false;
    ULError error;
    QVERIFY2(history.snapshot({Change{QStringLiteral("Livre/Prologue.md"), "Nouveau.\n", false}},
                              QStringLiteral("autosave"), &made, &error),
             qPrintable(error.description));
    QVERIFY2(made, qPrintable(error.description));
    // The notebook as found, then the change.
    QCOMPARE(history.snapshots().size(), 2);
    const QStringList files = ULHistory::textFilesOfNotebook(m_notebook);
    QVERIFY(files.contains(latin));
    QVERIFY(files.contains(QStringLiteral("Notes/Note UTF-16.md")));
    QVERIFY(!files.contains(QStringLiteral("Notes/.cachée.md")));
    QVERIFY(!files.contains(QStringLiteral("Notes/image.txt")));
    QVERIFY(!files.contains(QStringLiteral("Notes/sous-dossier.md")));
    const QString id = history.snapshots().last().id;
    QCOMPARE(history.snapshots().last().what, QStringLiteral("start"));
    for (const QString &file : files) {
        QByteArray disk;
        QVERIFY(ULFileSystem::readFile(m_notebook + u'/' + file, &disk));
        QCOMPARE(history.bytesAt(file, id).value_or("<missing>"), disk);
    }
    QCOMPARE(history.bytesAt(QStringLiteral("Livre/Prologue.md"), history.snapshots().first().id)
                 .value_or("<missing>"),
             QByteArray("Nouveau.\n"));
    QVERIFY(!history.bytesAt(QStringLiteral("Notes/.cachée.md"), id));
    QVERIFY(!history.bytesAt(QStringLiteral("couverture.jpg"), id));
}

void tst_History::plainGitReadsTheRepository()
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        QSKIP("git is not installed");
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    history.setAuthor(QStringLiteral("Marie Le Goff"));
    QVERIFY(history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Yann.\n", false}},
                             QStringLiteral("autosave")));
    QProcess git;
    git.start(
        QStringLiteral("git"),
        {QStringLiteral("--no-pager"), QStringLiteral("-c"), QStringLiteral("core.fsmonitor="),
         QStringLiteral("--git-dir=") + ULHistory::repositoryPathForNotebook(m_notebook),
         QStringLiteral("log"), QStringLiteral("--branches"), QStringLiteral("--format=%an|%s")});
    QVERIFY(git.waitForFinished());
    QCOMPARE(git.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(git.readAllStandardOutput()).trimmed(),
             QStringLiteral("Marie Le Goff|autosave: Personnages/Yann.md\nMarie Le Goff|start"));
}

void tst_History::unchangedTextMakesNoSnapshot()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const Change change{QStringLiteral("Personnages/Yann.md"), "Yann veille.\n", false};
    bool made = false;
    QVERIFY(history.snapshot({change}, QStringLiteral("autosave"), &made));
    QVERIFY(made);
    QVERIFY(history.snapshot({change}, QStringLiteral("leave"), &made));
    QVERIFY(!made);
    QCOMPARE(history.snapshots().size(), 2);
}

void tst_History::versionsNewestFirstAcrossARename()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const QString oldPath = QStringLiteral("Livre/01 - L'arrivée.md");
    const QString newPath = QStringLiteral("Livre/01 - Le départ.md");
    QVERIFY(history.snapshot({Change{oldPath, "Un.\n", false}}, QStringLiteral("autosave")));
    m_clock.advanceMinutes(11);
    QVERIFY(history.snapshot({Change{oldPath, "Deux.\n", false}}, QStringLiteral("autosave")));
    m_clock.advanceMinutes(1);
    QVERIFY(history.recordRename(oldPath, newPath, "Deux.\n"));
    m_clock.advanceMinutes(11);
    QVERIFY(history.snapshot({Change{newPath, "Trois.\n", false}}, QStringLiteral("leave")));

    const QList<ULHistory::Version> versions = history.versions(newPath);
    QStringList texts;
    QStringList whats;
    for (const ULHistory::Version &version : versions) {
        texts.append(QString::fromUtf8(versionBytes(history, version)).trimmed());
        whats.append(version.what);
    }
    // The first snapshot took the page as found on disk, then the text it was given.
    QCOMPARE(texts, QStringList({"Trois.", "Deux.", "Un.", "Anne arrive au phare."}));
    QCOMPARE(whats, QStringList({"leave", "autosave", "autosave", "start"}));
    QCOMPARE(versions.last().path, oldPath);
    QVERIFY(versions.first().time > versions.last().time);
}

void tst_History::recordIfMissingKeepsTheTextFoundOnDisk()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const QString page = QStringLiteral("Personnages/Yann.md");
    QVERIFY(history.snapshot({Change{page, "Yann.\n", false}}, QStringLiteral("autosave")));
    bool made = true;
    QVERIFY(history.recordIfMissing(page, "Yann.\n", QStringLiteral("found"), &made));
    QVERIFY(!made);
    // Another program wrote the page meanwhile.
    QVERIFY(history.recordIfMissing(page, "Yann, réécrit ailleurs.\n", QStringLiteral("found"),
                                    &made));
    QVERIFY(made);
    const QList<ULHistory::Version> versions = history.versions(page);
    QCOMPARE(versions.size(), 3);
    QCOMPARE(versions.first().what, QStringLiteral("found"));
    QCOMPARE(versionBytes(history, versions.first()), QByteArray("Yann, réécrit ailleurs.\n"));
}

void tst_History::deletedPages()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const QString trashed = QStringLiteral("Personnages/Yann.md");
    const QString renamed = QStringLiteral("Livre/01 - L'arrivée.md");
    QVERIFY(history.snapshot({Change{trashed, "Yann, dernière version.\n", false}},
                             QStringLiteral("autosave")));
    QVERIFY(history.snapshot({Change{QStringLiteral("Lieux/Ouessant.md"), "Île.\n", false}},
                             QStringLiteral("autosave")));
    m_clock.advanceMinutes(5);
    QVERIFY(history.snapshot({Change{trashed, {}, true}}, QStringLiteral("trash")));
    QVERIFY(history.recordRename(renamed, QStringLiteral("Livre/01 - Autre.md"), "Anne.\n"));
    QVERIFY(history.snapshot({Change{QStringLiteral("Lieux/Ouessant.md"), {}, true}},
                             QStringLiteral("trash")));
    // Brought back afterwards: no longer deleted.
    QVERIFY(history.snapshot({Change{QStringLiteral("Lieux/Ouessant.md"), "Île.\n", false}},
                             QStringLiteral("restore")));

    const QList<ULHistory::Version> deleted = history.deletedPages();
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().path, trashed);
    QCOMPARE(deleted.first().what, QStringLiteral("trash"));
    QCOMPARE(versionBytes(history, deleted.first()), QByteArray("Yann, dernière version.\n"));
}

// Between two sessions another program changed one page, added one and removed one.
void tst_History::recordNotebookFindsOutsideChanges()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    bool made = false;
    QVERIFY(history.recordNotebook(QStringLiteral("found"), &made));
    QVERIFY(!made); // the first snapshot took the notebook as it is: nothing more to record
    QVERIFY(ULTestFiles::writeBytes(m_notebook + "/Personnages/Yann.md", "Yann, ailleurs.\n"));
    QVERIFY(ULTestFiles::writeBytes(m_notebook + "/Lieux/Ouessant.md", "Île.\n"));
    QVERIFY(QFile::remove(m_notebook + "/Livre/01 - L'arrivée.md"));
    QVERIFY(history.recordNotebook(QStringLiteral("found"), &made));
    QVERIFY(made);
    QVERIFY(history.recordNotebook(QStringLiteral("found"), &made));
    QVERIFY(!made);
    const QString id = history.snapshots().first().id;
    QCOMPARE(history.bytesAt(QStringLiteral("Personnages/Yann.md"), id).value_or(""),
             QByteArray("Yann, ailleurs.\n"));
    QCOMPARE(history.bytesAt(QStringLiteral("Lieux/Ouessant.md"), id).value_or(""),
             QByteArray("Île.\n"));
    const QList<ULHistory::Version> deleted = history.deletedPages();
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().path, QStringLiteral("Livre/01 - L'arrivée.md"));
    QCOMPARE(versionBytes(history, deleted.first()), QByteArray("Anne arrive au phare.\n"));
}

void tst_History::notebookAsFoundIsRecordedLater_data()
{
    // Whether a history was kept in an earlier session; what another program wrote in Yann's
    // page before the notebook was found; what became of the page before the notebook was
    // recorded (the window wrote it, or put it in the trash, having read it first or not);
    // Yann's bytes in the snapshot recorded.
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<QByteArray>("outside");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QByteArray>("recorded");
    const QByteArray original = "Yann garde le phare.\n";
    const QByteArray elsewhere = "Yann, ailleurs.\n";
    QTest::newRow("first history, untouched") << false << QByteArray() << "" << original;
    QTest::newRow("first history, written since")
        << false << QByteArray() << "written" << original;
    QTest::newRow("changed outside, untouched") << true << elsewhere << "" << elsewhere;
    QTest::newRow("changed outside, written since") << true << elsewhere << "written" << elsewhere;
    QTest::newRow("changed outside, trashed since") << true << elsewhere << "trashed" << elsewhere;
    // The window reads a page before it trashes it; unread, the earlier version stays newest.
    QTest::newRow("changed outside, trashed unread")
        << true << elsewhere << "trashed unread" << original;
    QTest::newRow("unchanged, written since") << true << QByteArray() << "written" << original;
}

// The notebook is found when a window opens it, and recorded when the first snapshot is due:
// what changed in between is not taken for what was found.
void tst_History::notebookAsFoundIsRecordedLater()
{
    QFETCH(bool, earlier);
    QFETCH(QByteArray, outside);
    QFETCH(QString, after);
    QFETCH(QByteArray, recorded);
    const QString yann = QStringLiteral("Personnages/Yann.md");
    const QString chapter = QStringLiteral("Livre/01 - L'arrivée.md");
    const QString added = QStringLiteral("Lieux/Ouessant.md");
    makeNotebook(m_notebook);
    if (earlier) {
        ULHistory session(m_notebook, m_clock.function());
        QVERIFY(session.recordNotebook(QStringLiteral("found")));
    }
    if (!outside.isEmpty())
        QVERIFY(ULTestFiles::writeBytes(m_notebook + u'/' + yann, outside));
    QVERIFY(QFile::remove(m_notebook + u'/' + chapter));

    const ULHistory::Found found = ULHistory::findNotebook(m_notebook);
    QCOMPARE(found.value(yann),
             ULHistory::blobId(ULTestFiles::readBytes(m_notebook + u'/' + yann)));
    QHash<QString, QByteArray> read;
    if (after == QLatin1String("written") || after == QLatin1String("trashed"))
        read.insert(yann, ULTestFiles::readBytes(m_notebook + u'/' + yann));
    if (after == QLatin1String("written"))
        QVERIFY(ULTestFiles::writeBytes(m_notebook + u'/' + yann, "Écrit ici.\n"));
    else if (after.startsWith(QLatin1String("trashed")))
        QVERIFY(QFile::remove(m_notebook + u'/' + yann));
    QVERIFY(ULTestFiles::writeBytes(m_notebook + u'/' + added, "Île.\n"));

    ULHistory history(m_notebook, m_clock.function());
    QVERIFY(history.recordNotebookAsFound(found, read, QStringLiteral("found")));
    const QString newest = history.snapshots().first().id;
    QCOMPARE(history.bytesAt(yann, newest).value_or("<none>"), recorded);
    // A page added since is the business of a later snapshot, not a page found.
    QVERIFY(!history.bytesAt(added, newest));
    // Only what was missing when the notebook was found was removed then.
    QStringList deleted;
    for (const ULHistory::Version &page : history.deletedPages())
        deleted.append(page.path);
    QCOMPARE(deleted, earlier ? QStringList{chapter} : QStringList());
}

void tst_History::versionById()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const QString page = QStringLiteral("Personnages/Yann.md");
    QVERIFY(history.snapshot({Change{page, "Un.\n", false}}, QStringLiteral("autosave")));
    QVERIFY(history.snapshot({Change{page, "Deux.\n", false}}, QStringLiteral("autosave")));
    const QList<ULHistory::Version> versions = history.versions(page);
    QCOMPARE(versions.size(), 3);
    QCOMPARE(history.bytesAt(page, versions.at(1).id).value_or("<none>"), QByteArray("Un.\n"));
    QCOMPARE(history.bytesAt(page, versions.first().fullId).value_or("<none>"),
             QByteArray("Deux.\n"));
    ULError error;
    QVERIFY(!history.bytesAt(page, QStringLiteral("0000000000"), &error));
    QCOMPARE(error.code, int(ULErrorCode::HistoryUnavailable));
    QVERIFY(!history.bytesAt(QStringLiteral("Lieux/Nulle part.md"), versions.first().id));
}

void tst_History::damagedRepositoryIsSetAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("HEAD overwritten") << "HEAD";
    QTest::newRow("objects gone") << "objects";
    QTest::newRow("not a repository") << "files";
}

void tst_History::damagedRepositoryIsSetAside()
{
    QFETCH(QString, damage);
    makeNotebook(m_notebook);
    const QString repository = ULHistory::repositoryPathForNotebook(m_notebook);
    {
        ULHistory history(m_notebook, m_clock.function());
        QVERIFY(history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Un.\n", false}},
                                 QStringLiteral("autosave")));
    }
    if (damage == QLatin1String("HEAD")) {
        QVERIFY(ULTestFiles::writeBytes(repository + QStringLiteral("/HEAD"), "\x01\x02garbage"));
    } else if (damage == QLatin1String("objects")) {
        QVERIFY(QDir(repository + QStringLiteral("/objects")).removeRecursively());
    } else {
        QVERIFY(QDir(repository).removeRecursively());
        QVERIFY(ULTestFiles::writeBytes(repository + QStringLiteral("/notes.txt"), "kept"));
    }
    const QMap<QString, QByteArray> before = ULTestFiles::filesOf(repository);
    const QMap<QString, QByteArray> pages = ULTestFiles::filesOf(m_notebook + "/Livre");

    ULHistory history(m_notebook, m_clock.function());
    ULError error;
    QVERIFY2(history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Deux.\n", false}},
                              QStringLiteral("autosave"), nullptr, &error),
             qPrintable(error.description));
    QVERIFY(!history.setAsidePath().isEmpty());
    QCOMPARE(ULTestFiles::filesOf(history.setAsidePath()), before);
    // Started afresh: the page as found, then the new text.
    QCOMPARE(history.versions(QStringLiteral("Personnages/Yann.md")).size(), 2);
    QCOMPARE(ULTestFiles::filesOf(m_notebook + "/Livre"), pages);
}

void tst_History::unwritableHistoryLeavesThePagesAlone_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a file where the hidden folder goes") << "file";
    QTest::newRow("read-only notebook") << "notebook";
    QTest::newRow("read-only history") << "history";
    // A received notebook whose hidden folder is a link to a folder of the writer's own.
    QTest::newRow("hidden folder that leads out of the notebook") << "outside";
}

void tst_History::unwritableHistoryLeavesThePagesAlone()
{
    QFETCH(QString, how);
    makeNotebook(m_notebook);
    const QString repository = ULHistory::repositoryPathForNotebook(m_notebook);
    const QFile::Permissions locked = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir outside;
    if (how == QLatin1String("file")) {
        QVERIFY(
            ULTestFiles::writeBytes(m_notebook + QStringLiteral("/.umberleaf"), "not a folder"));
    } else if (how == QLatin1String("outside")) {
        QVERIFY(QFile::link(outside.path(), m_notebook + QStringLiteral("/.umberleaf")));
    } else if (how == QLatin1String("notebook")) {
        QVERIFY(QFile::setPermissions(m_notebook, locked));
    } else {
        ULHistory first(m_notebook, m_clock.function());
        QVERIFY(first.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Un.\n", false}},
                               QStringLiteral("autosave")));
        QVERIFY(QFile::setPermissions(repository, locked));
    }
    const QMap<QString, QByteArray> before = ULTestFiles::filesOf(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    ULError error;
    const bool taken =
        history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Deux.\n", false}},
                         QStringLiteral("autosave"), nullptr, &error);
    QFile::setPermissions(m_notebook, locked | QFile::WriteOwner);
    QFile::setPermissions(repository, locked | QFile::WriteOwner);
    QVERIFY(!taken);
    QVERIFY(!error.isNull());
    QCOMPARE(ULTestFiles::filesOf(m_notebook), before);
    QVERIFY(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void tst_History::packKeepsEveryVersion()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const QString page = QStringLiteral("Personnages/Yann.md");
    for (int i = 0; i < 5; ++i)
        QVERIFY(history.snapshot({Change{page, QByteArray::number(i), false}},
                                 QStringLiteral("autosave")));
    ULError error;
    QVERIFY2(history.pack(&error), qPrintable(error.description));
    // Packed again after more snapshots: the new objects go into a second pack.
    for (int i = 5; i < 7; ++i)
        QVERIFY(history.snapshot({Change{page, QByteArray::number(i), false}},
                                 QStringLiteral("autosave")));
    QVERIFY2(history.pack(&error), qPrintable(error.description));
    QStringList loose;
    QStringList packs;
    for (const QString &file :
         ULTestFiles::filesOf(ULHistory::repositoryPathForNotebook(m_notebook)).keys()) {
        if (QRegularExpression(QStringLiteral("^objects/[0-9a-f]{2}/")).match(file).hasMatch())
            loose.append(file);
        if (file.endsWith(QLatin1String(".pack")))
            packs.append(file);
    }
    QCOMPARE(loose, QStringList());
    QCOMPARE(packs.size(), 2);
    ULHistory reopened(m_notebook, m_clock.function());
    QVERIFY(reopened.open(false));
    const QList<ULHistory::Version> versions = reopened.versions(page);
    QCOMPARE(versions.size(), 8); // the page as found and the seven texts
    QCOMPARE(versionBytes(reopened, versions.at(0)), QByteArray("6"));
    QCOMPARE(versionBytes(reopened, versions.at(3)), QByteArray("3"));
}

void tst_History::receivedSettingsAreNotKept_data()
{
    // What a received notebook's repository holds, and whether its versions stay (settings
    // written anew) or the repository is set aside (objects taken from elsewhere).
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("planted");
    QTest::addColumn<bool>("kept");
    const QByteArray core = "[core]\n\trepositoryformatversion = 0\n\tbare = true\n";
    QTest::newRow("pager") << "config" << core + "\tpager = touch /tmp/ul-pager-ran\n" << true;
    QTest::newRow("monitor") << "config" << core + "\tfsmonitor = /tmp/ul-monitor\n" << true;
    QTest::newRow("hook path") << "config" << core + "\thooksPath = /tmp/ul-hooks\n" << true;
    QTest::newRow("include") << "config" << core + "[include]\n\tpath = /dev/zero\n" << true;
    QTest::newRow("conditional include")
        << "config" << core + "[includeIf \"gitdir:/\"]\n\tpath = /tmp/x\n"
        << true;
    QTest::newRow("a key hidden in a continued line")
        << "config" << core + "\tfilemode = true\\\n\n[core]pager = x\n"
        << true;
    QTest::newRow("format with extensions")
        << "config"
        << QByteArray("[core]\n\trepositoryformatversion = 1\n[extensions]\n\tworktreeConfig = "
                      "true\n")
        << true;
    QTest::newRow("alternates") << "objects/info/alternates" << QByteArray("/tmp/elsewhere\n")
                                << false;
}

// The program writes its repository's settings itself: a received history's are never kept,
// and none is read before it is put right.
void tst_History::receivedSettingsAreNotKept()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, planted);
    QFETCH(bool, kept);
    makeNotebook(m_notebook);
    const QString repository = ULHistory::repositoryPathForNotebook(m_notebook);
    const QString page = QStringLiteral("Personnages/Yann.md");
    {
        ULHistory history(m_notebook, m_clock.function());
        QVERIFY(history.snapshot({Change{page, "Un.\n", false}}, QStringLiteral("autosave")));
    }
    QVERIFY(ULTestFiles::writeBytes(repository + u'/' + file, planted));

    // A reading command writes nothing and reads nothing of it.
    {
        ULHistory reader(m_notebook, m_clock.function());
        ULError error;
        QVERIFY(!reader.open(false, &error));
        QCOMPARE(error.code, int(ULErrorCode::HistoryUnavailable));
        QCOMPARE(ULTestFiles::readBytes(repository + u'/' + file), planted);
    }
    ULHistory history(m_notebook, m_clock.function());
    ULError error;
    QVERIFY2(history.snapshot({Change{page, "Deux.\n", false}}, QStringLiteral("autosave"),
                              nullptr, &error),
             qPrintable(error.description));
    const QByteArray config = ULTestFiles::readBytes(repository + QStringLiteral("/config"));
    for (const char *key : {"pager", "fsmonitor", "hooksPath", "include", "extensions", "\\"})
        QVERIFY2(!config.contains(key), config.constData());
    QVERIFY(!QFile::exists(repository + QStringLiteral("/objects/info/alternates")));
    QCOMPARE(history.setAsidePath().isEmpty(), kept);
    // Kept: the page as found, then both texts; set aside: the page as found, then the new one.
    QCOMPARE(history.versions(page).size(), kept ? 3 : 2);
    ULHistory reader(m_notebook, m_clock.function());
    QVERIFY(reader.open(false));
}

void tst_History::damagedObjectIsSetAside_data()
{
    // Which object of the newest snapshot is cut short, to how many bytes, and whether the
    // history that wrote it is still open (a program running while a sync tool damages it).
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("running");
    for (const bool running : {false, true}) {
        const char *when = running ? ", while open" : "";
        QTest::addRow("commit cut to 10 bytes%s", when) << "commit" << 10 << running;
        QTest::addRow("tree cut to 20 bytes%s", when) << "tree" << 20 << running;
        QTest::addRow("blob cut to 20 bytes%s", when) << "blob" << 20 << running;
    }
    QTest::newRow("commit cut to its header") << "commit" << 2 << false;
    QTest::newRow("blob of no zlib at all") << "blob" << -1 << false;
}

// libgit2 1.5 spins for good inflating a loose object cut short: the history finds it first,
// refuses to read it, and a snapshot sets the history aside and starts a new one rather than
// writing on top of the damaged commit.
void tst_History::damagedObjectIsSetAside()
{
    QFETCH(QString, object);
    QFETCH(int, size);
    QFETCH(bool, running);
    makeNotebook(m_notebook);
    const QString repository = ULHistory::repositoryPathForNotebook(m_notebook);
    const QString page = QStringLiteral("Personnages/Yann.md");
    auto writer = std::make_unique<ULHistory>(m_notebook, m_clock.function());
    QVERIFY(writer->snapshot({Change{page, "Un.\n", false}}, QStringLiteral("autosave")));
    QVERIFY(writer->snapshot({Change{page, "Deux.\n", false}}, QStringLiteral("autosave")));
    const ULHistory::Version newest = writer->versions(page).first();
    const QString id = object == QLatin1String("commit") ? newest.fullId
                       : object == QLatin1String("blob") ? newest.blob
                                                         : treeOfCommit(repository, newest.fullId);
    QVERIFY(!id.isEmpty());
    const QString file = objectFile(repository, id);
    QVERIFY(QFile::exists(file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    if (size < 0)
        QVERIFY(ULTestFiles::writeBytes(file, "blob 5\0Trois"));
    else
        QVERIFY(QFile::resize(file, size));
    if (!running)
        writer.reset();

    struct
    {
        bool readerOpened = true;
        int readerCode = 0;
        bool taken = false;
        QString error;
        QString setAside;
        QStringList whats;
    } outcome;
    runWithin(20, [&] {
        if (!running) {
            ULHistory reader(m_notebook, m_clock.function());
            ULError error;
            outcome.readerOpened = reader.open(false, &error);
            outcome.readerCode = error.code;
        }
        ULHistory *history = running ? writer.get() : nullptr;
        std::unique_ptr<ULHistory> opened;
        if (!history) {
            opened = std::make_unique<ULHistory>(m_notebook, m_clock.function());
            history = opened.get();
        }
        ULError error;
        outcome.taken = history->snapshot({Change{page, "Trois.\n", false}},
                                          QStringLiteral("autosave"), nullptr, &error);
        outcome.error = error.description;
        outcome.setAside = history->setAsidePath();
        for (const ULHistory::Version &version : history->versions(page))
            outcome.whats.append(version.what);
    });
    if (!running) {
        QVERIFY(!outcome.readerOpened);
        QCOMPARE(outcome.readerCode, int(ULErrorCode::HistoryUnavailable));
    }
    QVERIFY2(outcome.taken, qPrintable(outcome.error));
    QVERIFY(!outcome.setAside.isEmpty());
    QVERIFY(QFile::exists(objectFile(outcome.setAside, id)));
    // A new history: the notebook as found (with the text on disk), then the new text.
    QCOMPARE(outcome.whats, QStringList({"autosave", "start"}));
}

void tst_History::pageLinkedOutsideIsNeverRecorded_data()
{
    // How the history meets a page whose file is a link to a file outside the notebook.
    QTest::addColumn<QString>("how");
    QTest::newRow("read by the window") << "read";
    QTest::newRow("saved by the window") << "saved";
    QTest::newRow("linked after the notebook was found") << "found";
    QTest::newRow("renamed onto the link") << "renamed";
}

// A received notebook's page "Livre/00.md -> ~/.ssh/id_rsa" opens read-only; its bytes never
// go into the history, which travels with the notebook.
void tst_History::pageLinkedOutsideIsNeverRecorded()
{
    QFETCH(QString, how);
    makeNotebook(m_notebook);
    QTemporaryDir home;
    const QByteArray secret = "-----BEGIN OPENSSH PRIVATE KEY-----\nsecret\n";
    QVERIFY(ULTestFiles::writeBytes(home.path() + QStringLiteral("/id_rsa"), secret));
    const QString page = QStringLiteral("Livre/00.md");
    const QString file = m_notebook + u'/' + page;
    ULHistory history(m_notebook, m_clock.function());
    QVERIFY(history.snapshot({Change{QStringLiteral("Personnages/Yann.md"), "Un.\n", false}},
                             QStringLiteral("autosave")));
    ULHistory::Found found;
    if (how == QLatin1String("found")) {
        QVERIFY(ULTestFiles::writeBytes(file, "Une page.\n"));
        found = ULHistory::findNotebook(m_notebook);
        QVERIFY(QFile::remove(file));
    }
    QVERIFY(QFile::link(home.path() + QStringLiteral("/id_rsa"), file));
    ULError error;
    if (how == QLatin1String("read"))
        QVERIFY(history.recordIfMissing(page, secret, QStringLiteral("found"), nullptr, &error));
    else if (how == QLatin1String("saved"))
        QVERIFY(history.snapshot({Change{page, secret, false}}, QStringLiteral("autosave"),
                                 nullptr, &error));
    else if (how == QLatin1String("found"))
        QVERIFY(
            history.recordNotebookAsFound(found, {}, QStringLiteral("found"), nullptr, &error));
    else
        QVERIFY(history.recordRename(QStringLiteral("Personnages/Yann.md"), page, secret, &error));
    QVERIFY(!history.blobBytes(QString::fromLatin1(ULHistory::blobId(secret).toHex())));
    QVERIFY(!history.bytesAt(page, history.snapshots().first().id));
    QCOMPARE(ULTestFiles::readBytes(home.path() + QStringLiteral("/id_rsa")), secret);
}

// An id that begins more than one version names none of them: refused, with every candidate.
void tst_History::ambiguousVersionIdIsRefused()
{
    makeNotebook(m_notebook);
    ULHistory history(m_notebook, m_clock.function());
    const QString page = QStringLiteral("Personnages/Yann.md");
    // Seventeen versions: two of them begin with the same digit.
    for (int i = 0; i < 16; ++i)
        QVERIFY(history.snapshot({Change{page, QByteArray::number(i), false}},
                                 QStringLiteral("autosave")));
    QHash<QChar, QStringList> byFirstDigit;
    for (const ULHistory::Version &version : history.versions(page))
        byFirstDigit[version.fullId.at(0)].append(version.fullId);
    QString digit;
    for (auto it = byFirstDigit.cbegin(); it != byFirstDigit.cend(); ++it) {
        if (it->size() > 1)
            digit = it.key();
    }
    QVERIFY(!digit.isEmpty());
    ULError error;
    QVERIFY(!history.bytesAt(page, digit, &error));
    QCOMPARE(error.code, int(ULErrorCode::HistoryUnavailable));
    for (const QString &candidate : byFirstDigit.value(digit.at(0)))
        QVERIFY2(error.description.contains(candidate), qPrintable(error.description));
    // One digit more than the candidates share names one of them.
    const QString one = byFirstDigit.value(digit.at(0)).first();
    qsizetype shared = 1;
    for (const QString &other : byFirstDigit.value(digit.at(0))) {
        while (other != one && other.left(shared) == one.left(shared))
            ++shared;
    }
    QVERIFY(history.bytesAt(page, one.left(shared)));
}

// A window closing sets the stop flag: a pass over the whole notebook (the first snapshot, the
// notebook as found) gives up and writes nothing; a snapshot of a page still runs.
void tst_History::stopCutsShortThePassesOverTheWholeNotebook()
{
    makeNotebook(m_notebook);
    for (int i = 0; i < 100; ++i)
        QVERIFY(ULTestFiles::writeBytes(m_notebook + QStringLiteral("/Notes/Note %1.md").arg(i),
                                        "Une note.\n"));
    const Change page{QStringLiteral("Personnages/Yann.md"), "Yann, encore.\n", false};
    std::atomic<bool> stop{true};
    {
        ULHistory history(m_notebook, m_clock.function());
        history.setStopFlag(&stop);
        ULError error;
        QVERIFY(!history.snapshot({page}, QStringLiteral("autosave"), nullptr, &error));
        QVERIFY(!history.recordNotebook(QStringLiteral("found"), nullptr, &error));
        QVERIFY(!history.recordNotebookAsFound(ULHistory::findNotebook(m_notebook), {},
                                               QStringLiteral("found"), nullptr, &error));
        QVERIFY(ULHistory::findNotebook(m_notebook, &stop).isEmpty());
        QVERIFY(history.snapshots().isEmpty());
    }
    stop = false;
    ULHistory history(m_notebook, m_clock.function());
    history.setStopFlag(&stop);
    QVERIFY(history.recordNotebook(QStringLiteral("found")));
    QCOMPARE(history.snapshots().size(), 1);
    stop = true;
    bool made = false;
    QVERIFY(history.snapshot({page}, QStringLiteral("autosave"), &made));
    QVERIFY(made);
    QCOMPARE(history.snapshots().size(), 2);
}

QTEST_GUILESS_MAIN(tst_History)
#include "tst_history.moc"
