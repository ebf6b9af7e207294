/*
 * Paints the strip behind the format buttons and, on each resize, moves the anchored children to
 * their recorded distance from the right edge.
 */
#include "ULFormatBarView.h"

#include "ULTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

ULFormatBarView::ULFormatBarView(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(Height);
    // Qt no longer clears the background, so paintEvent() must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ULFormatBarView::anchorRight(QWidget *child)
{
    // The distance runs from the child's left edge: at x 560 in a bar 600 wide it is 40, so at 800
    // the child moves to 760.
    m_rightAnchored.append({child, width() - child->x()});
}

void ULFormatBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor cover = ULTheme::coverColor();
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ULTheme::lifted(cover, 0.25));
    gradient.setColorAt(1, cover);
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, height() - 1, width(), 1), ULTheme::edgeColor(0.2));
}

void ULFormatBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const auto &[child, distance] : std::as_const(m_rightAnchored))
        child->move(width() - distance, child->y());
}
