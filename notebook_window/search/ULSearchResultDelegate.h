#pragma once

#include <QStyledItemDelegate>

// Draws a result row: a page's title with the mark of its section and its count, or a line of
// context with the match marked.
class ULSearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
