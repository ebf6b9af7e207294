// The outline over a long book (60 chapters of 2,000 words by default): how long showing it
// keeps the GUI thread, how long until every row has its words, the longest the event loop
// waited meanwhile, a field written, and a sort by words.
//   bench_outline [CHAPTERS] [WORDS_PER_CHAPTER]
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULQuietPreview.h"
#include "outline/ULBookOutline.h"
#include "outline/ULOutlineModel.h"
#include "outline/ULOutlineView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULEditorView::setPreviewFactory([](QWidget *parent) { return new ULQuietPreview(parent); });
    const int chapters = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int words = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Long roman");
    if (!ULProject::createNotebook(folder, QStringLiteral("Long roman")))
        return 1;
    const QByteArray sentence("Le vent tournait sur la lande et la mer montait. "); // 10 words
    const QByteArray body = sentence.repeated(words / 10) + '\n';
    for (int i = 1; i <= chapters; ++i) {
        QFile file(folder +
                   QStringLiteral("/Livre/%1 - Chapitre %1.md").arg(i, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("---\ntags: Anne, Yann\nstatut: premier jet\nresume: Une nuit de tempete.\n"
                   "objectif: 2500\n---\n\n" +
                   body);
    }

    // The first chapter that a new notebook is given stays: a few words more.
    std::unique_ptr<ULProject> project = ULProject::openNotebook(folder);
    ULProjectWindowController controller(std::move(project));
    controller.showWindow();
    if (!QTest::qWaitForWindowExposed(controller.window()))
        return 1;
    auto *outline = controller.findChild<ULBookOutline *>();

    // The longest wait of the event loop, from a timer that asks every millisecond.
    QElapsedTimer beat;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, beat.restart()); });

    QElapsedTimer clock;
    clock.start();
    outline->setShown(true);
    const qint64 shown = clock.elapsed();
    beat.start();
    ticker.start();
    if (!QTest::qWaitFor([&] { return outline->model()->isLoaded(); }, 60000))
        return 1;
    const qint64 loaded = clock.elapsed();
    ticker.stop();
    qint64 total = 0;
    for (const ULOutlineModel::Row &row : outline->model()->rows())
        total += row.words;

    clock.restart();
    const bool written = outline->writeField(outline->model()->itemAt(chapters / 2),
                                             QStringLiteral("statut"), QStringLiteral("fini"));
    const qint64 field = clock.elapsed();

    clock.restart();
    outline->view()->sortedModel()->sort(ULOutlineModel::Words, Qt::DescendingOrder);
    const qint64 sorted = clock.elapsed();

    std::printf("outline of %d chapters, %lld words\n", chapters, qlonglong(total));
    std::printf("  shown (GUI thread)          %6lld ms\n", qlonglong(shown));
    std::printf("  every row read and counted  %6lld ms\n", qlonglong(loaded));
    std::printf("  longest event-loop wait     %6lld ms\n", qlonglong(longest));
    std::printf("  one field written           %6lld ms%s\n", qlonglong(field),
                written ? "" : " (failed)");
    std::printf("  sorted by words             %6lld ms\n", qlonglong(sorted));
    return 0;
}
