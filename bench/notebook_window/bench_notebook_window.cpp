// Times a notebook window over a generated notebook of 2,000 pages: building the window (the
// sidebar reads every page for its tags and the first chapter is opened), then one refresh, as
// when the window comes back to the front.
//   bench_notebook_window [PAGES] [REFRESHES]
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULQuietPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    // The window's cost without the browser engine, which starts on its own schedule.
    ULEditorView::setPreviewFactory([](QWidget *parent) { return new ULQuietPreview(parent); });
    const int pages = argc > 1 ? std::max(5, std::atoi(argv[1])) : 2000;
    const int refreshes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Grand carnet");
    if (!ULProject::createNotebook(folder, QStringLiteral("Grand carnet"))) {
        std::fprintf(stderr, "cannot create the notebook\n");
        return 1;
    }
    // A fifth of the pages in each section, each with a page of text and a few of 60 tags.
    const QByteArray body = QByteArray("Le vent tournait sur la lande. ").repeated(100) + '\n';
    for (int i = 0; i < pages; ++i) {
        const ULSection section = ULAllSections[i % ULSectionCount];
        const QString name =
            section == ULSection::Book
                ? QStringLiteral("%1 - Chapitre %1.md").arg(i / 5 + 1, 2, 10, QLatin1Char('0'))
                : QStringLiteral("Page %1.md").arg(i);
        const QByteArray tags =
            "tag" + QByteArray::number(i % 60) + ", Thème " + QByteArray::number(i % 7);
        const QString path = ULProject(folder).pathForSection(section) + u'/' + name;
        if (!writeFile(path, "---\ntype: note\ntags: " + tags + "\n---\n\n" + body)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    QElapsedTimer timer;
    timer.start();
    auto controller = std::make_unique<ULProjectWindowController>(ULProject::openNotebook(folder));
    const double build = timer.nsecsElapsed() / 1e6;
    controller->showWindow();
    app.processEvents();

    QList<double> times;
    for (int i = 0; i < refreshes; ++i) {
        timer.restart();
        controller->sidebar()->refreshSidebar();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("pages: %d, tags: %lld\n", pages,
                qlonglong(controller->sidebar()->allTags().size()));
    std::printf("window built (sidebar and first chapter): %.1f ms\n", build);
    std::printf("refresh (window back in front): median %.1f ms, best %.1f ms, worst %.1f ms "
                "over %d\n",
                times.at(times.size() / 2), times.first(), times.last(), refreshes);
    return 0;
}
