// The library window with 50 notebooks whose covers are 4000x3000 photographs, against the same
// window without covers: how long until the window is up, and until every cover is drawn, with
// the cover cache empty (first launch) and filled (every launch after).
//   cover_bench [NOTEBOOKS]
#include "ULCoverCache.h"
#include "ULLibraryWindowController.h"
#include "ULProject.h"
#include "ULRecentProjects.h"
#include "ULShelfView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

#include <cstdio>

namespace {

// A photograph-like picture: gradients and noise that JPEG cannot squeeze to nothing.
QImage photograph()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(220, 200, 160));
    painter.fillRect(image.rect(), sky);
    // The multipliers scatter the line ends over the picture: i = 1 draws from (3919, 2729) to
    // (13, 17). The largest product, 3999 * 104729, is about 419 million and still fits an int.
    for (int i = 0; i < 4000; ++i) {
        painter.setPen(QColor::fromHsv((i * 37) % 360, 120, 200));
        painter.drawLine((i * 7919) % 4000, (i * 104729) % 3000, (i * 13) % 4000, (i * 17) % 3000);
    }
    return image;
}

struct Timing
{
    // Both are seconds from the same start, so covers includes window.
    double window = 0;
    double covers = 0;
};

// The clock starts before the controller is built, so its construction counts. The controller is
// destroyed on return, so each call times a new window rather than one already filled.
Timing openLibrary()
{
    QElapsedTimer clock;
    clock.start();
    ULLibraryWindowController library;
    library.showWindow();
    // Lets the events queued by showing the window run before the first time is taken.
    QCoreApplication::processEvents();
    Timing timing;
    timing.window = clock.nsecsElapsed() / 1e9;
    (void)QTest::qWaitFor([&library] { return !library.coversPending(); }, 60000);
    // repaint() draws at once instead of queueing an update, so the time read next includes
    // painting the covers that have just arrived.
    library.shelfView()->repaint();
    timing.covers = clock.nsecsElapsed() / 1e9;
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Both variables are set before QApplication and before any library call, so settings and
    // cached files that follow them land in the temporary directory, which starts empty and is
    // removed at the end.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    QApplication app(argc, argv);
    // Text that is not a number converts to 0, which gives a run without notebooks.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;

    QStringList folders;
    for (int i = 0; i < count; ++i) {
        const QString folder = home.filePath(QStringLiteral("carnet %1").arg(i));
        if (!ULProject::createNotebook(folder, QStringLiteral("Carnet %1").arg(i)))
            qFatal("cover_bench: cannot make %s", qPrintable(folder));
        folders.append(folder);
    }
    for (const QString &folder : folders)
        ULRecentProjects::addFolder(folder);
    // Has to be timed before the pictures are copied in: this is the same shelf without covers,
    // the baseline for the other two rows.
    const Timing bare = openLibrary();

    const QString picture = home.filePath(QStringLiteral("photo.jpg"));
    photograph().save(picture, "JPEG", 90);
    for (const QString &folder : folders)
        QFile::copy(picture, folder + QStringLiteral("/couverture.jpg"));
    // The order of these two calls makes the difference between the rows: the first meets the
    // covers with nothing cached for them, the second finds what the first left behind.
    const Timing first = openLibrary();
    const Timing again = openLibrary();

    // The shelf size is read back from the recent list because it can be smaller than count. The
    // thread count is worked out here, not asked of the cover cache, so it must be kept in step by
    // hand.
    std::printf("%d notebooks made, %lld on the shelf (the recent list's limit), covers "
                "4000x3000 JPEG (%lld KB each), %d cover threads\n",
                count, qlonglong(ULRecentProjects::folderPaths().size()),
                QFile(picture).size() / 1024, std::min(QThread::idealThreadCount(), 2));
    std::printf("%-34s %10s %14s\n", "", "window up", "covers drawn");
    std::printf("%-34s %9.3fs %13s\n", "no covers", bare.window, "-");
    std::printf("%-34s %9.3fs %13.3fs\n", "covers, empty cache (first launch)", first.window,
                first.covers);
    std::printf("%-34s %9.3fs %13.3fs\n", "covers, cache filled", again.window, again.covers);
    return 0;
}
