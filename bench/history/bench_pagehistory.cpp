// What a long history costs the writer: the Page History window opened on a page of 10,000
// words kept in 2,000 versions (time until its first rows, until every row and the comparison
// are there, the longest the GUI thread stood still, the memory it took), the choice of the
// oldest version (its comparison with the text now), and `umberleaf-cli history NB PAGE` beside
// `git log -- PAGE` on the same repository, and how soon a long comparison gives up once
// cancelled.
// Run it offscreen (QT_QPA_PLATFORM=offscreen):
//   bench_pagehistory [VERSIONS] [WORDS]        (2000 and 10000 unless given)
#include "ULHistory.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULSamplePage.h"
#include "ULWordDiff.h"
#include "history/ULHistoryPresentation.h"
#include "history/ULPageHistoryWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Kilobytes of the process's resident memory, now and at its highest.
qint64 memoryKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Runs the event loop until `done` holds (or `limitMs` passed), timing the longest turn the
// loop did not come back: a 1 ms timer notes each gap between its ticks.
struct Watch
{
    double firstMs = -1; // when `first` first held
    double doneMs = -1;
    double longestStallMs = 0;
    QStringList stalls; // every turn over 8 ms: when it ended, and how long it took
};

Watch watch(const std::function<bool()> &first, const std::function<bool()> &done,
            double alreadyStalledMs, double limitMs = 180000)
{
    Watch result;
    result.longestStallMs = alreadyStalledMs;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double gap = ms(sinceTick);
        result.longestStallMs = std::max(result.longestStallMs, gap);
        sinceTick.restart();
        const double now = ms(clock) + alreadyStalledMs;
        if (gap > 8)
            result.stalls.append(
                QStringLiteral("%1 ms at %2 ms").arg(gap, 0, 'f', 0).arg(now, 0, 'f', 0));
        if (result.firstMs < 0 && first())
            result.firstMs = now;
        if (done() || now > limitMs) {
            result.doneMs = now;
            loop.quit();
        }
    });
    tick.start();
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const int versions = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    const int words = argc > 2 ? std::max(100, atoi(argv[2])) : 10000;

    // The notebook: one chapter saved again and again, each time a sentence longer, a minute
    // apart, packed as the notebook window packs its history.
    QTemporaryDir dir;
    const QString notebook = dir.path();
    write(notebook + QStringLiteral("/projet.md"), "---\ntitre: Banc\n---\n");
    auto project = ULProject::openNotebook(notebook);
    if (!project || !project->ensureFolders())
        return 1;
    const QString page = QStringLiteral("Livre/01 - Le chapitre.md");
    QString text = samplePage(words);
    write(notebook + u'/' + page, text.toUtf8());
    qint64 now = 1'700'000'000'000;
    {
        ULHistory history(notebook, [&now] { return now; });
        QElapsedTimer making;
        making.start();
        for (int i = 0; i < versions; ++i) {
            const qsizetype at = text.indexOf(QStringLiteral("\n\n"), (i * 7919) % text.size());
            text.insert(at < 0 ? 0 : at,
                        QStringLiteral(" Et le vent tourna encore, la %1e fois.").arg(i));
            now += 60'000;
            if (!history.snapshot({ULHistory::Change{page, text.toUtf8(), false}},
                                  QStringLiteral("autosave")))
                return 1;
            if (i % 100 == 99)
                history.pack();
        }
        history.pack();
        std::printf("a %d-word page kept in %d versions (made in %.1f s)\n", words, versions,
                    ms(making) / 1000);
    }
    write(notebook + u'/' + page, text.toUtf8());
    const QString body = ULHistoryPresentation::bodyOfBytes(text.toUtf8());

    // The command line beside git.
    const QString cli = QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("../../cli/umberleaf-cli"));
    const auto run = [](const QString &program, const QStringList &arguments, qsizetype *lines) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        process.waitForFinished(-1);
        const double elapsed = ms(clock);
        if (lines)
            *lines = process.readAllStandardOutput().count('\n');
        return elapsed;
    };
    qsizetype cliLines = 0;
    qsizetype gitLines = 0;
    const QStringList cliArguments{QStringLiteral("history"), notebook, page};
    const QStringList gitArguments{
        QStringLiteral("--git-dir=") + ULHistory::repositoryPathForNotebook(notebook),
        QStringLiteral("log"), QStringLiteral("--format=%h%x09%ad%x09%s"), QStringLiteral("--"),
        page};
    // As the snapshots left it, then as an older history without the words kept (the cache
    // removed), then again.
    const double asMade = run(cli, cliArguments, nullptr);
    QFile::remove(notebook + QStringLiteral("/.umberleaf/history-words"));
    const double withoutCache = run(cli, cliArguments, nullptr);
    std::vector<double> cliTimes;
    std::vector<double> gitTimes;
    for (int i = 0; i < 5; ++i) {
        cliTimes.push_back(run(cli, cliArguments, &cliLines));
        gitTimes.push_back(run(QStringLiteral("git"), gitArguments, &gitLines));
    }
    const double cliTime = median(cliTimes);
    const double gitTime = median(gitTimes);
    std::printf("\numberleaf-cli history NB PAGE: %.0f ms first, %.0f ms without the words kept, "
                "%.0f ms (%lld lines, median of 5)\n",
                asMade, withoutCache, cliTime, qlonglong(cliLines));
    std::printf("git log -- PAGE:               %.0f ms (%lld lines, median of 5)\n", gitTime,
                qlonglong(gitLines));
    std::printf("ratio: %.1f x\n", cliTime / std::max(gitTime, 0.001));

    // The window, as the notebook window opens it.
    const qint64 memoryBefore = memoryKB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    auto *window = new ULPageHistoryWindow(notebook, page, QStringLiteral("Le chapitre"),
                                           [&body] { return body; });
    window->show();
    const double constructing = ms(timer);
    QTreeWidget *list = window->versionList();
    const auto allThere = [list, versions] {
        if (list->topLevelItemCount() < versions + 1)
            return false;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            bool counted = false;
            list->topLevelItem(i)->text(1).toULongLong(&counted);
            if (!counted)
                return false;
        }
        return true;
    };
    const auto compared = [window] {
        return window->comparisonTitle()->text().contains(QStringLiteral("texte actuel"));
    };
    const Watch opening = watch([list] { return list->topLevelItemCount() > 0; },
                                [&] { return allThere() && compared(); }, constructing);
    std::printf("\nPage History on %d versions:\n", versions + 1);
    std::printf("  constructor and show: %.0f ms\n", constructing);
    std::printf("  first rows on screen: %.0f ms\n", opening.firstMs);
    std::printf("  every row with its words, and the comparison: %.0f ms\n", opening.doneMs);
    std::printf("  longest GUI-thread stall while opening: %.0f ms (turns over 8 ms: %s)\n",
                opening.longestStallMs, qPrintable(opening.stalls.join(QStringLiteral(", "))));
    std::printf("  memory: %lld MB before, %lld MB after (peak %lld MB)\n", memoryBefore / 1024,
                memoryKB("VmRSS:") / 1024, memoryKB("VmHWM:") / 1024);

    // The oldest version chosen: its comparison with the text now, thousands of sentences on.
    const QString before = window->comparisonTitle()->text();
    timer.restart();
    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
    const double selecting = ms(timer);
    const Watch choosing = watch(
        [] { return true; },
        [&] { return compared() && window->comparisonTitle()->text() != before; }, selecting);
    std::printf("  choosing the oldest version: comparison after %.0f ms, longest stall %.0f ms\n",
                choosing.doneMs, choosing.longestStallMs);
    timer.restart();
    delete window;
    std::printf("  closing: %.1f ms\n", ms(timer));

    // A long comparison, as that of a 70,000-word page rewritten all along: whole, then cancelled
    // from another thread after 100 ms, as when the writer chooses another version.
    const QString long1 = samplePage(70000);
    QString long2 = long1;
    for (qsizetype at = long2.size() - 1; at > 0; at -= 13) {
        if (long2.at(at).isLetter())
            long2[at] = u'x';
    }
    timer.restart();
    const qsizetype segments = ULWordDiff::compare(long1, long2).size();
    const double whole = ms(timer);
    std::atomic<bool> cancelled{false};
    using Clock = std::chrono::steady_clock;
    Clock::time_point done;
    std::thread comparing([&] {
        ULWordDiff::compare(long1, long2, &cancelled);
        done = Clock::now();
    });
    QThread::msleep(100);
    const Clock::time_point cancelledAt = Clock::now();
    cancelled = true;
    comparing.join();
    const double givenUp = std::chrono::duration<double, std::milli>(done - cancelledAt).count();
    std::printf("\ncomparison of two texts of %lld tokens (%lld segments): %.0f ms whole, "
                "%.1f ms to give up once cancelled\n",
                qlonglong(ULWordDiff::tokens(long1).size()), qlonglong(segments), whole, givenUp);

    return 0;
}
