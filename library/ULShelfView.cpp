// The shelf's model side: layout, hit testing, selection, mouse, keyboard and file drops. The
// painting is in ULShelfViewDrawing.cpp.
#include "ULShelfView.h"

#include "ULBookFace.h"
#include "ULProject.h"
#include "ULShelfAccessible.h"
#include "ULShelfViewDelegate.h"
#include "ULTheme.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double CoverWidth = 116;
constexpr double CoverHeight = 166;
constexpr double CoverGap = 34;
// From the left edge of one cover to that of the next: 116 + 34 = 150.
constexpr double CoverPitch = CoverWidth + CoverGap;
constexpr double SideMargin = 40;
// Of these 250, the top margin takes 30 and the book area 166, which leaves 54 for the plank and
// the label.
constexpr double CoverRowHeight = 250;
constexpr double CoverAreaHeight = 166;
constexpr double SpineRowHeight = 256;
constexpr double SpineAreaHeight = 190;
constexpr double SpineGap = 2;

} // namespace

ULShelfView::ULShelfView(QWidget *parent) : QWidget(parent)
{
    // The factory has to be in place before anything asks for this view's accessible interface.
    ULShelfAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Every pixel is painted by the shelf itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ULTheme::whenChanged(this, [this] {
        // The wall's row is painted in the wood of its time of day.
        m_grain = QImage();
        update();
    });
}

ULShelfView::~ULShelfView() = default;

void ULShelfView::setCoverOfBook(const QString &url, const QImage &cover)
{
    // The loop goes on after a match, so several entries with the same url all take the picture.
    // The frames are left alone and only a repaint follows.
    for (ULShelfBook &book : m_books) {
        if (book.url == url)
            book.cover = cover;
    }
    update();
}

void ULShelfView::setBooks(const QList<ULShelfBook> &books)
{
    // The items a screen reader holds name books by their place: they go with the old list.
    if (QAccessible::isActive()) {
        if (auto *accessible =
                dynamic_cast<ULShelfAccessible *>(QAccessible::queryAccessibleInterface(this)))
            accessible->forgetBooks();
    }
    m_books = books;
    // The selection is kept by place, not by book. With index 4 and three new books it becomes 2;
    // with an empty list it becomes -1, which means no selection.
    if (m_selectedIndex >= m_books.size())
        m_selectedIndex = m_books.size() - 1;
    if (m_dropIndex >= m_books.size())
        m_dropIndex = -1;
    // Keep the scaled pictures that the new books still show.
    QHash<qint64, QImage> kept;
    // The cache key stands for the picture's pixel data, so a reloaded book that still shares its
    // picture finds the scaled copy again. Entries no book uses are left behind, which keeps the
    // cache from growing with each reload.
    for (const ULShelfBook &book : std::as_const(m_books)) {
        const auto found = m_scaledCovers.constFind(book.cover.cacheKey());
        if (!book.cover.isNull() && found != m_scaledCovers.cend())
            kept.insert(found.key(), found.value());
    }
    m_scaledCovers = kept;
    layoutBooks();
}

void ULShelfView::setSpineMode(bool spineMode)
{
    m_spineMode = spineMode;
    // The frames must be recomputed first, because scrolling uses the selected book's frame in the
    // new mode.
    layoutBooks();
    if (m_selectedIndex >= 0)
        scrollBookIntoView(m_selectedIndex);
}

