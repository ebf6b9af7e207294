// What a backup costs: a 300,000-word notebook (30 chapters of 10,000 words) with a history of
// many snapshots, each a chapter changed by a sentence, made through the history itself. The
// time and size of one backup (the first packs the history's loose objects, the next ones find
// it packed) beside `zip -r` of the same folder on the same machine, before and after packing.
// Usage: bench_backup [SNAPSHOTS] (2000 unless given).
#include "ULBackup.h"
#include "ULHistory.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSamplePage.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes a copy, so the caller's order stays as it was. The list must not be empty; of five runs it
// gives the third smallest, and of an even count the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Hidden is needed for the notebook's own dot folder, .umberleaf, to be entered and counted. The
// sum is of file lengths, not of the disk blocks they take.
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

int fileCount(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// `zip -r` of the folder into `target` (removed first): its time in ms and its size.
std::pair<double, qint64> zipFolder(const QString &folder, const QString &target)
{
    // zip adds to an archive that already exists, so a leftover from the previous run would change
    // both the work and the size.
    QFile::remove(target);
    QProcess zip;
    // Run from inside the folder so that "." stores paths relative to it; the target lies outside,
    // so the archive never takes itself in.
    zip.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("-r"), target, QStringLiteral(".")});
    // No time limit: the default one of 30 seconds could cut off a large folder. The time measured
    // includes starting the process.
    zip.waitForFinished(-1);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    // A time of -1 marks a zip that ended with an error code, and would show as such in the table.
    return {zip.exitCode() == 0 ? elapsed : -1, QFileInfo(target).size()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sends the standard settings and data locations to Qt's test folders, away from the user's
    // own.
    QStandardPaths::setTestModeEnabled(true);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    // atoi gives 0 for text that is no number, which becomes one snapshot, as does a negative
    // count.
    const int snapshots = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) {
        std::fprintf(stderr, "bench_backup needs zip (apt-get install zip)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString notebook = dir.path() + QStringLiteral("/Roman");
    if (!ULProject::createNotebook(notebook, QStringLiteral("Roman"))) {
        std::fprintf(stderr, "cannot make the notebook\n");
        return 1;
    }
    constexpr int Chapters = 30;
    // Kept in memory because each snapshot adds to the chapter's latest text; the file is then
    // written whole from here.
    QList<QByteArray> texts;
    for (int i = 0; i < Chapters; ++i) {
        texts.append(
            ("# Chapitre " + QString::number(i + 1) + "\n\n" + samplePage(10000)).toUtf8());
        const QString path = QStringLiteral("%1/Livre/%2 - Chapitre.md")
                                 .arg(notebook)
                                 .arg(i + 1, 2, 10, QLatin1Char('0'));
        write(path, texts.last());
    }

    QElapsedTimer timer;
    timer.start();
    {
        // The block closes the history before anything is zipped or backed up.
        ULHistory history(notebook);
        ULError error;
        if (!history.open(true, &error)) {
            std::fprintf(stderr, "history: %s\n", qPrintable(error.description));
            return 1;
        }
        for (int s = 0; s < snapshots; ++s) {
            // Goes round the chapters in turn: snapshot 0 changes chapter 01, snapshot 31 changes
            // chapter 02. With 2000 snapshots, the first 20 chapters change 67 times and the other
            // ten 66 times.
            const int chapter = s % Chapters;
            // The number makes each sentence different, so no snapshot repeats an earlier state of
            // the chapter.
            texts[chapter] += "Une phrase de plus, la " + QByteArray::number(s) + "e.\n";
            const QString relative =
                QStringLiteral("Livre/%1 - Chapitre.md").arg(chapter + 1, 2, 10, QLatin1Char('0'));
            write(notebook + u'/' + relative, texts[chapter]);
            if (!history.snapshot({{relative, texts[chapter], false}}, QStringLiteral("autosave"),
                                  nullptr, &error)) {
                std::fprintf(stderr, "snapshot: %s\n", qPrintable(error.description));
                return 1;
            }
        }
    }
    std::printf("notebook: 300,000 words in %d chapters, %d snapshots (made in %.1f s)\n",
                Chapters, snapshots, double(timer.elapsed()) / 1000);
    std::printf("folder before packing: %d files, %.1f MB\n\n", fileCount(notebook),
                double(folderSize(notebook)) / 1e6);

    const QString zipTarget = dir.path() + QStringLiteral("/zip-r.zip");
    // Must come before the first backup, which packs the history: afterwards the loose objects
    // this row measures are gone.
    const auto [zipLooseMs, zipLooseSize] = zipFolder(notebook, zipTarget);

    const QString folder = dir.path() + QStringLiteral("/Sauvegardes");
    ULBackup::Outcome outcome;
    ULError error;
    // The backups are dated by this value rather than by the clock, so that each run below can be
    // given its own second.
    QDateTime now = QDateTime::currentDateTime();
    timer.restart();
    if (!ULBackup::backUp(notebook, folder, &outcome, &error, now, true)) {
        std::fprintf(stderr, "backup: %s\n", qPrintable(error.description));
        return 1;
    }
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;
    const qint64 firstSize = outcome.backup.size;

    std::vector<double> backupMs, zipMs;
    qint64 backupSize = 0, zipSize = 0;
    // Both are timed in the same round, on the same packed folder, so that a slow moment of the
    // machine weighs on both. Each backup is dated one second after the last, however fast the
    // runs go.
    for (int run = 0; run < 5; ++run) {
        now = now.addSecs(1);
        timer.restart();
        if (!ULBackup::backUp(notebook, folder, &outcome, &error, now, true))
            return 1;
        backupMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        backupSize = outcome.backup.size;
        const auto [ms, size] = zipFolder(notebook, zipTarget);
        zipMs.push_back(ms);
        zipSize = size;
    }
    // The one call without the final true. Nothing has changed in the notebook since the last run,
    // so this times finding that out rather than writing an archive.
    timer.restart();
    (void)ULBackup::backUp(notebook, folder, &outcome, &error, now.addSecs(1));
    const double unchangedMs = double(timer.nsecsElapsed()) / 1e6;

    // Sizes are in millions of bytes, not in units of 1,048,576.
    std::printf("%-46s %10s %10s\n", "", "time (ms)", "size (MB)");
    std::printf("%-46s %10.0f %10.2f\n", "zip -r, history loose (as left by the snapshots)",
                zipLooseMs, double(zipLooseSize) / 1e6);
    std::printf("%-46s %10.0f %10.2f\n", "backup, first (packs the history)", firstMs,
                double(firstSize) / 1e6);
    std::printf("%-46s %10.0f %10.2f\n", "zip -r, history packed (median of 5)", median(zipMs),
                double(zipSize) / 1e6);
    std::printf("%-46s %10.0f %10.2f\n", "backup, history packed (median of 5)", median(backupMs),
                double(backupSize) / 1e6);
    std::printf("%-46s %10.1f %10s\n", "backup skipped, nothing changed", unchangedMs, "-");
    // Below 1.00 the backup is faster or smaller than zip. The times are medians, while the sizes
    // are those of the last round.
    std::printf("\nbackup / zip -r, packed: %.2f x the time, %.2f x the size\n",
                median(backupMs) / median(zipMs), double(backupSize) / double(zipSize));
    // Compares two single measures, since the history can be found loose only once.
    std::printf("first backup / zip -r of the loose history: %.2f x the time, %.2f x the size\n",
                firstMs / zipLooseMs, double(firstSize) / double(zipLooseSize));
    return 0;
}
