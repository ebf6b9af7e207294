// The history of a notebook kept in a sync folder: each computer writes a branch of its own, and a
// sync tool that copies the files both ways, in any order and with files arriving late, leaves
// both computers with every version of both.
#include "HistoryTestSupport.h"
#include "ULLocalization.h"
#include "ULNotebookHistory.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace HistoryTestSupport;
using Change = ULHistory::Change;

namespace {

const QString First = QStringLiteral("0a0a0a0a0a0a0a0a");
const QString Second = QStringLiteral("0b0b0b0b0b0b0b0b");
const QString Chapter = QStringLiteral("Livre/01 - L'arrivée.md");
const QString Character = QStringLiteral("Personnages/Yann.md");
const QString Place = QStringLiteral("Lieux/Le phare.md");

using Skip = std::function<bool(const QString &relative)>;

// What a sync tool does with one side's changes: every file that side changed since the two
// were alike (`base`) and that the other does not hold as it is, copied over one by one.
// A file that both changed is the tool's conflict: it is left alone, and named.
QStringList copyChanges(const QString &from, const QString &to,
                        const QMap<QString, QByteArray> &base, const Skip &skip = Skip())
{
    QStringList conflicts;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(from).relativeFilePath(path);
        const QByteArray bytes = ULTestFiles::readBytes(path);
        const QString target = to + u'/' + relative;
        const bool there = QFileInfo::exists(target);
        const QByteArray theirs = there ? ULTestFiles::readBytes(target) : QByteArray();
        if ((base.contains(relative) && base.value(relative) == bytes) ||
            (there && theirs == bytes) || (skip && skip(relative)))
            continue;
        if (there && (!base.contains(relative) || base.value(relative) != theirs)) {
            // The words counted per version are a cache that each computer fills, and that a
            // sync tool may keep either side of: only the history itself must never conflict.
            if (relative != QLatin1String(".umberleaf/history-words"))
                conflicts.append(relative);
            continue;
        }
        if (there)
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        if (!ULTestFiles::writeBytes(target, bytes))
            conflicts.append(QStringLiteral("unwritten: ") + relative);
    }
    return conflicts;
}

// `git fsck --strict` of the notebook's repository: empty when it is clean.
QString fsckProblems(const QString &notebook)
{
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("-c"), QStringLiteral("core.fsmonitor="),
               QStringLiteral("--git-dir=") + ULHistory::repositoryPathForNotebook(notebook),
               QStringLiteral("fsck"), QStringLiteral("--strict"),
               QStringLiteral("--no-dangling")});
    if (!git.waitForFinished(60000))
        return QStringLiteral("git fsck did not finish");
    const QString output =
        QString::fromUtf8(git.readAllStandardOutput() + git.readAllStandardError());
    return git.exitCode() == 0 ? QString()
                               : output + QStringLiteral(" (exit %1)").arg(git.exitCode());
}

QStringList idsOf(const QList<ULHistory::Version> &versions)
{
    QStringList ids;
    for (const ULHistory::Version &version : versions)
        ids.append(version.fullId);
    return ids;
}

} // namespace

class tst_HistorySync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void syncedCopiesListEveryVersionOfBoth_data();
    void syncedCopiesListEveryVersionOfBoth();
    void historyOfBeforeIsReadAsOneBranch();
    void branchesAreMergedByDate();

private:
    // The page written on disk and given to the program's history as a window gives it.
    void edit(ULNotebookHistory &history, const QString &notebook, const QString &page,
              const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    TestClock m_clock;
};

void tst_HistorySync::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
}

void tst_HistorySync::edit(ULNotebookHistory &history, const QString &notebook,
                           const QString &page, const QByteArray &bytes)
{
    m_clock.advanceMinutes(7);
    QVERIFY(ULTestFiles::writeBytes(notebook + u'/' + page, bytes));
    history.snapshotNow(notebook + u'/' + page, bytes, QStringLiteral("autosave"));
    history.waitForIdle();
}

