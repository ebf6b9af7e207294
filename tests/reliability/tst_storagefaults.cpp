// Write faults on a notebook (disk full, I/O error, read-only stick) at each system call of each
// storage operation: the operation fails with the system's error, every file is as it was, and
// the same operation succeeds once the fault is gone.
#include "FaultInjection.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Snapshot = QMap<QString, QByteArray>;

Snapshot snapshot(const QString &folder)
{
    return ULTestFiles::filesOf(folder);
}

bool write(const QString &path, const QByteArray &bytes)
{
    return ULTestFiles::writeBytes(path, bytes);
}

} // namespace

class tst_StorageFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fault_data();
    void fault();
    void shortWritesStillWriteEverything();
    void saveReachesTheDiskInOrder();
};

void tst_StorageFaults::initTestCase()
{
    if (!FaultInjection::available())
        QSKIP("needs fiu-run -x");
    ULLocalization::setCurrentLanguage(u"fr"_qs);
}

void tst_StorageFaults::fault_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("err");

    const QList<QPair<QString, QList<QByteArray>>> operations = {
        {u"save page"_qs, {"open", "write", "fsync", "rename"}},
        {u"new page"_qs, {"open", "write", "fsync", "rename"}},
        {u"rename page"_qs, {"rename"}},
        {u"save metadata"_qs, {"open", "write", "fsync", "rename"}},
        {u"new notebook"_qs, {"open", "write", "fsync", "rename"}},
        {u"set cover"_qs, {"open", "write", "fsync", "rename"}},
    };
    const QHash<QByteArray, QByteArray> points{{"open", "posix/io/oc/open"},
                                               {"write", "posix/io/rw/write"},
                                               {"fsync", "posix/io/sync/fsync"},
                                               {"rename", "posix/io/dir/rename"}};
    const QList<QPair<const char *, int>> errors{
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EROFS", EROFS}};
    for (const auto &[operation, calls] : operations) {
        for (const QByteArray &call : calls) {
            for (const auto &[name, err] : errors) {
                QTest::addRow("%s: %s fails with %s", qPrintable(operation), call.constData(),
                              name)
                    << operation << points.value(call) << err;
            }
        }
    }
}

void tst_StorageFaults::fault()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, point);
    QFETCH(int, err);

    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Carnet"_qs);
    auto project = ULProject::createNotebook(folder, u"Carnet"_qs);
    QVERIFY(project);
    const QString page = project->pathForSection(ULSection::Book) + u"/01 - Chapitre 1.md"_qs;
    QVERIFY(write(page, "Le texte d'hier, accentué.\n"));
    QVERIFY(write(folder + u"/couverture.jpg"_qs, "ancienne couverture"));
    const QString image = dir.filePath(u"Nouvelle.PNG"_qs);
    QVERIFY(write(image, "nouvelle image"));
    auto item = ULProjectItem::itemWithPath(page, ULSection::Book);
    const QString newNotebook = dir.filePath(u"Autre"_qs);

    auto run = [&](ULError *error) -> bool {
        if (operation == u"save page")
            return item->writeContents(u"Le texte d'aujourd'hui.\n"_qs, error);
        if (operation == u"new page")
            return bool(project->createItemInSection(ULSection::Characters, u"Yann"_qs, error));
        if (operation == u"rename page")
            return project->renameItem(*item, u"Départ"_qs, error);
        if (operation == u"save metadata") {
            project->setTitle(u"Nouveau titre"_qs);
            return project->saveMetadata(error);
        }
        if (operation == u"new notebook")
            return bool(ULProject::createNotebook(newNotebook, QString(), error));
        return ULProject::setCoverImageFromPath(image, folder, error);
    };

    const Snapshot before = snapshot(folder);
    ULError error;
    bool done;
    {
        FaultInjection fault(point.constData(), err);
        done = run(&error);
    }
    QVERIFY2(!done, "the operation reported success under the fault");
    QCOMPARE(error.code, err);
    // The file or folder concerned, then the system's error.
    QVERIFY2(error.description.startsWith(dir.path() + u'/') &&
                 error.description.endsWith(u": "_qs + ULError::system(err).description),
             qPrintable(error.description));
    QCOMPARE(snapshot(folder), before);
    QCOMPARE(item->filePath(), page);
    if (operation == u"new notebook")
        QVERIFY(!QFile::exists(newNotebook + u"/projet.md"_qs));

    // The fault lifted, the same operation goes through.
    QVERIFY2(run(&error), qPrintable(error.description));
    const Snapshot after = snapshot(folder);
    if (operation == u"save page")
        QCOMPARE(after.value(u"Livre/01 - Chapitre 1.md"_qs),
                 QByteArray("Le texte d'aujourd'hui.\n"));
    else if (operation == u"new page")
        QVERIFY(after.contains(u"Personnages/Yann.md"_qs));
    else if (operation == u"rename page")
        QCOMPARE(after.value(u"Livre/01 - Départ.md"_qs),
                 QByteArray("Le texte d'hier, accentué.\n"));
    else if (operation == u"save metadata")
        QVERIFY(after.value(u"projet.md"_qs).startsWith("---\ntitre: Nouveau titre\n"));
    else if (operation == u"new notebook")
        QVERIFY(QFile::exists(newNotebook + u"/projet.md"_qs));
    else
        QCOMPARE(after.value(u"couverture.png"_qs), QByteArray("nouvelle image"));
    // Nothing half-written stays behind.
    for (const QString &name : after.keys())
        QVERIFY2(!QFileInfo(name).fileName().startsWith(u'.'), qPrintable(name));
}

