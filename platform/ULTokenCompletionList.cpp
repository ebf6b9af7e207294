/*
 * Shows completions in a small frameless window next to a field without taking the focus.
 * showCompletions() fills, sizes and places it, moveHighlight() steps through the rows, and a left
 * click sends the text of the row out through completionChosen(). What becomes of that text, and
 * when the list hides, is left to its user.
 */
#include "ULTokenCompletionList.h"

#include <QMouseEvent>
#include <QScreen>

ULTokenCompletionList::ULTokenCompletionList(QWidget *field) : QListWidget(field)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // A window of its own, which would not take the field's font otherwise.
    setAttribute(Qt::WA_WindowPropagation);
    setMouseTracking(true);
}

void ULTokenCompletionList::showCompletions(const QStringList &list, int highlight, QWidget *under)
{
    clear();
    addItems(list);
    setCurrentRow(highlight >= 0 && highlight < count() ? highlight : -1);
    if (highlight < 0)
        clearSelection();

    const int rowHeight = qMax(sizeHintForRow(0), 18);
    const int rows = qMin(int(list.size()), 8);
    // At least half the field's width and at most all of it: under a 240 px field, content of 80
    // gives 120 and content of 300 gives 240.
    const int width = qMax(under->width() / 2, qMin(under->width(), sizeHintForColumn(0) + 24));
    resize(width, rows * rowHeight + 2 * frameWidth());
    QPoint origin = under->mapToGlobal(QPoint(0, under->height()));
    if (const QScreen *screen = under->screen()) {
        const QRect available = screen->availableGeometry();
        // When it would reach below the screen, the list goes above the field; height() is already
        // the new one because resize() came first.
        if (origin.y() + height() > available.bottom())
            origin.setY(under->mapToGlobal(QPoint(0, 0)).y() - height());
    }
    move(origin);
    show();
    raise();
}

QStringList ULTokenCompletionList::completions() const
{
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts.append(item(row)->text());
    return texts;
}

int ULTokenCompletionList::highlighted() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ULTokenCompletionList::moveHighlight(int step)
{
    if (count() == 0)
        return;
    const int current = highlighted();
    // With no row highlighted, a step up starts at the last one.
    const int next =
        current < 0 ? (step > 0 ? 0 : count() - 1) : qBound(0, current + step, count() - 1);
    setCurrentRow(next);
    scrollToItem(item(next));
}

void ULTokenCompletionList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (QListWidgetItem *chosen = itemAt(event->position().toPoint()))
        emit completionChosen(chosen->text());
}
