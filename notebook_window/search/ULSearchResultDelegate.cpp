/*
 * Paints the rows of the search results and sets their least height. The style draws the row's
 * background first, then the text is laid out by hand so that the match inside it can be marked. A
 * row without a parent is a page and gets a section mark, a count and a bold title; the others are
 * lines of context. Both kinds then share the same layout, shift and clipping.
 */
#include "ULSearchResultDelegate.h"

#include "ULNotebookSearchPanel.h"
#include "ULTheme.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

void ULSearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Emptied so that the style draws the background and selection alone; otherwise the text would
    // appear twice.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    painter->save();
    QRect rect = opt.rect.adjusted(4, 0, -4, 0);
    const bool isPage = !index.parent().isValid();
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor ink =
        selected ? opt.palette.color(QPalette::HighlightedText) : ULTheme::inkColor();
    if (isPage) {
        // A number that gives no section takes the colour of Notes.
        const QColor mark = ULTheme::colorForSection(
            ULSectionAt(index.data(ULNotebookSearchPanel::SectionRole).toLongLong())
                .value_or(ULSection::Notes));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawRoundedRect(QRect(rect.left(), rect.center().y() - 4, 8, 8), 2, 2);
        // The mark is 8 pixels wide, so 6 are left between it and the title.
        rect.setLeft(rect.left() + 14);
        // A page found by its title or tags alone has no count to show.
        const int matches = index.data(ULNotebookSearchPanel::CountRole).toInt();
        const QString count = matches > 0 ? QString::number(matches) : QString();
        QFont font = opt.font;
        font.setBold(true);
        painter->setFont(opt.font);
        // Measured while the painter still has the plain font the count is drawn in. The width is
        // then taken off the rectangle, which keeps the title clear of the count.
        const int countWidth = painter->fontMetrics().horizontalAdvance(count) + 6;
        painter->setPen(selected ? ink : ULTheme::faintInkColor());
        painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, count);
        rect.setRight(rect.right() - countWidth);
        painter->setFont(font);
    } else {
        painter->setFont(opt.font);
    }

    const QFontMetrics metrics = painter->fontMetrics();
    const QPoint span = index.data(ULNotebookSearchPanel::SpanRole).toPoint();
    QTextLayout layout(text, painter->font());
    // The span's y is its length. A row without a span gives a null point, and its text is drawn
    // unmarked.
    if (span.y() > 0) {
        QTextLayout::FormatRange range;
        range.start = span.x();
        range.length = span.y();
        range.format.setFontWeight(QFont::Bold);
        if (!selected)
            range.format.setBackground(ULTheme::searchResultMarkColor());
        layout.setFormats({range});
    }
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough for the line never to be cut by the layout; the clip below does the cutting.
    line.setLineWidth(1e6);
    layout.endLayout();
    // The match stays in view in a row too narrow for its whole context.
    qreal shift = 0;
    if (span.y() > 0) {
        const qreal matchEnd = line.cursorToX(span.x() + span.y());
        // In a row 200 pixels wide, a match ending at 260 with characters of 7 gives a shift of
        // 88: the match then ends 28 pixels before the right edge.
        if (matchEnd > rect.width())
            shift = matchEnd - rect.width() + metrics.averageCharWidth() * 4;
    }
    // Shifted text starts left of the row's rectangle and long text runs past its right, over the
    // mark or the count.
    painter->setClipRect(rect);
    painter->setPen(ink);
    const qreal y = rect.top() + (rect.height() - metrics.height()) / 2.0;
    layout.draw(painter, QPointF(rect.left() - shift, y));
    painter->restore();
}

QSize ULSearchResultDelegate::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), option.fontMetrics.height() + 8));
    return size;
}
