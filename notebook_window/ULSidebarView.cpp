/*
 * A tree view that draws its own selection, disclosure marks and drop mark, and refines how
 * clicks, keys and drags behave. A row is painted in layers: drawRow lays the selection and the
 * context menu's ring, the base class then adds the disclosure mark and the delegate's content,
 * and paintEvent puts the drop mark on top. Mouse moves are turned into the delegate's hovered
 * button, and the time between presses decides whether a click may start a rename. Context menus
 * and Alt+arrow moves leave as signals, while drops pass through the base class to the model.
 */
#include "ULSidebarView.h"

#include "ULSidebarRowDelegate.h"
#include "ULTheme.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

ULSidebarView::ULSidebarView(QWidget *parent)
    : QTreeView(parent), m_delegate(new ULSidebarRowDelegate(this))
{
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setIndentation(12);
    setRootIsDecorated(true);
    // Section rows are 28 high and the others 22; uniform heights would force one value on both.
    setUniformRowHeights(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // SelectedClicked is narrowed further by edit(), which turns down clicks that do not closely
    // follow another press on the row.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAllColumnsShowFocus(false);
    setAnimated(false);
    // Hovering has to be noticed with no button held, and Qt sends such moves only when tracking
    // is on.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Pages are dragged to a new place; the model says where they may go, the window moves
    // the files. The view accepts a drop only where it shows an indicator: the style's thin
    // one is drawn over by a clearer one (paintEvent).
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);

    viewport()->setAutoFillBackground(true);
    applyTheme();
    // Colours are copied into the palette and the scroll bar's style sheet, so a theme change has
    // no effect there until applyTheme runs again.
    ULTheme::whenChanged(this, [this] { applyTheme(); });
}

void ULSidebarView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab and Shift+Tab end a title's editing as Return does, on the page just named: going on
    // to edit the next row would select whatever it is, a section's heading closing the page.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTreeView::closeEditor(editor, hint);
}

void ULSidebarView::applyTheme()
{
    // The rows draw their own selection (drawRow); the style's would cover the cover colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ULTheme::coverColor());
    palette.setColor(QPalette::Window, ULTheme::coverColor());
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, ULTheme::inkColor());
    palette.setColor(QPalette::Text, ULTheme::inkColor());
    setPalette(palette);
    verticalScrollBar()->setStyleSheet(ULTheme::scrollBarStyleSheet(ULTheme::coverColor()));
    viewport()->update();
}

void ULSidebarView::setContextMenuOpen(bool open)
{
    // The ring is drawn around m_clickedIndex, which contextMenuEvent sets before it emits its
    // signal, so a handler of that signal can turn the ring on straight away.
    m_contextMenuOpen = open;
    viewport()->update();
}

QModelIndex ULSidebarView::selectedIndex() const
{
    // There is no selection model until a model has been set.
    if (!selectionModel())
        return {};
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void ULSidebarView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const QRectF row = QRectF(option.rect).adjusted(4.0, 1.0, -4.0, -1.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selectionModel() && selectionModel()->isSelected(index)) {
        // A deeper shade of the cover while the sidebar has the focus, a paler one otherwise.
        painter->setPen(Qt::NoPen);
        painter->setBrush(ULTheme::selectedRowColor(hasFocus()));
        painter->drawRoundedRect(row, 5.0, 5.0);
    }
    if (m_contextMenuOpen && m_clickedIndex.isValid() && index == QModelIndex(m_clickedIndex)) {
        QPen ring(ULTheme::tagsColor(), 1.5);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        // The inset is half the ring's width of 1.5, so its outer edge follows the outline of the
        // selection shape.
        painter->drawRoundedRect(row.adjusted(0.75, 0.75, -0.75, -0.75), 5.0, 5.0);
    }
    painter->restore();
    // Comes last, so that text and marks land on top of the backgrounds, and after the restore, so
    // that they do not inherit the antialiasing.
    QTreeView::drawRow(painter, option, index);
}

