#include "ULWritingAids.h"

#include "ULPageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

ULWritingAids::ULWritingAids(ULPageTextView *view) : QObject(view), m_view(view)
{
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ULWritingAids::scrollRangeChanged);
    m_naturalScrollMaximum = view->verticalScrollBar()->maximum();
}

void ULWritingAids::setTypewriterScrolling(bool enabled)
{
    if (enabled == m_typewriter)
        return;
    m_typewriter = enabled;
    applyScrollRoom();
    if (enabled)
        keepCaretAtTypewriterLine();
    else
        m_view->ensureCursorVisible();
}

int ULWritingAids::typewriterLineTop() const
{
    return int(std::lround(m_view->viewport()->height() * ULPageTextView::TypewriterLine));
}

void ULWritingAids::setDimsOtherParagraphs(bool enabled)
{
    if (enabled == m_dimming)
        return;
    m_dimming = enabled;
    m_litBlock = m_view->textCursor().blockNumber();
    m_view->viewport()->update();
}

void ULWritingAids::documentShown()
{
    m_litBlock = m_view->textCursor().blockNumber();
}

void ULWritingAids::caretMoved(bool byPointer)
{
    if (m_dimming && m_view->textCursor().blockNumber() != m_litBlock) {
        m_litBlock = m_view->textCursor().blockNumber();
        m_view->viewport()->update();
    }
    // A click or a drag puts the caret under the pointer: the page must not move under it.
    if (m_typewriter && !byPointer)
        keepCaretAtTypewriterLine();
}

void ULWritingAids::scrollRangeChanged()
{
    if (m_settingScrollRange)
        return;
    // The text view has just set the range that the text alone needs.
    m_naturalScrollMaximum = m_view->verticalScrollBar()->maximum();
    applyScrollRoom();
}

void ULWritingAids::applyScrollRoom()
{
    // Room below the last line, so that it too can sit at the typewriter's height: the bottom
    // of the page stays empty paper, nothing is added to the text.
    const int room =
        m_typewriter ? qMax(0, m_view->viewport()->height() - typewriterLineTop()) : 0;
    QScrollBar *bar = m_view->verticalScrollBar();
    const QScopedValueRollback<bool> setting(m_settingScrollRange, true);
    bar->setRange(bar->minimum(), m_naturalScrollMaximum + room);
}

void ULWritingAids::keepCaretAtTypewriterLine()
{
    if (!m_typewriter || m_view->viewport()->height() <= 0)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + m_view->cursorRect().top() - typewriterLineTop());
}

void ULWritingAids::paintVeil(const QRect &area)
{
    if (!m_dimming)
        return;
    QWidget *viewport = m_view->viewport();
    QAbstractTextDocumentLayout *layout = m_view->document()->documentLayout();
    const QPointF offset(m_view->horizontalScrollBar()->value(),
                         m_view->verticalScrollBar()->value());
    QColor veil = viewport->palette().color(QPalette::Base);
    veil.setAlphaF(ULPageTextView::VeilOpacity);
    QPainter painter(viewport);
    painter.setClipRect(area);
    const int lit = m_view->textCursor().blockNumber();
    // From the paragraph at the top of the area down to the first one below it: the others
    // are off screen and cost nothing.
    const int first = layout->hitTest(QPointF(0, offset.y() + area.top()), Qt::FuzzyHit);
    QTextBlock block = m_view->document()->findBlock(qMax(0, first));
    if (block.previous().isValid())
        block = block.previous();
    for (; block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block).translated(-offset);
        if (rect.top() > area.bottom())
            break;
        if (block.blockNumber() == lit || rect.bottom() < area.top())
            continue;
        painter.fillRect(QRectF(0, rect.top(), viewport->width(), rect.height()), veil);
    }
}
