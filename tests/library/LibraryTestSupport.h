/*
 * Gives the library's tests their shared tools: a main function, a delegate that keeps what the
 * shelf asked, makers of books and plain pictures, and helpers to read rendered pixels. A test
 * builds its books, gives them to a shelf view, then looks at the delegate's lists or at the
 * picture drawn by render. The functions are inline, so several sources of one program can include
 * them, but the main macro belongs in just one of them.
 */
#pragma once

#include "ULBookFace.h"
#include "ULShelfBook.h"
#include "ULShelfView.h"
#include "ULShelfViewDelegate.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QString>
#include <QtTest>

// The library links the editor and with it the web engine, which wants its shared contexts set
// before the application object exists.
#define UL_LIBRARY_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                               \
        QApplication app(argc, argv);                                                             \
        TestClass test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                   \
    }

namespace LibraryTest {

// Remembers what the shelf asked of its delegate.
class RecordingShelfDelegate : public ULShelfViewDelegate
{
public:
    QStringList opened;
    QList<QPair<QString, QString>> drops; // image, book folder
    int selectionChanges = 0;

    void shelfViewOpenBook(ULShelfView *, const ULShelfBook &book) override
    {
        // A book without a folder, such as one from bookWithSpine, is recorded by its title.
        opened.append(book.url.isEmpty() ? book.title : book.url);
    }
    void shelfViewDidDropImageAtPath(ULShelfView *, const QString &image,
                                     const ULShelfBook &book) override
    {
        drops.append({image, book.url});
    }
    void shelfViewSelectionDidChange(ULShelfView *) override { ++selectionChanges; }
};

// Without a title the url serves as one, so the title is empty only when both are.
inline ULShelfBook book(const QString &url, const QString &title = QString(),
                        bool available = true)
{
    ULShelfBook b;
    b.url = url;
    b.title = title.isEmpty() ? url : title;
    b.available = available;
    return b;
}

// books(2) gives "/shelf/book 0" and "/shelf/book 1"; a count of zero gives an empty list.
inline QList<ULShelfBook> books(int count, const QString &prefix = QStringLiteral("/shelf/book "))
{
    QList<ULShelfBook> list;
    for (int i = 0; i < count; ++i)
        list.append(book(prefix + QString::number(i)));
    return list;
}

// A book whose hash gives the wanted spine size; the title alone decides it.
inline ULShelfBook bookWithSpine(int width, int height)
{
    // Tries "spine 0", "spine 1" and so on until a size fits. A negative width or height accepts
    // any value, and fractions are cut off: 31.8 matches 31. When nothing fits, the book returned
    // has no title.
    for (int n = 0; n < 2000000; ++n) {
        ULShelfBook b;
        b.title = QStringLiteral("spine %1").arg(n);
        b.available = true;
        const QSizeF size = ULBookFace::spineSizeForBook(b);
        if ((width < 0 || int(size.width()) == width) &&
            (height < 0 || int(size.height()) == height))
            return b;
    }
    return ULShelfBook();
}

inline QImage solidImage(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

inline QImage render(ULShelfView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // Whatever the view leaves unpainted stays magenta and can be told from drawn pixels.
    image.fill(Qt::magenta);
    view.render(&image);
    return image;
}

// Whether two colours agree within `tolerance` on every channel.
inline bool near(QRgb actual, const QColor &expected, int tolerance)
{
    // The bound is inclusive and alpha is ignored: with a tolerance of 2, 100 agrees with 102 but
    // not with 103.
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

inline QString describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

} // namespace LibraryTest
