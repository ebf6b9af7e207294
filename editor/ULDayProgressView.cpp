/*
 * Draws a small rounded progress bar with room at its right for one mark, either a warning or a
 * check. The setters only store state and ask for a repaint or a change of visibility;
 * paintEvent() works everything out again from that state. The view shows itself only while there
 * is a goal or a warning, so its owner drives it through the setters and not through show() or
 * hide().
 */
#include "ULDayProgressView.h"

#include "ULTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ULDayProgressView::ULDayProgressView(QWidget *parent) : QWidget(parent)
{
    installAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
    hide();
}

QSize ULDayProgressView::sizeHint() const
{
    return QSize(BarWidth + 2 + MarkWidth, 16);
}

QColor ULDayProgressView::trackColor()
{
    return ULTheme::blended(ULTheme::coverColor(), ULTheme::inkColor(), 0.18);
}

QColor ULDayProgressView::fillColor(bool reached)
{
    return reached ? ULTheme::colorForSection(ULSection::Places) : ULTheme::tagsColor();
}

void ULDayProgressView::setProgress(double fraction, bool reached)
{
    // Clamped before the comparison, so going from 1.2 to 1.5 is 1.0 both times and repaints
    // nothing.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction && reached == m_reached)
        return;
    m_fraction = fraction;
    m_reached = reached;
    update();
}

void ULDayProgressView::setHasGoal(bool hasGoal)
{
    m_hasGoal = hasGoal;
    updateVisibility();
}

void ULDayProgressView::setWarning(bool warning)
{
    m_warning = warning;
    updateVisibility();
    // With a goal already set the view stays visible, so the change of visibility alone would not
    // redraw the mark.
    update();
}

void ULDayProgressView::updateVisibility()
{
    setVisible(m_hasGoal || m_warning);
}

void ULDayProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal top = (height() - BarHeight) / 2.0;
    if (m_hasGoal) {
        const QRectF track(0.5, top, BarWidth - 1, BarHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColor());
        painter.drawRoundedRect(track, BarHeight / 2.0, BarHeight / 2.0);
        if (m_fraction > 0) {
            QRectF filled = track;
            // Never narrower than the bar is high: a tiny fraction still shows as a full round dot
            // and not as a squeezed sliver.
            filled.setWidth(std::max<qreal>(BarHeight, track.width() * m_fraction));
            painter.setBrush(fillColor(m_reached));
            painter.drawRoundedRect(filled, BarHeight / 2.0, BarHeight / 2.0);
        }
    }
    const qreal markLeft = BarWidth + 3;
    const qreal middle = height() / 2.0;
    // Both marks use the same place, so a warning hides the check of a reached goal. Without a
    // goal, the warning stands alone, with no track.
    if (m_warning) {
        QPen pen(ULTheme::faintInkColor(), 1.6, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(markLeft + 3, middle - 4.5), QPointF(markLeft + 3, middle + 1));
        // The round cap turns this single point into a dot as wide as the pen, 1.6.
        painter.drawPoint(QPointF(markLeft + 3, middle + 4));
    } else if (m_hasGoal && m_reached) {
        QPen pen(fillColor(true), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // The bar's brush is still set here and would fill the angle of the open check path.
        painter.setBrush(Qt::NoBrush);
        QPainterPath check;
        check.moveTo(markLeft, middle);
        check.lineTo(markLeft + 2.5, middle + 3);
        check.lineTo(markLeft + 7, middle - 3.5);
        painter.drawPath(check);
    }
}
