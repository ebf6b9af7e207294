// How long the shelf takes to paint: a full redraw of a 900 x 584 shelf of fifteen notebooks
// (the most the recent list holds) in both modes, and a one-book partial redraw, as the window
// does when the selection moves. Prints milliseconds per frame.
#include "ULShelfView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>

namespace {

QList<ULShelfBook> fifteenBooks()
{
    QList<ULShelfBook> books;
    for (int i = 0; i < 15; ++i) {
        ULShelfBook book;
        book.url = QStringLiteral("/home/writer/Carnets/Roman %1").arg(i);
        book.title = QStringLiteral("Le titre du roman numéro %1").arg(i);
        book.author = QStringLiteral("Anne Ferrand");
        book.available = i != 7;
        if (i % 4 == 0) {
            QImage cover(270, 360, QImage::Format_ARGB32_Premultiplied);
            cover.fill(QColor(40 + i * 10, 90, 160));
            book.cover = cover;
        }
        books.append(book);
    }
    return books;
}

double millisecondsPerFrame(ULShelfView &view, const QRect &area, int frames)
{
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&target, area.topLeft(), QRegion(area)); // first use fills the caches
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        view.render(&target, area.topLeft(), QRegion(area));
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    for (const bool spines : {false, true}) {
        ULShelfView view;
        view.resize(900, 584);
        view.setSpineMode(spines);
        view.setBooks(fifteenBooks());
        view.setSelectedIndex(3);
        const char *mode = spines ? "spines" : "covers";
        std::printf("%s: full redraw %.2f ms\n", mode,
                    millisecondsPerFrame(view, view.rect(), 50));
        const QRect book = view.rectForBookAtIndex(3).adjusted(-12, -48, 12, 48).toAlignedRect();
        std::printf("%s: one book %.2f ms\n", mode, millisecondsPerFrame(view, book, 200));
    }
    return 0;
}
