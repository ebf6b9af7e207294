// What bringing a page back at its place costs: a notebook whose first chapter holds 100,000
// words is opened with no place kept, then at a place in its middle and at its end (the text
// laid out through the place before the window is shown), and the time until the window is up
// is printed for each, with the time a write of the places takes.
//   bench_page_place [PARAGRAPHS]
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULPageEditor.h"
#include "ULPagePlaces.h"
#include "ULPageTextView.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULQuietPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<ULProjectWindowController> openWindow(const QString &folder, double *ms)
{
    QElapsedTimer timer;
    timer.start();
    auto controller = std::make_unique<ULProjectWindowController>(ULProject::openNotebook(folder));
    controller->showWindow();
    (void)QTest::qWaitForWindowExposed(controller->window());
    *ms = double(timer.nsecsElapsed()) / 1e6;
    return controller;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    ULEditorView::setPreviewFactory([](QWidget *parent) { return new ULQuietPreview(parent); });
    const int paragraphs = argc > 1 ? QByteArray(argv[1]).toInt() : 6700;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Carnet");
    if (!ULProject::createNotebook(folder, QStringLiteral("Carnet")))
        return 1;
    QFile page(folder + QStringLiteral("/Livre/01 - Long.md"));
    if (!page.open(QIODevice::WriteOnly))
        return 1;
    page.write(QByteArray("Le vent tournait sur la lande et les barques rentraient une à une "
                          "vers le port, sous un ciel bas.\n\n")
                   .repeated(paragraphs));
    page.close();

    for (const double share : {0.0, 0.5, 1.0}) {
        double ms = 0;
        auto controller = openWindow(folder, &ms);
        if (share == 0.0) {
            std::printf("no place kept:        window up in %7.1f ms\n", ms);
        } else {
            std::printf("place at %3d%% of it:  window up in %7.1f ms\n", int(share * 100), ms);
        }
        // The next run's place.
        ULPageTextView *view = controller->editorView()->textView();
        QTextCursor cursor(view->document());
        cursor.setPosition(int(view->textLength() * (share == 0.0 ? 0.5 : 1.0)));
        view->setTextCursor(cursor);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QElapsedTimer timer;
        timer.start();
        controller.reset();
        std::printf("                      window closed in %5.1f ms (places written)\n",
                    double(timer.nsecsElapsed()) / 1e6);
    }
    ULPagePlaces places(folder);
    places.load();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        places.setPlace(folder + QStringLiteral("/Livre/01 - Long.md"), {i, i, i});
        (void)places.save();
    }
    std::printf("a write of the places: %.2f ms\n", double(timer.nsecsElapsed()) / 1e6 / 20);
    return 0;
}
