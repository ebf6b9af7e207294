/*
 * Filters the events of a text view and its viewport, and answers a Ctrl+click or Ctrl+Return on a
 * link by emitting the title it names. Both routes, and the context menu, end in the same lookup
 * by text position; pointer events first turn their point into a position. The one state kept is
 * whether the hand is showing, so the pointer's shape changes only when that answer does.
 */
#include "ULPageLinkFollower.h"

#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>

ULPageLinkFollower::ULPageLinkFollower(ULPageTextView *view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
    // Qt runs the filter installed last first, and the view creates this object after installing
    // its own viewport filter: a press consumed here doesn't reach that filter, which would note
    // the pointer as held.
    view->viewport()->installEventFilter(this);
}

std::optional<ULPageMarkup::PageLink> ULPageLinkFollower::linkAtPosition(int position) const
{
    const QTextBlock block = m_view->document()->findBlock(position);
    if (!block.isValid() || !block.text().contains(QLatin1String("[[")))
        return std::nullopt;
    // The markup is read one line at a time, in columns. In a block starting at 100, position 107
    // is looked up as column 7, and a link found at column 4 is returned at 104.
    std::optional<ULPageMarkup::PageLink> link =
        ULPageMarkup::pageLinkAt(block.text(), position - block.position());
    if (!link || ULPageMarkup::isInsideCodeFence(block))
        return std::nullopt;
    link->range.location += block.position();
    return link;
}

std::optional<ULPageMarkup::PageLink> ULPageLinkFollower::linkAtPoint(const QPoint &point) const
{
    const QTextCursor cursor = m_view->cursorForPosition(point);
    // The nearest place of a line reaches past its end: only a point on the link's own line
    // counts, and the character after the place as much as the one before it.
    const QRect line = m_view->cursorRect(cursor);
    if (point.y() < line.top() || point.y() > line.bottom())
        return std::nullopt;
    const std::optional<ULPageMarkup::PageLink> link = linkAtPosition(cursor.position());
    if (link)
        return link;
    return cursor.position() > 0 ? linkAtPosition(cursor.position() - 1) : std::nullopt;
}

void ULPageLinkFollower::addToMenu(QMenu *menu, int position)
{
    const std::optional<ULPageMarkup::PageLink> link = linkAtPosition(position);
    if (!link)
        return;
    // Taken before anything is inserted, so that the separator lands between the new item and the
    // old first one. In an empty menu it is null, and both are appended.
    QAction *first = menu->actions().value(0);
    auto *open = new QAction(
        ULFormat(ULLocalizedString(QStringLiteral("Ouvrir « %@ »")), {link->title}), menu);
    // The title is copied into the handler, since the local link is gone by the time the item is
    // chosen.
    connect(open, &QAction::triggered, this,
            [this, title = link->title] { emit linkActivated(title); });
    menu->insertAction(first, open);
    menu->insertSeparator(first);
}

void ULPageLinkFollower::updatePointer(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    // Ctrl can be pressed with the pointer outside the text, hence the rectangle test before the
    // lookup.
    const bool hand = (modifiers & Qt::ControlModifier) &&
                      m_view->viewport()->rect().contains(point) && linkAtPoint(point).has_value();
    if (hand == m_showingHand)
        return;
    m_showingHand = hand;
    m_view->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

bool ULPageLinkFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Control) {
            updatePointer(m_view->viewport()->mapFromGlobal(QCursor::pos()), key->modifiers());
            return false;
        }
        if (event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::ControlModifier) {
            if (const auto link = linkAtPosition(m_view->textCursor().position())) {
                emit linkActivated(link->title);
                return true;
            }
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // During a drag the move goes on to the text, which is selecting, and the pointer keeps
        // its shape.
        if (mouse->buttons() != Qt::NoButton)
            return false;
        updatePointer(mouse->position().toPoint(), mouse->modifiers());
        // The text's own handling would put its I-beam back over the hand.
        return m_showingHand;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::ControlModifier)
            return false;
        const auto link = linkAtPoint(mouse->position().toPoint());
        if (!link)
            return false;
        emit linkActivated(link->title);
        return true;
    }
    case QEvent::Leave:
        // A point outside the viewport without Ctrl always gives the I-beam back.
        updatePointer(QPoint(-1, -1), Qt::NoModifier);
        return false;
    default:
        return false;
    }
}
