/*
 * Draws a small rounded colour bar, either as a widget of its own or, through the static
 * paintMark, with the painter of another caller.
 */
#include "ULTabMarkView.h"

#include <QPainter>
#include <QPainterPath>

ULTabMarkView::ULTabMarkView(QWidget *parent) : QWidget(parent) {}

void ULTabMarkView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ULTabMarkView::paintMark(QPainter *painter, const QRect &bounds, const QColor &color)
{
    // The painter may be the caller's: save and restore keep antialiasing from leaking into its
    // later drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(bounds).adjusted(0.0, 1.0, 0.0, -1.0), 2.0, 2.0);
    painter->fillPath(path, color.isValid() ? color : QColor(Qt::gray));
    painter->restore();
}

void ULTabMarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMark(&painter, rect(), m_color);
}