void tst_HistorySync::syncedCopiesListEveryVersionOfBoth_data()
{
    QTest::addColumn<bool>("secondFirst");
    // What the first copy leaves out, to bring in the second pass.
    QTest::addColumn<QString>("late");
    QTest::newRow("first onto second, then back") << false << QString();
    QTest::newRow("second onto first, then back") << true << QString();
    QTest::newRow("a branch before its pack") << false << QStringLiteral("objects/pack/");
    QTest::newRow("a pack's index without the pack") << false << QStringLiteral(".pack");
    QTest::newRow("loose objects after their branch") << true << QStringLiteral("objects/");
    QTest::newRow("the objects before their branch") << false << QStringLiteral("refs/heads/");
    QTest::newRow("the other way, the objects before their branch")
        << true << QStringLiteral("refs/heads/");
}

void tst_HistorySync::syncedCopiesListEveryVersionOfBoth()
{
    QFETCH(bool, secondFirst);
    QFETCH(QString, late);
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        QSKIP("git is not installed");
    // One notebook with its history, then copied to two computers.
    const QString desk = m_dir->path() + QStringLiteral("/bureau");
    const QString laptop = m_dir->path() + QStringLiteral("/portable");
    QVERIFY(!makeNotebook(desk).isEmpty());
    {
        ULNotebookHistory history(desk, QStringLiteral("Marie"), m_clock.function(), nullptr,
                                  First);
        history.notebookOpened();
        edit(history, desk, Chapter, "Anne arrive au phare, trempée.\n");
    }
    QVERIFY(ULTestFiles::copyTree(desk, laptop));
    const QMap<QString, QByteArray> base = ULTestFiles::filesOf(desk);

    // Each computer writes on its own, in turns, as two people who do not wait for the sync.
    ULNotebookHistory onDesk(desk, QStringLiteral("Marie"), m_clock.function(), nullptr, First);
    ULNotebookHistory onLaptop(laptop, QStringLiteral("Marie"), m_clock.function(), nullptr,
                               Second);
    onDesk.notebookOpened();
    onLaptop.notebookOpened();
    for (int i = 1; i <= 3; ++i) {
        edit(onDesk, desk, Chapter, "Anne arrive au phare, trempée. " + QByteArray::number(i));
        edit(onLaptop, laptop, Character, "Yann garde le phare. " + QByteArray::number(i));
    }
    edit(onLaptop, laptop, Place, "Le phare de Kerlann.\n");
    // The desk packs what it wrote; the laptop's objects stay loose.
    {
        ULHistory packing(desk, m_clock.function(), First);
        QVERIFY(packing.open(false));
        QVERIFY(packing.pack());
        QCOMPARE(packing.looseObjectCount(), 0);
    }
    const auto versionsOn = [this](const QString &notebook, const QString &computer,
                                   const QString &page) {
        ULHistory history(notebook, m_clock.function(), computer);
        return history.open(false) ? idsOf(history.versions(page)) : QStringList();
    };
    const QStringList chapterVersions = versionsOn(desk, First, Chapter);
    const QStringList characterVersions = versionsOn(laptop, Second, Character);
    const QStringList placeVersions = versionsOn(laptop, Second, Place);
    const auto textsOn = [this](const QString &notebook, const QString &computer,
                                const QString &page) {
        ULHistory history(notebook, m_clock.function(), computer);
        QByteArrayList texts;
        if (history.open(false)) {
            for (const ULHistory::Version &version : history.versions(page))
                texts.append(versionBytes(history, version));
        }
        return texts;
    };
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(textsOn(desk, First, Chapter)
                    .contains("Anne arrive au phare, trempée. " + QByteArray::number(i)));
        QVERIFY(textsOn(laptop, Second, Character)
                    .contains("Yann garde le phare. " + QByteArray::number(i)));
    }
    QCOMPARE(placeVersions.size(), 1);
    QStringList snapshots;
    for (const auto &[notebook, computer] : {std::pair(desk, First), std::pair(laptop, Second)}) {
        ULHistory history(notebook, m_clock.function(), computer);
        QVERIFY(history.open(false));
        snapshots += idsOf(history.snapshots());
    }
    snapshots.removeDuplicates();

    const QString source = secondFirst ? laptop : desk;
    const QString target = secondFirst ? desk : laptop;
    const QString sourceId = secondFirst ? Second : First;
    const QString targetId = secondFirst ? First : Second;
    const QString history = QStringLiteral(".umberleaf/history/");
    if (!late.isEmpty()) {
        // Half-way: some of the history's files came over, not all. The other computer's
        // versions may be missing yet; its own stay, and it goes on writing.
        const Skip skip = [&](const QString &relative) {
            return relative.startsWith(history) &&
                   (late.startsWith(u'.') ? relative.endsWith(late)
                                          : relative.mid(history.size()).startsWith(late));
        };
        QCOMPARE(copyChanges(source, target, base, skip), QStringList());
        ULHistory halfway(target, m_clock.function(), targetId);
        ULError error;
        QVERIFY2(halfway.open(true, &error), qPrintable(error.description));
        // Until its branch's objects come, the other computer's versions may be hidden, those
        // from before the copy with them; the three this one wrote since are there.
        const QStringList own = idsOf(halfway.versions(secondFirst ? Chapter : Character));
        QCOMPARE(own.mid(0, 3), (secondFirst ? chapterVersions : characterVersions).mid(0, 3));
        QVERIFY(halfway.recordNotebook(QStringLiteral("open"), nullptr, &error));
        QVERIFY2(halfway.setAsidePath().isEmpty(), qPrintable(halfway.setAsidePath()));
    }
    QCOMPARE(copyChanges(source, target, base), QStringList());
    QCOMPARE(copyChanges(target, source, base), QStringList());
    // The two copies are alike again: the pages, the branches, the packs. (Loose objects that
    // one side packed since stay loose on the other: this tool copies, it does not delete.)
    QMap<QString, QByteArray> synced;
    for (const auto &[path, bytes] : ULTestFiles::filesOf(desk).asKeyValueRange()) {
        if (!path.startsWith(QLatin1String(".umberleaf/")) ||
            path.startsWith(history + QStringLiteral("refs/")) ||
            path.startsWith(history + QStringLiteral("objects/pack/")))
            synced.insert(path, bytes);
    }
    QMap<QString, QByteArray> other;
    for (const auto &[path, bytes] : ULTestFiles::filesOf(laptop).asKeyValueRange()) {
        if (!path.startsWith(QLatin1String(".umberleaf/")) ||
            path.startsWith(history + QStringLiteral("refs/")) ||
            path.startsWith(history + QStringLiteral("objects/pack/")))
            other.insert(path, bytes);
    }
    QCOMPARE(synced.keys(), other.keys());
    QVERIFY(synced == other);
    synced = ULTestFiles::filesOf(desk);

    // Both computers open the notebook again: every version of both, and the newest texts.
    for (const auto &[notebook, computer] : {std::pair(desk, First), std::pair(laptop, Second)}) {
        ULHistory reopened(notebook, m_clock.function(), computer);
        ULError error;
        QVERIFY2(reopened.open(false, &error), qPrintable(error.description));
        QVERIFY(reopened.recordNotebook(QStringLiteral("open"), nullptr, &error));
        QVERIFY(reopened.setAsidePath().isEmpty());
        const QSet<QString> chapter =
            QSet<QString>(chapterVersions.begin(), chapterVersions.end());
        const QStringList listed = idsOf(reopened.versions(Chapter));
        QVERIFY2(QSet<QString>(listed.begin(), listed.end()).contains(chapter),
                 qPrintable(notebook));
        QCOMPARE(listed.size(), QSet<QString>(listed.begin(), listed.end()).size());
        for (const QString &id : characterVersions)
            QVERIFY2(idsOf(reopened.versions(Character)).contains(id), qPrintable(notebook));
        QVERIFY(idsOf(reopened.versions(Place)).contains(placeVersions.first()));
        const QStringList all = idsOf(reopened.snapshots());
        for (const QString &id : std::as_const(snapshots))
            QVERIFY2(all.contains(id), qPrintable(notebook + u' ' + id));
        QCOMPARE(ULTestFiles::readBytes(notebook + u'/' + Chapter),
                 QByteArray("Anne arrive au phare, trempée. 3"));
        QCOMPARE(ULTestFiles::readBytes(notebook + u'/' + Character),
                 QByteArray("Yann garde le phare. 3"));
        QCOMPARE(ULTestFiles::readBytes(notebook + u'/' + Place),
                 QByteArray("Le phare de Kerlann.\n"));
        QCOMPARE(reopened.bytesAt(Character, characterVersions.first()).value_or("<none>"),
                 QByteArray("Yann garde le phare. 3"));
        QCOMPARE(reopened.bytesAt(Chapter, chapterVersions.at(1)).value_or("<none>"),
                 QByteArray("Anne arrive au phare, trempée. 2"));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(textsOn(notebook, computer, Chapter)
                        .contains("Anne arrive au phare, trempée. " + QByteArray::number(i)));
            QVERIFY(textsOn(notebook, computer, Character)
                        .contains("Yann garde le phare. " + QByteArray::number(i)));
        }
        QVERIFY(reopened.deletedPages().isEmpty());
        const QString problems = fsckProblems(notebook);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY(reopened.pack());
    }
    // After packing on both sides and one more exchange, both are still whole.
    QCOMPARE(copyChanges(desk, laptop, synced), QStringList());
    QCOMPARE(copyChanges(laptop, desk, synced), QStringList());
    for (const QString &notebook : {desk, laptop}) {
        const QString problems = fsckProblems(notebook);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
    QCOMPARE(versionsOn(desk, First, Character), versionsOn(laptop, Second, Character));
    QCOMPARE(versionsOn(desk, First, Chapter), versionsOn(laptop, Second, Chapter));
}