void ULSidebarView::drawBranches(QPainter *painter, const QRect &rect,
                                 const QModelIndex &index) const
{
    // The base class is not called in this method, so rows without children show nothing here and
    // the style's own arrows do not appear.
    if (!model() || !model()->hasChildren(index))
        return;
    // Only the innermost part of the indentation belongs to this row's own disclosure mark.
    const QRectF box(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    const QPointF c = box.center() + QPointF(1.0, 0.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(ULTheme::faintInkColor(), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    constexpr qreal arm = 3.0;
    QPainterPath chevron;
    // Expanded gives a chevron 6 wide and 3 high pointing down, collapsed one 3 wide and 6 high
    // pointing right.
    if (isExpanded(index)) {
        chevron.moveTo(c.x() - arm, c.y() - arm / 2);
        chevron.lineTo(c.x(), c.y() + arm / 2);
        chevron.lineTo(c.x() + arm, c.y() - arm / 2);
    } else {
        chevron.moveTo(c.x() - arm / 2, c.y() - arm);
        chevron.lineTo(c.x() + arm / 2, c.y());
        chevron.lineTo(c.x() - arm / 2, c.y() + arm);
    }
    painter->drawPath(chevron);
    painter->restore();
}

void ULSidebarView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The context menu applies to this row; the selection stays where it is.
        event->accept();
        // Returning here also leaves the press timer alone, so a right click between two left
        // clicks does not restart it.
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const QModelIndex pressed = indexAt(event->position().toPoint());
        // Compared with the previous press before that is overwritten. The validity tests matter:
        // two presses on empty space would otherwise compare equal, and the timer has not been
        // started at the first press. Time counts from the latest press, so in a row of clicks
        // each is measured against the one before.
        m_pressFollowsPress = pressed.isValid() && pressed == m_lastPressIndex &&
                              m_lastPress.isValid() && m_lastPress.elapsed() <= SlowDoubleClickMs;
        m_lastPressIndex = pressed;
        m_lastPress.start();
    }
    QTreeView::mousePressEvent(event);
}

bool ULSidebarView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A click on the page already open only comes back to it; a second click soon after the
    // first (a slow double click) renames it, as F2 does.
    if (trigger == SelectedClicked && !m_pressFollowsPress)
        return false;
    return QTreeView::edit(index, trigger, event);
}

void ULSidebarView::mouseMoveEvent(QMouseEvent *event)
{
    updateHoveredButton(event->position().toPoint(), event->buttons());
    QTreeView::mouseMoveEvent(event);
}

void ULSidebarView::leaveEvent(QEvent *event)
{
    // No further moves arrive once the mouse is outside, so the button would stay lit.
    m_delegate->setHoveredButton({}, false);
    QTreeView::leaveEvent(event);
}

void ULSidebarView::updateHoveredButton(const QPoint &point, Qt::MouseButtons buttons)
{
    const QModelIndex index = indexAt(point);
    const bool onButton =
        index.isValid() && m_delegate->isOnAddButton(index, visualRect(index), point);
    // Uses the button hovered before this move, so it must be read ahead of the update below.
    // Holding the left button shows as pressed only on a button that was already hovered.
    const bool pressed =
        onButton && (buttons & Qt::LeftButton) && m_delegate->hoveredButton() == index;
    m_delegate->setHoveredButton(onButton ? QPersistentModelIndex(index) : QPersistentModelIndex(),
                                 pressed);
}

void ULSidebarView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard has no clicked row, and neither has a click on empty space;
    // both send an invalid index and get no ring.
    m_clickedIndex = event->reason() == QContextMenuEvent::Keyboard
                         ? QPersistentModelIndex()
                         : QPersistentModelIndex(indexAt(event->pos()));
    QPoint global = event->globalPos();
    // With the keyboard the menu opens under the selected row. visualRect is in viewport
    // coordinates, so the mapping has to start from the viewport; without a selection the event's
    // own position stands.
    if (event->reason() == QContextMenuEvent::Keyboard && selectedIndex().isValid())
        global = viewport()->mapToGlobal(visualRect(selectedIndex()).bottomLeft());
    emit contextMenuRequested(m_clickedIndex, global);
    event->accept();
}