void ULShelfView::setSelectedIndex(qint64 index)
{
    if (index < 0 || index >= m_books.size())
        index = -1;
    // Besides saving work, this ends the recursion when the delegate answers a change by setting
    // the same index again.
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    if (index >= 0)
        scrollBookIntoView(index);
    update();
    if (index >= 0 && QAccessible::isActive()) {
        if (QAccessibleInterface *book =
                QAccessible::queryAccessibleInterface(this)->child(int(index))) {
            // The view keeps the keyboard focus while the selection moves, so Qt reports no focus
            // change of its own; the focus event below tells a screen reader which book the keys
            // now act on.
            QAccessibleEvent selection(book, QAccessible::Selection);
            QAccessible::updateAccessibility(&selection);
            if (hasFocus()) {
                QAccessibleEvent focus(book, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
    // Told last, when the new index is stored and announced, so the delegate reads the finished
    // state and may change the selection again from here.
    if (m_delegate)
        m_delegate->shelfViewSelectionDidChange(this);
}

const ULShelfBook *ULShelfView::selectedBook() const
{
    return m_selectedIndex >= 0 && m_selectedIndex < m_books.size() ? &m_books.at(m_selectedIndex)
                                                                    : nullptr;
}

QRectF ULShelfView::rectForBookAtIndex(qint64 index) const
{
    // Checked against the frames rather than the books, so an index without a frame yet gives an
    // empty rectangle.
    return index >= 0 && index < m_bookRects.size() ? m_bookRects.at(index) : QRectF();
}

QAbstractScrollArea *ULShelfView::enclosingScrollArea() const
{
    QWidget *viewport = parentWidget();
    if (!viewport)
        return nullptr;
    // A scrolled widget has the viewport as its parent and the scroll area as its grandparent. The
    // comparison below rules out a view that merely sits in some other child of a scroll area.
    auto *area = qobject_cast<QAbstractScrollArea *>(viewport->parentWidget());
    return area && area->viewport() == viewport ? area : nullptr;
}

void ULShelfView::layoutBooks()
{
    // Resizing the view can show or hide the scroller, which changes the visible width and
    // brings us back here; finish this pass first, then lay out once more for the new width.
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    m_layingOut = true;
    // A scroll bar that appears in one pass and vanishes in the next could ask for another pass
    // without end, so three is the limit.
    for (int pass = 0; pass < 3; ++pass) {
        m_layoutAgain = false;
        double width = this->width();
        double height = this->height();
        if (QAbstractScrollArea *area = enclosingScrollArea()) {
            width = area->viewport()->width();
            height = area->viewport()->height();
        }

        QList<QRectF> rects;
        rects.reserve(m_books.size());
        qint64 rows = 0;
        if (!m_spineMode) {
            m_bookAreaHeight = CoverAreaHeight;
            m_rowHeight = CoverRowHeight;
            // n covers take n * 150 - 34, as the last has no gap after it; adding one gap to the
            // usable width makes the division come out right. At width 800 that is (800 - 80 + 34)
            // / 150 = 5.03, so 5 columns.
            qint64 columns = qint64(std::floor((width - 2 * SideMargin + CoverGap) / CoverPitch));
            // A view too narrow for one cover still gets a column, which also keeps the modulo and
            // division below from a zero divisor.
            columns = std::max<qint64>(columns, 1);
            // Centres the whole grid. For 5 columns in 800 the covers and gaps take 716, so the
            // first starts at 42.
            const double left = std::floor(
                (width - (double(columns) * CoverWidth + double(columns - 1) * CoverGap)) * 0.5);
            for (qint64 i = 0; i < m_books.size(); ++i) {
                const qint64 column = i % columns;
                const qint64 row = i / columns;
                rects.append(QRectF(left + double(column) * CoverPitch,
                                    TopMargin + double(row) * m_rowHeight, CoverWidth,
                                    CoverHeight));
            }
            // Rounds up in whole numbers: 11 books in 5 columns give 10 / 5 + 1 = 3 rows.
            rows = m_books.isEmpty() ? 0 : (m_books.size() - 1) / columns + 1;
        } else {
            m_bookAreaHeight = SpineAreaHeight;
            m_rowHeight = SpineRowHeight;
            double x = SideMargin;
            qint64 row = 0;
            for (const ULShelfBook &book : std::as_const(m_books)) {
                const QSizeF size = ULBookFace::spineSizeForBook(book);
                // A spine wraps only if something already stands in its row. One wider than the
                // row therefore stays at the margin instead of leaving an empty row above it.
                if (x > SideMargin && x + size.width() > width - SideMargin) {
                    x = SideMargin;
                    ++row;
                }
                // The height difference pushes shorter spines down so that all stand on the same
                // line: one 170 high starts 20 below the top of the 190 area.
                rects.append(QRectF(
                    x, TopMargin + double(row) * m_rowHeight + (SpineAreaHeight - size.height()),
                    size.width(), size.height()));
                x += size.width() + SpineGap;
            }
            rows = m_books.isEmpty() ? 0 : row + 1;
        }
        // Stored before the resize below, so that code run by it finds frames that match the
        // books.
        m_bookRects = rects;

        // An empty shelf keeps the height of one row, and the view is never made shorter than the
        // visible area. Three rows of covers need 3 * 250 + 10 = 760.
        const double contentHeight = double(std::max<qint64>(rows, 1)) * m_rowHeight + 10;
        const double newHeight = std::max(contentHeight, height);
        // This resize is what can call back into layoutBooks; the nested call only sets
        // m_layoutAgain, which is read right after.
        if (std::abs(this->width() - width) > 0.5 || std::abs(this->height() - newHeight) > 0.5)
            resize(int(std::lround(width)), int(std::lround(newHeight)));
        if (!m_layoutAgain)
            break;
    }
    m_layingOut = false;
    update();
}

qint64 ULShelfView::indexOfBookAtPoint(const QPointF &point) const
{
    for (qint64 i = 0; i < m_bookRects.size(); ++i) {
        // Each book answers 3 beyond its frame. Spines stand 2 apart, so neighbouring areas
        // overlap by 4, and there the lower index wins.
        const QRectF area = m_bookRects.at(i).adjusted(-3, -3, 3, 3);
        // Left and top edges inside, right and bottom edges outside.
        if (point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top() &&
            point.y() < area.bottom())
            return i;
    }
    return -1;
}

void ULShelfView::scrollBookIntoView(qint64 index)
{
    // ensureVisible belongs to QScrollArea, so in another kind of scroll area nothing scrolls.
    auto *area = qobject_cast<QScrollArea *>(enclosingScrollArea());
    const QRectF rect = rectForBookAtIndex(index);
    if (!area || rect.isNull())
        return;
    // The book with room for its ring and label around it; a point with margins is the same
    // request as a rectangle, and scrolls no more than needed.
    const QRectF wanted = rect.adjusted(-10, -40, 10, 40);
    // For a cover of 116 by 166 the wanted area is 136 by 246, giving margins of 68 and 123 around
    // its centre.
    area->ensureVisible(int(wanted.center().x()), int(wanted.center().y()),
                        int(std::ceil(wanted.width() / 2)), int(std::ceil(wanted.height() / 2)));
}

void ULShelfView::selectAtPoint(const QPointF &point)
{
    // Focus comes first because setSelectedIndex announces the focused book only if the view has
    // focus. A point on the bare wall gives -1 and clears the selection.
    setFocus(Qt::MouseFocusReason);
    setSelectedIndex(indexOfBookAtPoint(point));
}

void ULShelfView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    selectAtPoint(event->position());
}

// The second click of a double click arrives here instead of as a press; a third click is a
// plain press again, so only a click count of exactly two opens the book.
void ULShelfView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    selectAtPoint(event->position());
    // Looked up after the selection has been passed to the delegate, so the index fits the frames
    // as they stand now.
    const qint64 index = indexOfBookAtPoint(event->position());
    if (index >= 0 && m_delegate)
        m_delegate->shelfViewOpenBook(this, m_books.at(index));
}

QMenu *ULShelfView::menuForPoint(const QPointF &point)
{
    const qint64 index = indexOfBookAtPoint(point);
    if (index < 0)
        return nullptr;
    setSelectedIndex(index);
    return m_menu;
}

void ULShelfView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key asks about the selected book, wherever the pointer is.
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (m_selectedIndex < 0)
            return;
        // menuForPoint tests this point again, so the centre is used, clear of the edge where a
        // neighbour's widened area reaches in.
        at = rectForBookAtIndex(m_selectedIndex).center().toPoint();
    }
    if (QMenu *menu = menuForPoint(at))
        menu->popup(mapToGlobal(at));
}

