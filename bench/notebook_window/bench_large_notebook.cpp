// A notebook window over a notebook of many pages (100,000 by default): how long until the
// window is up, how much CPU the program takes in the seconds after, with nothing typed, a
// rebuild of the sidebar, and how long closing it takes (the window's controller destroyed, as
// at Quit).
//   bench_large_notebook [PAGES] [FOLDER]
// The notebook is generated in FOLDER when FOLDER has no projet.md yet, and kept there, so that
// the same one serves several runs (and builds).
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULQuietPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double cpuMs()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

bool generate(const QString &folder, int pages)
{
    if (!ULProject::createNotebook(folder, QStringLiteral("Grand carnet")))
        return false;
    // A fifth of the pages in each section, each with a short text and a few of 60 tags.
    const QByteArray body = QByteArray("Le vent tournait sur la lande. ").repeated(10) + '\n';
    for (int i = 0; i < pages; ++i) {
        const ULSection section = ULAllSections[i % ULSectionCount];
        const QString name =
            section == ULSection::Book
                ? QStringLiteral("%1 - Chapitre %1.md").arg(i / 5 + 1, 2, 10, QLatin1Char('0'))
                : QStringLiteral("Page %1.md").arg(i);
        const QByteArray tags =
            "tag" + QByteArray::number(i % 60) + ", Thème " + QByteArray::number(i % 7);
        const QString path = ULProject(folder).pathForSection(section) + u'/' + name;
        if (!writeFile(path, "---\ntype: note\ntags: " + tags + "\n---\n\n" + body))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULEditorView::setPreviewFactory([](QWidget *parent) { return new ULQuietPreview(parent); });
    const int pages = argc > 1 ? std::max(5, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const QString folder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path() + QStringLiteral("/Grand carnet");
    if (!ULFileSystem::exists(folder + QStringLiteral("/projet.md"))) {
        std::printf("generating %d pages in %s\n", pages, qPrintable(folder));
        if (!generate(folder, pages)) {
            std::fprintf(stderr, "cannot generate the notebook\n");
            return 1;
        }
    }

    QElapsedTimer timer;
    timer.start();
    double cpu = cpuMs();
    auto controller = std::make_unique<ULProjectWindowController>(ULProject::openNotebook(folder));
    controller->showWindow();
    (void)QTest::qWaitForWindowExposed(controller->window());
    app.processEvents();
    const double shown = timer.nsecsElapsed() / 1e6;
    const double shownCpu = cpuMs() - cpu;

    // Five seconds with nothing typed.
    cpu = cpuMs();
    QTest::qWait(5000);
    const double idleCpu = cpuMs() - cpu;

    // The sidebar rebuilt from the folders, as when the window comes back to the front.
    QList<double> refreshes;
    for (int i = 0; i < 3; ++i) {
        timer.restart();
        controller->sidebar()->refreshSidebar();
        refreshes.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(refreshes.begin(), refreshes.end());

    // The window left for another program and back, nothing changed meanwhile.
    QList<double> returns;
    for (int i = 0; i < 3; ++i) {
        QEvent away(QEvent::WindowDeactivate);
        QApplication::sendEvent(controller->window(), &away);
        app.processEvents();
        timer.restart();
        QEvent back(QEvent::WindowActivate);
        QApplication::sendEvent(controller->window(), &back);
        app.processEvents();
        app.processEvents();
        returns.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(returns.begin(), returns.end());

    timer.restart();
    controller.reset();
    const double closing = timer.nsecsElapsed() / 1e6;

    std::printf("pages: %d\n", pages);
    std::printf("window up: %.0f ms (%.0f ms of CPU)\n", shown, shownCpu);
    std::printf("CPU in the 5 s after, nothing typed: %.0f ms\n", idleCpu);
    std::printf("refresh of the sidebar: median %.0f ms over 3\n", refreshes.at(1));
    std::printf("back to the front, nothing changed: median %.0f ms over 3\n", returns.at(1));
    std::printf("closing: %.0f ms\n", closing);
    return 0;
}
