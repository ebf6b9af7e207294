/*
 * Paints sidebar rows, runs the in-place editing of page titles and answers clicks and tooltips on
 * the add button. What a row shows comes from the model's roles, and the small rectangle functions
 * are shared by painting, hit testing, tooltips and editor placement, so what is seen and what is
 * clicked agree. An edit runs from createEditor, which notes the index, through setModelData if
 * the text is committed, to editorClosed, which clears that state and reports a cancel if nothing
 * was committed. The hovered button is shared state: the view sets it as the mouse moves, and
 * editorEvent sets it on clicks.
 */
#include "ULSidebarRowDelegate.h"

#include "ULCommandKeys.h"
#include "ULSidebarModel.h"
#include "ULSidebarObject.h"
#include "ULTabMarkView.h"
#include "ULTheme.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

namespace {

// An invalid index yields an empty variant, which converts to 0, and that is None.
ULSidebarObject::Kind kindOf(const QModelIndex &index)
{
    return ULSidebarObject::Kind(index.data(ULSidebarModel::KindRole).toInt());
}

bool hasAddButton(const QModelIndex &index)
{
    return kindOf(index) == ULSidebarObject::Section &&
           index.data(ULSidebarModel::AddButtonVisibleRole).toBool();
}

// Leaves its font and pen set on the painter, so callers keep a save and restore around it.
void drawLabel(QPainter *painter, const QRect &rect, const QString &text, const QFont &font,
               const QColor &color)
{
    painter->setFont(font);
    painter->setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The add template image: a plus sign, drawn rather than loaded so that it follows the ink.
void drawAddButton(QPainter *painter, const QRect &rect, bool hovered, bool pressed)
{
    // Antialiasing, pen and brush are changed below and must not reach whatever is painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (hovered) {
        QColor back = ULTheme::inkColor();
        back.setAlphaF(pressed ? 0.16f : 0.08f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(back);
        painter->drawRoundedRect(QRectF(rect).adjusted(1.5, 0.5, -1.5, -0.5), 4.0, 4.0);
    }
    QColor ink = hovered ? ULTheme::inkColor() : ULTheme::faintInkColor();
    QPen pen(ink, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // The centre is taken in floating point because QRect::center() rounds down: a 20 by 18 button
    // at the origin gives (10, 9) here but (9, 8) there. The horizontal arm then runs from 5.5 to
    // 14.5.
    const QPointF c = QRectF(rect).center();
    constexpr qreal arm = 4.5;
    painter->drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter->drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    painter->restore();
}

} // namespace

ULSidebarRowDelegate::ULSidebarRowDelegate(QTreeView *view)
    : QStyledItemDelegate(view), m_view(view)
{
    // Connected while the delegate is being built, before the view attaches to it with
    // setItemDelegate, so editorClosed runs ahead of the view's own handling of the same signal.
    connect(this, &QAbstractItemDelegate::closeEditor, this, &ULSidebarRowDelegate::editorClosed);
}

QRect ULSidebarRowDelegate::sectionMarkRect(const QRect &cell)
{
    return QRect(cell.left(), cell.top() + 7, 6, 15);
}

QRect ULSidebarRowDelegate::sectionLabelRect(const QRect &cell)
{
    // The width leaves room for the add button: in a cell 200 wide the label spans 11 to 174 and
    // the button starts at 176. A change to one rectangle has to be checked against the other.
    return QRect(cell.left() + 11, cell.top() + 5, cell.width() - 13 - 24, 17);
}

QRect ULSidebarRowDelegate::addButtonRect(const QRect &cell)
{
    return QRect(cell.left() + cell.width() - 24, cell.top() + 5, 20, 18);
}

QRect ULSidebarRowDelegate::labelRect(const QRect &cell)
{
    return QRect(cell.left() + 2, cell.top() + 2, cell.width() - 4, 18);
}

QRect ULSidebarRowDelegate::referenceMarkRect(const QRect &cell)
{
    return QRect(cell.left() + 2, cell.top() + 5, 4, 12);
}

QRect ULSidebarRowDelegate::referenceLabelRect(const QRect &cell)
{
    // Starts as far into its cell as a section's label does, and stops 2 pixels short of the right
    // edge.
    return QRect(cell.left() + 11, cell.top() + 2, cell.width() - 13, 18);
}

QRect ULSidebarRowDelegate::statusMarkRect(const QRect &cell)
{
    constexpr int Size = 7;
    // Size / 2 is integer division and gives 3. For a cell 200 by 22 at the origin, right() is 199
    // and the centre's y is 10, so the dot's square starts at (184, 8).
    return QRect(cell.right() - 12 - Size / 2, cell.center().y() - Size / 2 + 1, Size, Size);
}

// The base class is not called, so no selection background or focus frame comes from here;
// ULSidebarView::drawRow paints the selection beneath the row first.
void ULSidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QRect cell = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->save();
    switch (kindOf(index)) {
    case ULSidebarObject::Section: {
        ULTabMarkView::paintMark(painter, sectionMarkRect(cell),
                                 index.data(ULSidebarModel::MarkColorRole).value<QColor>());
        QColor ink = ULTheme::inkColor();
        ink.setAlphaF(0.75f);
        drawLabel(painter, sectionLabelRect(cell), text, ULTheme::sectionFont(), ink);
        if (hasAddButton(index)) {
            const bool hovered = m_hoveredButton == index;
            drawAddButton(painter, addButtonRect(cell), hovered, hovered && m_buttonPressed);
        }
        break;
    }
    case ULSidebarObject::Tag:
        drawLabel(painter, labelRect(cell), text, ULTheme::sidebarFont(), ULTheme::tagsColor());
        break;
    case ULSidebarObject::Page:
        // The editor covers the label while the title is edited.
        if (m_editingIndex != index) {
            QRect label = labelRect(cell);
            // A row without a status gives an invalid colour, which means no dot and a label of
            // full width.
            const QColor status = index.data(ULSidebarModel::StatusColorRole).value<QColor>();
            if (status.isValid()) {
                // The page's status: a small dot at the end of the row.
                const QRect mark = statusMarkRect(cell);
                // A nested save keeps the antialiasing and the brush of the dot away from the
                // label drawn after it.
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(status);
                painter->drawEllipse(QRectF(mark));
                painter->restore();
                // Cut before drawLabel so that a long title is elided ahead of the dot: in a cell
                // 200 wide the right edge moves from 197 to 180.
                label.setRight(mark.left() - 4);
            }
            drawLabel(painter, label, text, ULTheme::sidebarFont(), ULTheme::inkColor());
        }
        break;
    case ULSidebarObject::Reference:
        ULTabMarkView::paintMark(painter, referenceMarkRect(cell),
                                 index.data(ULSidebarModel::MarkColorRole).value<QColor>());
        drawLabel(painter, referenceLabelRect(cell), text, ULTheme::sidebarFont(),
                  ULTheme::inkColor());
        break;
    case ULSidebarObject::None:
        break;
    }
    painter->restore();
}

QSize ULSidebarRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // Heights differ by kind, so the view must keep uniform row heights off.
    const int height = kindOf(index) == ULSidebarObject::Section ? SectionRowHeight : RowHeight;
    return QSize(option.rect.width(), height);
}