void tst_HistorySync::historyOfBeforeIsReadAsOneBranch()
{
    // A history of before: one `main`, as the repository of a single computer had it.
    const QString notebook = makeNotebook(m_dir->path() + QStringLiteral("/carnet"));
    const QString repository = ULHistory::repositoryPathForNotebook(notebook);
    QStringList before;
    {
        ULHistory old(notebook, m_clock.function(), QStringLiteral("old"));
        for (const char *text : {"Yann veille.\n", "Yann dort.\n"}) {
            m_clock.advanceMinutes(5);
            QVERIFY(old.snapshot({Change{Character, text, false}}, QStringLiteral("autosave")));
        }
        before = idsOf(old.versions(Character));
    }
    QVERIFY(QFile::rename(repository + QStringLiteral("/refs/heads/old"),
                          repository + QStringLiteral("/refs/heads/main")));
    QCOMPARE(ULTestFiles::readBytes(repository + QStringLiteral("/HEAD")),
             QByteArray("ref: refs/heads/main\n"));
    const QByteArray main =
        ULTestFiles::readBytes(repository + QStringLiteral("/refs/heads/main"));
    QCOMPARE(before.size(), 3);

    ULHistory history(notebook, m_clock.function(), First);
    QVERIFY(history.open(false));
    QCOMPARE(idsOf(history.versions(Character)), before);
    QCOMPARE(history.snapshots().size(), 3);
    m_clock.advanceMinutes(5);
    QVERIFY(
        history.snapshot({Change{Character, "Yann rêve.\n", false}}, QStringLiteral("autosave")));
    // The older main is never written again; this computer's branch goes on from it.
    QCOMPARE(ULTestFiles::readBytes(repository + QStringLiteral("/refs/heads/main")), main);
    const QList<ULHistory::Version> after = history.versions(Character);
    QCOMPARE(idsOf(after).mid(1), before);
    QCOMPARE(versionBytes(history, after.first()), QByteArray("Yann rêve.\n"));
    QCOMPARE(history.snapshots().size(), 4);
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("--git-dir=") + repository,
                                      QStringLiteral("rev-parse"), history.branch() + u'^'});
    if (git.waitForFinished() && git.exitCode() == 0)
        QCOMPARE(QString::fromLatin1(git.readAllStandardOutput()).trimmed(),
                 QString::fromLatin1(main).trimmed());
}

