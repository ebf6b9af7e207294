#pragma once

#include "ULShelfBook.h"

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;

class QMimeData;
class QPainter;
class ULShelfViewDelegate;

// The bookshelf: the notebooks standing on wooden shelves, as front covers in a grid or as spines
// side by side. It lays the books out, keeps the selection and turns clicks, keys and dropped
// pictures into requests for its delegate. Coordinates grow downwards from the top left; the
// view is meant to be the widget of a vertical scroll area, whose width it always takes.
class ULShelfView : public QWidget
{
    Q_OBJECT

public:
    explicit ULShelfView(QWidget *parent = nullptr);
    ~ULShelfView() override;

    const QList<ULShelfBook> &books() const { return m_books; }
    // Clamps the selection into the new list without telling the delegate, then lays out.
    void setBooks(const QList<ULShelfBook> &books);
    // The cover picture of the books of that notebook, once it is ready.
    void setCoverOfBook(const QString &url, const QImage &cover);
    bool spineMode() const { return m_spineMode; }
    void setSpineMode(bool spineMode);
    qint64 selectedIndex() const { return m_selectedIndex; }
    // Anything that is not an index of a book clears the selection; the delegate hears only of
    // real changes.
    void setSelectedIndex(qint64 index);
    // Null when nothing is selected. Valid until the books change.
    const ULShelfBook *selectedBook() const;
    ULShelfViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ULShelfViewDelegate *delegate) { m_delegate = delegate; }
    double rowHeight() const { return m_rowHeight; }
    const QList<QRectF> &bookRects() const { return m_bookRects; }
    double bookAreaHeight() const { return m_bookAreaHeight; }
    qint64 dropIndex() const { return m_dropIndex; }
    void setDropIndex(qint64 index) { m_dropIndex = index; }
    QString emptyMessage() const { return m_emptyMessage; }
    void setEmptyMessage(const QString &message) { m_emptyMessage = message; }
    // The context menu shown over a book; owned by whoever installs it.
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }

    QRectF rectForBookAtIndex(qint64 index) const;
    // Recomputes the book frames and the view's size from the visible area, then redraws.
    void layoutBooks();
    qint64 indexOfBookAtPoint(const QPointF &point) const;
    // The context menu for a click at the point: over a book it selects the book and gives the
    // installed menu; elsewhere null, and the selection stays as it was.
    QMenu *menuForPoint(const QPointF &point);

    // The first dragged file whose extension, lower-cased, is a cover image extension.
    std::optional<QString> imagePathFromDrag(const QMimeData *mimeData) const;
    // A drag over the point: lights up the available book under it, if the drag holds a picture.
    Qt::DropAction updateDrag(const QMimeData *mimeData, const QPointF &point);
    void draggingExited();
    bool performDragOperation(const QMimeData *mimeData);

    // The painting, public so that a test can render any part of the shelf.
    void drawRect(QPainter &painter, const QRectF &dirty);
    void drawWoodInRect(QPainter &painter, const QRectF &dirty);
    void drawPlankInRect(QPainter &painter, const QRectF &plank);
    void drawCoverOfBook(QPainter &painter, const ULShelfBook &book, const QRectF &rect);
    void drawSpineOfBook(QPainter &painter, const ULShelfBook &book, const QRectF &rect);
    void drawLabelOfBook(QPainter &painter, const ULShelfBook &book, const QRectF &bookRect);
    void drawRing(QPainter &painter, const QColor &color, const QRectF &rect);
    // The ring that shows where the keyboard is, 9 points out from the book.
    static constexpr double FocusRingWidth = 2;
    static QColor focusRingColor();
    void drawFocusRing(QPainter &painter, const QRectF &rect);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Books stand this far below the top of their row; the plank under them is this thick.
    static constexpr double TopMargin = 30;
    static constexpr double PlankThickness = 18;
    // The plank of row `row`, across the whole width.
    QRectF plankRectForRow(int row) const;
    // Where a cover's label is written, under the plank.
    static QRectF labelRectForBook(const QRectF &bookRect);

    QAbstractScrollArea *enclosingScrollArea() const;
    // The book `rows` rows above (negative) or below the book at `index` that stands nearest to
    // it, the row clamped to the shelf's; the first book when nothing is selected.
    qint64 indexInRowFrom(qint64 index, int rows) const;
    // How many rows of books the visible part of the shelf shows, at least one.
    int rowsPerPage() const;
    void scrollBookIntoView(qint64 index);
    void selectAtPoint(const QPointF &point);
    // Where the book area may need painting: the book itself, its shadow, ring and label.
    QRectF paintedAreaOfBook(qint64 index) const;
    // The cover picture scaled once to the cover's size, kept while the book keeps its picture.
    QImage scaledCover(const QImage &cover, const QSizeF &size, qreal pixelRatio);

    QList<ULShelfBook> m_books;
    bool m_spineMode = false;
    qint64 m_selectedIndex = -1;
    ULShelfViewDelegate *m_delegate = nullptr;
    double m_rowHeight = 250;
    QList<QRectF> m_bookRects;
    double m_bookAreaHeight = 166;
    qint64 m_dropIndex = -1;
    QString m_emptyMessage;
    QPointer<QMenu> m_menu;
    QImage m_grain;                       // one row of the wall, stripes included, from x = 0
    QHash<qint64, QImage> m_scaledCovers; // by the picture's cache key
    bool m_layingOut = false;
    bool m_layoutAgain = false;
};
