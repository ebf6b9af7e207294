// The notebook search on a large notebook: 2,000 pages of about 9 KB (18 MB), searched for a
// rare word, a common word and a regular expression; the time to every result and to the first,
// through the worker as the window uses it, and beside grep -ri and rg on the same files when
// they are installed (neither ignores accents: the ratio is the price of that).
//
//   build/bench/search/bench_search [PAGES]
//   build/bench/search/bench_search --make FOLDER [PAGES]   (only writes the notebook, for
//                                                            bench/search/cli_search.sh)

#include "ULNotebookSearch.h"
#include "ULSearchWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// A page of French prose with accents, ligatures and apostrophes, different for each page.
QString page(int number, int bytes)
{
    static const QStringList words =
        QStringLiteral(
            "le vent tournait sur la lande et l’élève regardait la mer sans rien dire pendant "
            "que les mouettes criaient au-dessus du port où les bateaux dormaient encore ; son "
            "cœur battait, la tempête approchait du phare, Anne écoutait l’écho des vagues "
            "contre les rochers noirs de Lampaul, été comme hiver, à l’heure où tout s’éteint")
            .split(u' ');
    QString text =
        QStringLiteral("---\ntype: chapitre\ntags: Ouessant\n---\n\n# Page %1\n\n").arg(number);
    QTextStream out(&text);
    int i = number * 31;
    while (text.size() < bytes) {
        for (int w = 0; w < 90; ++w, ++i)
            out << words.at((i * 7 + w) % words.size()) << ' ';
        // The rare word, in one page out of a hundred.
        if (number % 100 == 7 && i % 3 == 0)
            out << "Kerhervé ";
        out << "\n\n";
        out.flush();
    }
    return text;
}

struct Timing
{
    double first = -1;
    double all = 0;
    int pages = 0;
    int matches = 0;
};

Timing searchWithWorker(const QList<ULSearchPage> &pages, const QString &query,
                        const ULSearchOptions &options)
{
    ULSearchWorker worker;
    // As the window keeps them.
    worker.setKeptMatchesPerPage(200);
    Timing timing;
    QElapsedTimer clock;
    bool done = false;
    QObject::connect(&worker, &ULSearchWorker::resultsFound, &worker,
                     [&](quint64, const QList<ULPageResult> &results) {
                         if (timing.first < 0)
                             timing.first = clock.nsecsElapsed() / 1e6;
                         timing.pages += int(results.size());
                         for (const ULPageResult &result : results)
                             timing.matches += result.matchCount;
                     });
    QObject::connect(&worker, &ULSearchWorker::finished, &worker, [&] {
        timing.all = clock.nsecsElapsed() / 1e6;
        done = true;
    });
    clock.start();
    worker.start(pages, query, options, QStringLiteral("fr"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return timing;
}

double runTool(const QString &program, const QStringList &arguments, int *lines)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return -1;
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(path, arguments);
    process.waitForFinished(-1);
    const double elapsed = clock.nsecsElapsed() / 1e6;
    *lines = int(process.readAllStandardOutput().count('\n'));
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool makeOnly = argc > 2 && qstrcmp(argv[1], "--make") == 0;
    const int count =
        makeOnly ? (argc > 3 ? std::atoi(argv[3]) : 2000) : (argc > 1 ? std::atoi(argv[1]) : 2000);
    QTemporaryDir dir;
    const QString folder =
        makeOnly ? QString::fromLocal8Bit(argv[2]) : dir.path() + QStringLiteral("/Carnet");
    std::unique_ptr<ULProject> project = ULProject::createNotebook(folder, QStringLiteral("Banc"));
    if (!project)
        return 1;
    qint64 total = 0;
    for (int i = 1; i <= count; ++i) {
        const QByteArray bytes = page(i, 9000).toUtf8();
        total += bytes.size();
        QFile file(folder + QStringLiteral("/Livre/%1 - Page.md").arg(i, 4, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    if (makeOnly) {
        std::printf("%s: %d pages, %.1f MB\n", argv[2], count, total / 1e6);
        return 0;
    }
    const QList<ULSearchPage> pages = ULNotebookSearch::pagesOfProject(*project);
    std::printf("%d pages, %.1f MB, %d search threads\n\n", int(pages.size()), total / 1e6,
                ULSearchWorker::threadCount());

    struct Case
    {
        const char *name;
        QString query;
        bool regex;
        QString grepPattern;
    };
    const QList<Case> cases{
        {"rare word", QStringLiteral("kerherve"), false, QStringLiteral("kerhervé")},
        {"common word", QStringLiteral("tempete"), false, QStringLiteral("tempête")},
        {"regular expression", QStringLiteral("\\bl[’']\\w+e\\b"), true,
         QStringLiteral("\\bl[’']\\w+e\\b")},
    };
    // Once before measuring, so that every file is in the page cache for every contender.
    searchWithWorker(pages, QStringLiteral("zzz"), {});

    std::printf("%-20s %10s %10s %8s %9s %10s %10s\n", "query", "first ms", "all ms", "pages",
                "matches", "grep -ri", "rg -i");
    for (const Case &c : cases) {
        ULSearchOptions options;
        options.regularExpression = c.regex;
        Timing best;
        for (int run = 0; run < 3; ++run) {
            const Timing timing = searchWithWorker(pages, c.query, options);
            if (run == 0 || timing.all < best.all)
                best = timing;
        }
        int lines = 0;
        const QStringList grepArguments =
            c.regex ? QStringList{QStringLiteral("-riP"), c.grepPattern, folder}
                    : QStringList{QStringLiteral("-ri"), c.grepPattern, folder};
        const double grep = runTool(QStringLiteral("grep"), grepArguments, &lines);
        const double rg =
            runTool(QStringLiteral("rg"), {QStringLiteral("-i"), c.grepPattern, folder}, &lines);
        const auto shown = [](double ms) {
            return ms < 0 ? QStringLiteral("-") : QString::number(ms, 'f', 1);
        };
        std::printf("%-20s %10.1f %10.1f %8d %9d %10s %10s\n", c.name, best.first, best.all,
                    best.pages, best.matches, qPrintable(shown(grep)), qPrintable(shown(rg)));
    }
    return 0;
}