bool ULShelfView::event(QEvent *event)
{
    // Return opens the selected book here rather than through the window's own Return shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of a shortcut.
        // The keypad flag is masked out because the numeric Enter carries it; with any other
        // modifier, or no selection, shortcuts keep the key.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && selectedBook()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Needs one frame per book, since m_bookRects is read with book indexes; keyPressEvent lays out
// first if the counts differ.
qint64 ULShelfView::indexInRowFrom(qint64 index, int rows) const
{
    const qint64 count = m_books.size();
    if (count == 0)
        return -1;
    if (index < 0)
        return 0;
    const auto rowOf = [this](qint64 i) {
        // The centre tells the row even for spines, whose tops differ. A cover in the second row
        // has its centre at 30 + 250 + 83 = 363, and 363 / 250 rounds down to 1.
        return qint64(std::floor(m_bookRects.at(i).center().y() / m_rowHeight));
    };
    const qint64 lastRow = rowOf(count - 1);
    const qint64 wantedRow = std::clamp<qint64>(rowOf(index) + rows, 0, lastRow);
    // An unchanged index tells keyPressEvent that there is no further row in that direction.
    if (wantedRow == rowOf(index))
        return index;
    // The book of that row standing nearest above or below this one.
    const double x = m_bookRects.at(index).center().x();
    qint64 best = index;
    double bestDistance = std::numeric_limits<double>::max();
    // Searching by distance handles rows of unequal length: with 7 covers in 5 columns, going down
    // from index 4 finds only 5 and 6 and takes 6. On a tie the strict comparison keeps the lower
    // index.
    for (qint64 i = 0; i < count; ++i) {
        if (rowOf(i) != wantedRow)
            continue;
        const double distance = std::abs(m_bookRects.at(i).center().x() - x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int ULShelfView::rowsPerPage() const
{
    int visible = height();
    if (QAbstractScrollArea *area = enclosingScrollArea())
        visible = area->viewport()->height();
    // A row that is only partly visible does not count: 600 / 250 gives 2.
    return std::max(1, int(visible / m_rowHeight));
}

void ULShelfView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update(); // the focus ring
}

void ULShelfView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ULShelfView::keyPressEvent(QKeyEvent *event)
{
    const qint64 count = m_books.size();
    if (m_bookRects.size() != count)
        layoutBooks();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
        const int rows = (page ? rowsPerPage() : 1) * (up ? -1 : 1);
        if (count < 1)
            return;
        // A page that overshoots is first clamped to the edge row, in the nearest column. Only
        // from within that row does next equal the selection, and then the jump below applies.
        qint64 next = indexInRowFrom(m_selectedIndex, rows);
        // A page further than the first or last row goes to the first or last book.
        if (page && m_selectedIndex >= 0 && next == m_selectedIndex)
            next = up ? 0 : count - 1;
        setSelectedIndex(next);
        return;
    }
    case Qt::Key_Home:
        if (count >= 1)
            setSelectedIndex(0);
        return;
    case Qt::Key_End:
        if (count >= 1)
            setSelectedIndex(count - 1);
        return;
    case Qt::Key_Left:
        // With nothing selected the index is -1, so Left gives max(-2, 0) = 0 and Right gives
        // min(0, count - 1) = 0: both choose the first book.
        if (count >= 1)
            setSelectedIndex(std::max<qint64>(m_selectedIndex - 1, 0));
        return;
    case Qt::Key_Right:
        if (count >= 1)
            setSelectedIndex(std::min<qint64>(m_selectedIndex + 1, count - 1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const ULShelfBook *book = selectedBook()) {
            if (m_delegate) {
                // selectedBook points into m_books, and the delegate may replace that list while
                // opening; the copy outlives it.
                const ULShelfBook opened = *book;
                m_delegate->shelfViewOpenBook(this, opened);
            }
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

std::optional<QString> ULShelfView::imagePathFromDrag(const QMimeData *mimeData) const
{
    if (!mimeData || !mimeData->hasUrls())
        return std::nullopt;
    const QStringList extensions = ULProject::coverImageExtensions();
    for (const QUrl &url : mimeData->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString name = QFileInfo(path).fileName();
        // Only the part after the last dot counts, so "cover.old.PNG" is looked up as "png"; a
        // name without a dot is passed over.
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0)
            continue;
        if (extensions.contains(name.mid(dot + 1).toLower()))
            return path;
    }
    return std::nullopt;
}

Qt::DropAction ULShelfView::updateDrag(const QMimeData *mimeData, const QPointF &point)
{
    qint64 index = -1;
    if (imagePathFromDrag(mimeData)) {
        index = indexOfBookAtPoint(point);
        // A book whose folder did not read as a notebook takes no picture, so the drag is refused
        // over it.
        if (index >= 0 && !m_books.at(index).available)
            index = -1;
    }
    // Moves arrive in quick succession, so the shelf is repainted only when another book lights
    // up. performDragOperation later uses this stored index.
    if (index != m_dropIndex) {
        m_dropIndex = index;
        update();
    }
    return index >= 0 ? Qt::CopyAction : Qt::IgnoreAction;
}

void ULShelfView::draggingExited()
{
    m_dropIndex = -1;
    update();
}

bool ULShelfView::performDragOperation(const QMimeData *mimeData)
{
    // The picture goes to the book last lit up, not to one looked up at the drop position. The
    // index is saved before the highlight is cleared.
    const qint64 index = m_dropIndex;
    const std::optional<QString> image = imagePathFromDrag(mimeData);
    m_dropIndex = -1;
    update();
    // The index is tested again because setDropIndex stores any value unchecked.
    if (index < 0 || index >= m_books.size() || !image)
        return false;
    if (m_delegate) {
        // Copied so that the delegate can reload the shelf while it handles the picture.
        const ULShelfBook book = m_books.at(index);
        m_delegate->shelfViewDidDropImageAtPath(this, *image, book);
    }
    return true;
}

void ULShelfView::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag that carries a picture is followed over the whole shelf, so that moving onto a
    // book later still lights it up; where no book takes it, the moves refuse it.
    updateDrag(event->mimeData(), event->position());
    if (imagePathFromDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ULShelfView::dragMoveEvent(QDragMoveEvent *event)
{
    if (updateDrag(event->mimeData(), event->position()) == Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ULShelfView::dragLeaveEvent(QDragLeaveEvent *event)
{
    // A drag that leaves brings no drop, so the highlight has to be cleared here.
    draggingExited();
    event->accept();
}

void ULShelfView::dropEvent(QDropEvent *event)
{
    if (performDragOperation(event->mimeData())) {
        // Reports a copy whatever the source proposed, so a source that offered a move does not
        // take its file for moved.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
