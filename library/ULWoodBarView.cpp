/*
 * Paints a wooden bar as a vertical gradient with a one-pixel seam, both turned over by m_atTop,
 * and repaints when that flag or the theme changes.
 */
#include "ULWoodBarView.h"

#include "ULTheme.h"

#include <QLinearGradient>
#include <QPainter>

ULWoodBarView::ULWoodBarView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill every pixel of the bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ULTheme::whenChanged(this, [this] { update(); });
}

void ULWoodBarView::setAtTop(bool atTop)
{
    m_atTop = atTop;
    update();
}

void ULWoodBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const QColor outer = ULTheme::wood(QColor::fromRgbF(104 / 255.0f, 66 / 255.0f, 38 / 255.0f));
    const QColor inner = ULTheme::wood(QColor::fromRgbF(66 / 255.0f, 40 / 255.0f, 22 / 255.0f));
    // The gradient runs from the outer edge to the shelf, so a bar below starts at its bottom.
    QLinearGradient gradient(0, m_atTop ? bounds.top() : bounds.bottom(), 0,
                             m_atTop ? bounds.bottom() : bounds.top());
    gradient.setColorAt(0, outer);
    gradient.setColorAt(1, inner);
    painter.fillRect(bounds, gradient);
    const QColor seam = ULTheme::wood(QColor::fromRgbF(40 / 255.0f, 22 / 255.0f, 10 / 255.0f));
    painter.fillRect(QRectF(0, m_atTop ? bounds.height() - 1 : 0, bounds.width(), 1), seam);
}
