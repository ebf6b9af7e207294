#include "HistoryTestSupport.h"
#include "ULFileSystem.h"
#include "ULHistory.h"
#include "ULTestFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace HistoryTestSupport;
using Change = ULHistory::Change;

// A byte of a file name that is not UTF-8, as paths hold it.
static QChar Byte(int b)
{
    return QChar(char16_t(0xDC00 + b));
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
    git.start(QStringLiteral("git"),
              {QStringLiteral("--git-dir=") + ULHistory::repositoryPathForNotebook(m_notebook),
               QStringLiteral("log"), QStringLiteral("--format=%an|%s")});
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