void ULSidebarView::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys carry the keypad modifier on some platforms, so it is masked out. Alt together
    // with another modifier, such as Shift, still goes to the base class.
    const bool alt = (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    if (alt && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit moveRequested(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ULSidebarView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndex index = currentIndex();
    // The model decides what can be dragged: no data means no drag.
    QMimeData *mime = index.isValid() ? model()->mimeData({index}) : nullptr;
    if (!mime)
        return;
    // The row follows the pointer below and to its right, faded, so that the line where it
    // would go stays in sight.
    const QRect rect = visualRect(index);
    // Sized in device pixels: a row of 200 by 22 at a ratio of 2 needs 400 by 44. Setting the
    // ratio afterwards lets the painting below keep to the row's own units.
    QPixmap pixmap(rect.size() * devicePixelRatioF());
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    {
        // The scope ends the painter before the pixmap is handed to the drag.
        QPainter painter(&pixmap);
        painter.setOpacity(0.7);
        painter.fillRect(QRect(QPoint(), rect.size()), ULTheme::coverColor());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(QPoint(), rect.size());
        // Calling the delegate directly leaves the selection and the disclosure mark out of the
        // picture, as drawRow and drawBranches are not involved.
        itemDelegate()->paint(&painter, option, index);
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(-14, -10));
    // The result is ignored on purpose: the base class's startDrag removes the dragged rows after
    // a move, whereas here the tree must stay as it is until it is rebuilt.
    drag->exec(supportedActions, Qt::MoveAction);
}

void ULSidebarView::dragMoveEvent(QDragMoveEvent *event)
{
    // Must run first, since it sets both the event's acceptance and the drop position read below.
    QTreeView::dragMoveEvent(event);
    // The base class asks the model whether the page may go there.
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool allowed = event->isAccepted() && index.isValid();
    const QPersistentModelIndex shown =
        allowed ? QPersistentModelIndex(index) : QPersistentModelIndex();
    const DropIndicatorPosition position = allowed ? dropIndicatorPosition() : OnViewport;
    // Repaints only when the mark changes. The whole viewport is updated because the mark reaches
    // beyond the row's own rectangle.
    if (shown != m_dropIndex || position != m_dropPosition) {
        m_dropIndex = shown;
        m_dropPosition = position;
        viewport()->update();
    }
}

void ULSidebarView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropIndex = QPersistentModelIndex();
    m_dropPosition = OnViewport;
    viewport()->update();
    QTreeView::dragLeaveEvent(event);
}

void ULSidebarView::dropEvent(QDropEvent *event)
{
    // Cleared before the base class hands the drop to the model, so the mark does not linger while
    // the drop is handled.
    m_dropIndex = QPersistentModelIndex();
    m_dropPosition = OnViewport;
    viewport()->update();
    QTreeView::dropEvent(event);
}

void ULSidebarView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // A persistent index turns invalid when the tree is replaced during a drag, which drops the
    // mark as well.
    if (!m_dropIndex.isValid() || m_dropPosition == OnViewport)
        return;
    QRect row = visualRect(m_dropIndex);
    // A drop onto a row outlines nearly the full width, while a drop between rows starts its line
    // at the row's indentation and so shows the level.
    row.setLeft(m_dropPosition == OnItem ? 2 : row.left());
    row.setRight(viewport()->width() - 3);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Read from the active group, so the colour does not change if the window is inactive during
    // the drag.
    const QColor accent = palette().color(QPalette::Active, QPalette::Link);
    if (m_dropPosition == OnItem) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 5, 5);
        return;
    }
    // bottom() is the last pixel inside the row, hence the 1: a row at 44 that is 22 high ends at
    // 65 and its line lies at 66, the same place as above the next row.
    const qreal y = m_dropPosition == AboveItem ? row.top() : row.bottom() + 1;
    painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
    // The line starts where the dot ends: the dot has radius 3 around left + 3 and so reaches left
    // + 6.
    painter.drawLine(QPointF(row.left() + 6, y), QPointF(row.right(), y));
    painter.setBrush(accent);
    painter.drawEllipse(QPointF(row.left() + 3, y), 3, 3);
}