void tst_HistorySync::branchesAreMergedByDate()
{
    // Two computers writing the same page in turns, into one repository (as after a sync).
    const QString notebook = makeNotebook(m_dir->path() + QStringLiteral("/carnet"));
    ULHistory first(notebook, m_clock.function(), First);
    ULHistory second(notebook, m_clock.function(), Second);
    QByteArrayList written;
    for (int i = 0; i < 6; ++i) {
        m_clock.advanceMinutes(3);
        written.prepend("Version " + QByteArray::number(i) + '\n');
        QVERIFY((i % 2 ? second : first)
                    .snapshot({Change{Character, written.first(), false}},
                              QStringLiteral("autosave")));
    }
    // Each computer's first snapshot took the notebook as found, the second's three minutes
    // after the first's, in the same second as its next version.
    const QByteArray found = "Yann garde le phare.\n";
    const QByteArrayList expected{written.at(0), written.at(1), written.at(2), written.at(3),
                                  written.at(4), found,         written.at(5), found};
    for (ULHistory *history : {&first, &second}) {
        const QList<ULHistory::Version> versions = history->versions(Character);
        QByteArrayList texts;
        for (const ULHistory::Version &version : versions)
            texts.append(versionBytes(*history, version));
        QCOMPARE(texts, expected);
        for (int i = 1; i < versions.size(); ++i)
            QVERIFY(versions.at(i - 1).time >= versions.at(i).time);
        QCOMPARE(history->snapshots().size(), 8);
        QVERIFY(history->bytesAt(Character, versions.at(3).id));
    }
    // A third computer's branch still being copied (cut short, or naming a commit not here yet)
    // hides nothing and damages nothing.
    const QString heads = ULHistory::repositoryPathForNotebook(notebook) + "/refs/heads/";
    QVERIFY(ULTestFiles::writeBytes(heads + "0c0c0c0c0c0c0c0c", "3f2a"));
    QVERIFY(ULTestFiles::writeBytes(heads + "0d0d0d0d0d0d0d0d",
                                    "3f2a9e0c4b7d1e2f3a4b5c6d7e8f9a0b1c2d3e4f\n"));
    for (ULHistory *history : {&first, &second}) {
        QCOMPARE(history->versions(Character).size(), expected.size());
        QCOMPARE(history->snapshots().size(), 8);
    }
    {
        ULHistory reopened(notebook, m_clock.function(), First);
        ULError error;
        QVERIFY2(reopened.open(false, &error), qPrintable(error.description));
        QCOMPARE(reopened.versions(Character).size(), expected.size());
    }
    QVERIFY(QFile::remove(heads + "0c0c0c0c0c0c0c0c"));
    QVERIFY(QFile::remove(heads + "0d0d0d0d0d0d0d0d"));

    // The page removed by one computer, with the last text either of them wrote.
    m_clock.advanceMinutes(3);
    QVERIFY(second.snapshot({Change{Character, {}, true}}, QStringLiteral("trash")));
    const QList<ULHistory::Version> deleted = second.deletedPages();
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().path, Character);
    QCOMPARE(versionBytes(second, deleted.first()), written.first());
}

QTEST_GUILESS_MAIN(tst_HistorySync)
#include "tst_historysync.moc"
