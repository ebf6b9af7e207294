/*
 * Turns mouse events into events for the litehtml document under the pointer, as the page is split
 * into groups that each hold a document of their own. The handlers find that document through
 * groupUnder, which also converts the point to the group's own coordinates. A press notes the
 * group and the link it landed on, and the release compares both before a click counts. Web
 * addresses leave through the container's anchor handler, page links through pageLinkActivated.
 * When the library hands back boxes to redraw, the group's picture is emptied and the viewport
 * updated.
 */
#include "ULLiteView.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <cstring>

// The light view's answers to the mouse: the group under it, the links it goes down and up on
// (web addresses, and the links to other pages of the notebook), hovering and the pointer's shape.

ULLiteView::Group *ULLiteView::groupUnder(const QPoint &point, int *x, int *y)
{
    // The event's point is relative to the viewport, so the scroll offset is added. With the bar
    // at 500, a point at y 40 is 540 in the page, and y 90 inside a group whose top is 450.
    const int documentY = point.y() + verticalScrollBar()->value();
    const int index = groupAt(documentY);
    // On a null return x and y are left untouched, so callers must test the pointer before using
    // them.
    if (index < 0 || !ensureDocument(m_groups[size_t(index)]))
        return nullptr;
    Group &group = m_groups[size_t(index)];
    *x = point.x();
    *y = documentY - group.top;
    return &group;
}

void ULLiteView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    beginSelection(event);
    int x = 0;
    int y = 0;
    // Cleared first, so that a press outside the groups leaves no index for the release to match.
    m_pressedGroup = -1;
    if (Group *group = groupUnder(event->position().toPoint(), &x, &y)) {
        m_pressedGroup = int(group - m_groups.data());
        litehtml::position::vector boxes;
        // The hover state must be brought up to date before the button goes down: linkUnderMouse
        // reads the element that on_mouse_over found.
        group->document->on_mouse_over(x, y, event->position().toPoint().x(),
                                       event->position().toPoint().y(), boxes);
        group->document->on_lbutton_down(x, y, event->position().toPoint().x(),
                                         event->position().toPoint().y(), boxes);
        m_pressedLink = linkUnderMouse(*group);
        if (!boxes.empty()) {
            group->picture = QImage();
            viewport()->update();
        }
    }
}

namespace {

// A link to another page of the notebook, as the Markdown converter writes "[[Title]]".
bool isPageLink(const litehtml::element *element)
{
    const char *tag = element->get_tagName();
    const char *classes = element->get_attr("class");
    if (!tag || !classes || std::strcmp(tag, "span") != 0)
        return false;
    // The class list is compared word by word: "big lien" matches, "liens" does not.
    return QString::fromUtf8(classes)
        .split(u' ', Qt::SkipEmptyParts)
        .contains(QStringLiteral("lien"));
}

} // namespace

// Climbs from the hovered element to the nearest enclosing link, so bold text inside an <a> still
// finds the <a>. The pointer returned belongs to the group's document and is valid only as long as
// that document's elements.
const litehtml::element *ULLiteView::linkUnderMouse(const Group &group)
{
    litehtml::element::const_ptr element = group.document->get_over_element();
    while (element) {
        const char *tag = element->get_tagName();
        if (tag && (std::strcmp(tag, "a") == 0 || isPageLink(element.get())))
            return element.get();
        element = element->parent();
    }
    return nullptr;
}

void ULLiteView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // A press that selected text follows no link.
    const bool selected = endSelection(event);
    int x = 0;
    int y = 0;
    Group *group = groupUnder(event->position().toPoint(), &x, &y);
    // The release counts only in the group that was pressed. endSelection has already run, so a
    // drag that ends elsewhere still closes its selection.
    const bool same = group && int(group - m_groups.data()) == m_pressedGroup;
    m_pressedGroup = -1;
    if (!same)
        return;
    // Keep the document alive: a click may end in a signal whose receiver changes the page.
    const std::shared_ptr<litehtml::document> document = group->document;
    litehtml::position::vector boxes;
    document->on_mouse_over(x, y, event->position().toPoint().x(), event->position().toPoint().y(),
                            boxes);
    // A link is followed only when the button goes down and up on it, as in a browser.
    const bool onPressedLink = linkUnderMouse(*group) == m_pressedLink;
    const litehtml::element *link = m_pressedLink;
    m_pressedLink = nullptr;
    // The document gets its button-up even when the click must not count, so that it can leave its
    // pressed state; the container just keeps the anchor to itself meanwhile.
    m_container.setClicksEnabled(onPressedLink && !selected);
    document->on_lbutton_up(x, y, event->position().toPoint().x(), event->position().toPoint().y(),
                            boxes);
    m_container.setClicksEnabled(true);
    // The library reports clicks on anchors only, so a span that stands for a page link is handled
    // here, its text serving as the title.
    if (onPressedLink && !selected && link && isPageLink(link)) {
        litehtml::tstring text;
        const_cast<litehtml::element *>(link)->get_text(text);
        const QString title = QString::fromStdString(text).simplified();
        if (!title.isEmpty())
            emit pageLinkActivated(title);
    }
    if (!boxes.empty()) {
        group->picture = QImage();
        viewport()->update();
    }
}

void ULLiteView::mouseMoveEvent(QMouseEvent *event)
{
    extendSelection(event);
    int x = 0;
    int y = 0;
    Group *group = groupUnder(event->position().toPoint(), &x, &y);
    const int index = group ? int(group - m_groups.data()) : -1;
    litehtml::position::vector boxes;
    // Documents know nothing of each other, so the one being left has to be told. The index dates
    // from an earlier event, hence the checks on its range and on the document.
    if (m_hoveredGroup >= 0 && m_hoveredGroup != index &&
        size_t(m_hoveredGroup) < m_groups.size() && m_groups[size_t(m_hoveredGroup)].document) {
        Group &left = m_groups[size_t(m_hoveredGroup)];
        left.document->on_mouse_leave(boxes);
        if (!boxes.empty())
            left.picture = QImage();
    }
    m_hoveredGroup = index;
    if (group)
        group->document->on_mouse_over(x, y, event->position().toPoint().x(),
                                       event->position().toPoint().y(), boxes);
    if (group && !boxes.empty())
        group->picture = QImage();
    // The container holds the last cursor the library asked for, so it is read after
    // on_mouse_over.
    viewport()->setCursor(m_container.cursor() == QLatin1String("pointer") ? Qt::PointingHandCursor
                                                                           : Qt::ArrowCursor);
    if (!boxes.empty())
        viewport()->update();
}

void ULLiteView::leaveEvent(QEvent *event)
{
    // No move event follows once the pointer is outside the widget, so the hover look is taken off
    // here.
    if (m_hoveredGroup >= 0 && size_t(m_hoveredGroup) < m_groups.size() &&
        m_groups[size_t(m_hoveredGroup)].document) {
        litehtml::position::vector boxes;
        Group &left = m_groups[size_t(m_hoveredGroup)];
        left.document->on_mouse_leave(boxes);
        if (!boxes.empty()) {
            left.picture = QImage();
            viewport()->update();
        }
    }
    m_hoveredGroup = -1;
    QAbstractScrollArea::leaveEvent(event);
}
