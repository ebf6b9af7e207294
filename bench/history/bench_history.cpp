// What the page history costs: one snapshot after a one-word change in a notebook of 2,000
// pages with a 100,000-word page, the listing of a page with 1,000 versions, the word-by-word
// comparison of two versions of a 10,000-word chapter, and the repository's size after 1,000
// snapshots of a 100,000-word page each changed by a sentence, before and after packing, and
// the listing of a page written on two computers, two branches of 1,000 versions each merged.
// Usage: bench_history [SNAPSHOTS] (1000 unless given).
#include "ULHistory.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSamplePage.h"
#include "ULWordDiff.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Change = ULHistory::Change;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 folderSize(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The text with its n-th word replaced, as a writer changes one word.
QByteArray withWordChanged(const QString &text, int n)
{
    QString changed = text;
    qsizetype at = 0;
    for (int i = 0; i < 1000 + n * 37 % 50000; ++i)
        at = changed.indexOf(u' ', at + 1);
    changed.insert(at + 1, QStringLiteral("soudain%1 ").arg(n));
    return changed.toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const int snapshots = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;

    // 1. A notebook of 2,000 pages of 1,500 words and one of 100,000.
    QTemporaryDir dir;
    const QString notebook = dir.path();
    write(notebook + QStringLiteral("/projet.md"), "---\ntitre: Banc\n---\n");
    auto project = ULProject::openNotebook(notebook);
    if (!project || !project->ensureFolders())
        return 1;
    const QByteArray ordinary = samplePage(1500).toUtf8();
    for (int i = 0; i < 2000; ++i)
        write(project->pathForSection(ULAllSections[i % ULSectionCount]) +
                  QStringLiteral("/Page %1.md").arg(i),
              ordinary);
    const QString bigText = samplePage(100000);
    const QString big = QStringLiteral("Livre/01 - Le grand chapitre.md");
    write(notebook + u'/' + big, bigText.toUtf8());

    ULHistory history(notebook);
    QElapsedTimer timer;
    timer.start();
    if (!history.snapshot({Change{big, bigText.toUtf8(), false}}, QStringLiteral("autosave")))
        return 1;
    std::printf("first snapshot (the whole notebook, %lld MB): %.0f ms\n",
                folderSize(notebook) / 1000000, ms(timer));
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const QByteArray changed = withWordChanged(bigText, i);
        timer.restart();
        history.snapshot({Change{big, changed, false}}, QStringLiteral("autosave"));
        times.push_back(ms(timer));
    }
    std::printf("snapshot after a one-word change of the 100,000-word page: %.1f ms (median "
                "of 20)\n",
                median(times));

    // 2. and 4. One page saved again and again, each time a sentence longer, in a notebook
    // of its own so that its repository holds nothing else.
    QTemporaryDir single;
    write(single.path() + QStringLiteral("/projet.md"), "---\ntitre: Banc\n---\n");
    auto second = ULProject::openNotebook(single.path());
    if (!second || !second->ensureFolders())
        return 1;
    ULHistory pageHistory(single.path());
    QString text = bigText;
    const qint64 pageSize = text.toUtf8().size();
    double total = 0;
    for (int i = 0; i < snapshots; ++i) {
        const qsizetype at = text.indexOf(QStringLiteral("\n\n"), (i * 7919) % text.size());
        text.insert(at < 0 ? 0 : at,
                    QStringLiteral(" Et le vent tourna encore, la %1e fois.").arg(i));
        timer.restart();
        pageHistory.snapshot({Change{big, text.toUtf8(), false}}, QStringLiteral("autosave"));
        total += ms(timer);
    }
    const QString repository = ULHistory::repositoryPathForNotebook(single.path());
    const qint64 loose = folderSize(repository);
    std::printf("%d snapshots of the 100,000-word page (%lld KB), each a sentence longer: "
                "%.1f ms each on average\n",
                snapshots, pageSize / 1000, total / snapshots);

    times.clear();
    qsizetype listed = 0;
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        listed = pageHistory.versions(big).size();
        times.push_back(ms(timer));
    }
    std::printf("listing the page's %lld versions: %.1f ms (median of 5)\n", qlonglong(listed),
                median(times));

    timer.restart();
    if (!pageHistory.pack())
        return 1;
    const double packing = ms(timer);
    const qint64 packed = folderSize(repository);
    std::printf("repository: %.1f MB loose, %.2f MB packed (%.0f ms to pack); "
                "%.3f %% of the page's size per snapshot once packed\n",
                loose / 1e6, packed / 1e6, packing,
                100.0 * double(packed) / double(snapshots) / double(pageSize));
    times.clear();
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        listed = pageHistory.versions(big).size();
        times.push_back(ms(timer));
    }
    std::printf("listing the page's %lld versions once packed: %.1f ms (median of 5)\n",
                qlonglong(listed), median(times));

    // 3. Two versions of a 10,000-word chapter, a few sentences apart.
    const QString chapter = samplePage(10000);
    QString revised = chapter;
    QRandomGenerator random(7);
    for (int i = 0; i < 12; ++i) {
        const qsizetype at = revised.indexOf(u' ', random.bounded(int(revised.size())));
        if (i % 3 == 0)
            revised.insert(at, QStringLiteral(" une phrase de plus, pour voir."));
        else
            revised.remove(at, 25);
    }
    times.clear();
    for (int i = 0; i < 15; ++i) {
        timer.restart();
        const QList<ULWordDiff::Segment> segments = ULWordDiff::compare(chapter, revised);
        times.push_back(ms(timer));
        if (segments.isEmpty())
            return 1;
    }
    std::printf("word-by-word comparison of two versions of a 10,000-word chapter: %.1f ms "
                "(median of 15)\n",
                median(times));

    // 5. One page written in turns on two computers, each on its branch, in one repository as
    // after a sync: the listing merges the two.
    QTemporaryDir shared;
    write(shared.path() + QStringLiteral("/projet.md"), "---\ntitre: Banc\n---\n");
    auto third = ULProject::openNotebook(shared.path());
    if (!third || !third->ensureFolders())
        return 1;
    qint64 now = QDateTime(QDate(2026, 1, 5), QTime(8, 0)).toMSecsSinceEpoch();
    const auto clock = [&now] { return now; };
    ULHistory desk(shared.path(), clock, QStringLiteral("0a0a0a0a0a0a0a0a"));
    ULHistory laptop(shared.path(), clock, QStringLiteral("0b0b0b0b0b0b0b0b"));
    QString page = samplePage(3000);
    for (int i = 0; i < snapshots * 2; ++i) {
        now += 61 * 1000;
        page.insert((i * 7919) % page.size(), QStringLiteral(" Puis la %1e fois.").arg(i));
        (i % 2 ? laptop : desk)
            .snapshot({Change{big, page.toUtf8(), false}}, QStringLiteral("autosave"));
    }
    for (const bool packedNow : {false, true}) {
        if (packedNow && !desk.pack())
            return 1;
        times.clear();
        for (int i = 0; i < 5; ++i) {
            timer.restart();
            listed = desk.versions(big).size();
            times.push_back(ms(timer));
        }
        std::printf("listing a page on two merged branches of %d versions each (%lld listed)%s: "
                    "%.1f ms (median of 5)\n",
                    snapshots, qlonglong(listed), packedNow ? " once packed" : "", median(times));
    }
    return 0;
}