void tst_StorageFaults::shortWritesStillWriteEverything()
{
    QTemporaryDir dir;
    auto item = ULProjectItem::itemWithPath(dir.filePath(u"page.md"_qs), ULSection::Notes);
    const QString text = u"Une longue page. "_qs.repeated(20000);
    {
        // Every write() call writes only part of what it is given.
        fiu_enable("posix/io/rw/write/reduce", 1, nullptr, 0);
        const bool written = item->writeContents(text);
        fiu_disable("posix/io/rw/write/reduce");
        QVERIFY(written);
    }
    QCOMPARE(*item->readContents(), text);
}

namespace {

// What a save does to the disk, in order: each fsync and rename with the page's text on disk at
// that moment, so that the file's own fsync (old text still in place) is told from the folder's
// (new text in place).
struct DiskEvent
{
    QByteArray call;
    QByteArray pageOnDisk;
};
QList<DiskEvent> diskEvents;
QString observedPage;

int recordDiskEvent(const char *name, int *, void **, unsigned int *)
{
    QFile file(observedPage);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QByteArray call(name);
    diskEvents.append({call.mid(call.lastIndexOf('/') + 1), text});
    return 0; // observed, never failed
}

} // namespace

void tst_StorageFaults::saveReachesTheDiskInOrder()
{
    // A crash at any moment leaves the old or the new page: the new bytes reach the disk before
    // the rename makes them the page, and the folder's entry after it, or the rename itself may
    // be lost with the power.
    QTemporaryDir dir;
    observedPage = dir.filePath(u"page.md"_qs);
    QVERIFY(write(observedPage, "ancien\n"));
    auto item = ULProjectItem::itemWithPath(observedPage, ULSection::Notes);
    diskEvents.clear();
    fiu_enable_external("posix/io/sync/fsync", 1, nullptr, 0, recordDiskEvent);
    fiu_enable_external("posix/io/dir/rename", 1, nullptr, 0, recordDiskEvent);
    const bool written = item->writeContents(u"nouveau\n"_qs);
    fiu_disable("posix/io/dir/rename");
    fiu_disable("posix/io/sync/fsync");
    QVERIFY(written);

    QStringList seen;
    for (const DiskEvent &event : std::as_const(diskEvents))
        seen << QString::fromLatin1(event.call + ' ' + event.pageOnDisk.trimmed());
    QCOMPARE(seen, QStringList({u"fsync ancien"_qs, u"rename ancien"_qs, u"fsync nouveau"_qs}));
}

QTEST_GUILESS_MAIN(tst_StorageFaults)
#include "tst_storagefaults.moc"