QWidget *ULSidebarRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    // Without an editor widget the view starts no editing, so this check keeps section, tag and
    // reference rows from being renamed.
    if (kindOf(index) != ULSidebarObject::Page)
        return nullptr;
    auto *field = new QLineEdit(parent);
    ULCommandKeys::keepFromTyping(field);
    field->setFrame(false);
    field->setFont(ULTheme::sidebarFont());
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, ULTheme::paperColor());
    palette.setColor(QPalette::Text, ULTheme::inkColor());
    field->setPalette(palette);
    field->setTextMargins(0, 0, 0, 0);
    // Both fields are set before the signal, so a listener already sees the new editing index, and
    // a commit left over from an earlier edit cannot silence this one.
    m_editingIndex = index;
    m_committed = false;
    // Qt declares this method const, while emitting a signal needs a non-const object.
    auto *self = const_cast<ULSidebarRowDelegate *>(this);
    emit self->titleEditingStarted(m_editingIndex);
    return field;
}

void ULSidebarRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    // A title being typed is never put back by a change of the row's other data (its status
    // mark read meanwhile): the view hands every change of a lone row to its editor.
    if (!field || field->isModified())
        return;
    // setText also resets the field's modified flag, so later data changes can still refresh the
    // title until the user types.
    field->setText(index.data(Qt::EditRole).toString());
    field->selectAll();
}

void ULSidebarRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                        const QModelIndex &) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    if (!field || m_committed)
        return;
    // Raised before the signal goes out, because a handler that leads back here would otherwise
    // report the same edit twice. The model is not written: the typed text leaves with the signal.
    m_committed = true;
    auto *self = const_cast<ULSidebarRowDelegate *>(this);
    emit self->titleEditingEnded(m_editingIndex, field->text(), true);
}

void ULSidebarRowDelegate::editorClosed(QWidget *)
{
    // The state is copied and cleared before the signal, so a listener finds no edit in progress,
    // and an edit it starts itself is not wiped out afterwards.
    const QPersistentModelIndex index = m_editingIndex;
    const bool committed = m_committed;
    m_editingIndex = QPersistentModelIndex();
    m_committed = false;
    if (!committed)
        emit titleEditingEnded(index, QString(), false);
    // The index is persistent, so it turns invalid if the listener replaced the tree, and then
    // there is no row left to repaint.
    if (index.isValid())
        m_view->viewport()->update(m_view->visualRect(index));
}

void ULSidebarRowDelegate::updateEditorGeometry(QWidget *editor,
                                                const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    // Covers the whole label area, including the status dot's place, since paint leaves out both
    // label and dot during editing.
    editor->setGeometry(labelRect(option.rect).adjusted(-2, 0, 0, 0));
}

void ULSidebarRowDelegate::setHoveredButton(const QPersistentModelIndex &index, bool pressed)
{
    // Mouse moves arrive in quick succession; without this test each one would repaint the row.
    if (m_hoveredButton == index && m_buttonPressed == pressed)
        return;
    const QPersistentModelIndex old = m_hoveredButton;
    m_hoveredButton = index;
    m_buttonPressed = pressed;
    // The row that loses the button's highlight needs a repaint as much as the one that gains it.
    if (old.isValid())
        m_view->viewport()->update(m_view->visualRect(old));
    if (index.isValid())
        m_view->viewport()->update(m_view->visualRect(index));
}

bool ULSidebarRowDelegate::isOnAddButton(const QModelIndex &index, const QRect &cell,
                                         const QPoint &point) const
{
    return hasAddButton(index) && addButtonRect(cell).contains(point);
}

bool ULSidebarRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                       const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool onButton = isOnAddButton(index, option.rect, mouse->position().toPoint());
        if (!onButton || mouse->button() != Qt::LeftButton) {
            // Letting go off the button, or releasing another mouse button, clears the highlight
            // and the pressed state without a click.
            if (event->type() == QEvent::MouseButtonRelease)
                setHoveredButton({}, false);
            break;
        }
        // The button takes its clicks: the row under it is neither selected nor opened.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            // Qt sends a double click in place of the second press, so it has to arm the button
            // too; two quick clicks then count as two.
            setHoveredButton(index, true);
        } else {
            // Read first, because the next call overwrites m_buttonPressed. A release counts as a
            // click only if the button was shown pressed.
            const bool wasPressed = m_buttonPressed;
            setHoveredButton(index, false);
            const std::optional<ULSection> section =
                ULSectionAt(index.data(ULSidebarModel::SectionRole).toLongLong());
            if (wasPressed && section)
                emit addButtonClicked(*section);
        }
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ULSidebarRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && hasAddButton(index) &&
        addButtonRect(option.rect).contains(event->pos())) {
        // Passing the button's rectangle makes Qt hide the tip once the mouse leaves the button,
        // even within the same row.
        QToolTip::showText(event->globalPos(),
                           index.data(ULSidebarModel::AddButtonToolTipRole).toString(), view,
                           addButtonRect(option.rect));
        return true;
    }
    // A row without a tip of its own must take down one still showing from the row before.
    if (event->type() == QEvent::ToolTip && index.data(Qt::ToolTipRole).toString().isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
