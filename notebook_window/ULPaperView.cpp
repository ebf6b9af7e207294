/*
 * Fills the pane with the theme's paper colour and places its two children by hand: setContent and
 * each resize go through layoutContent, which skips a child not set.
 */
#include "ULPaperView.h"

#include "ULTheme.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

ULPaperView::ULPaperView(QWidget *parent) : QWidget(parent) {}

void ULPaperView::setContent(QWidget *editor, QLabel *placeholder)
{
    m_editor = editor;
    m_placeholder = placeholder;
    layoutContent();
}

void ULPaperView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ULTheme::paperColor());
}

void ULPaperView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void ULPaperView::layoutContent()
{
    const int w = width();
    const int h = height();
    if (m_editor)
        m_editor->setGeometry(0, 0, w, h);
    if (m_placeholder) {
        // 60 high, its lower edge 30 below the middle of the pane.
        const int bottomUp = int(std::floor(h * 0.5)) - 30;
        // At a height of 720, bottomUp is 330 and the top 330, so the label spans 330 to 390
        // around 360. Below 40 wide, its width stays at 0.
        m_placeholder->setGeometry(20, h - bottomUp - 60, std::max(0, w - 40), 60);
    }
}
