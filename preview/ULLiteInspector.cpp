/*
 * Answers questions about a light view by reading its private state directly: the document, the
 * groups, the counters and the container. It keeps a reference, so the view must outlive the
 * inspector. Queries by selector go through findElement(), which searches the groups in order and
 * passes over those whose documents are not held, so an element of such a group is reported as
 * missing.
 */
#include "ULLiteInspector.h"

#include "ULLiteJustify.h"

#include <QScrollBar>

#include <algorithm>

ULLiteInspector::ULLiteInspector(const ULLiteView &view) : m_view(view) {}

QString ULLiteInspector::language() const
{
    return m_view.m_document.language;
}

QString ULLiteInspector::contentHTML() const
{
    return m_view.m_document.hasContentElement ? m_view.m_blockGroups.blocks().join(QString())
                                               : QString();
}

bool ULLiteInspector::hasContentElement() const
{
    return m_view.m_document.hasContentElement;
}

int ULLiteInspector::documentHeight() const
{
    // Groups lie one below the other, so the bottom of the last is the height of the whole; back()
    // must not be called on an empty list.
    return m_view.m_groups.empty() ? 0
                                   : m_view.m_groups.back().top + m_view.m_groups.back().height;
}

int ULLiteInspector::groupCount() const
{
    return int(m_view.m_groups.size());
}

int ULLiteInspector::groupsLaidOut() const
{
    return m_view.m_groupsLaidOut;
}

int ULLiteInspector::documentsHeld() const
{
    return int(std::count_if(m_view.m_groups.begin(), m_view.m_groups.end(),
                             [](const ULLiteView::Group &group) { return bool(group.document); }));
}

int ULLiteInspector::documentsLoaded() const
{
    return m_view.m_documentsLoaded;
}

std::pair<const ULLiteView::Group *, litehtml::element::ptr>
ULLiteInspector::findElement(const QString &selector) const
{
    const std::string wanted = selector.toStdString();
    for (const ULLiteView::Group &group : m_view.m_groups) {
        if (!group.document || !group.document->root())
            continue;
        // The group is returned with the element because placements are relative to the group, and
        // elementRect() needs its top.
        if (litehtml::element::ptr element = group.document->root()->select_one(wanted))
            return {&group, element};
    }
    return {nullptr, nullptr};
}

QRect ULLiteInspector::elementRect(const QString &selector) const
{
    const auto [group, element] = findElement(selector);
    if (!element)
        return QRect();
    // An inline element has no box of its own: it covers its words.
    QRect area;
    std::vector<litehtml::element::ptr> leaves;
    if (element->get_display() == litehtml::display_inline)
        ULLiteJustify::collectInline(element, leaves);
    for (const litehtml::element::ptr &leaf : leaves) {
        const litehtml::position place = leaf->get_placement();
        // Words on several lines give one bounding box: (10,20,30,16) and (0,40,50,16) unite to
        // (0,20,50,36).
        area |= QRect(place.x, place.y, place.width, place.height);
    }
    // Elements that are not inline arrive here with no leaves, and so do inline ones whose leaves
    // have no area: their own placement is used.
    if (area.isEmpty()) {
        const litehtml::position place = element->get_placement();
        area = QRect(place.x, place.y, place.width, place.height);
    }
    // With a group top of 1200 and a scroll value of 1000, an element at y 30 in its group is at
    // 230 in the viewport.
    return area.translated(0, group->top - m_view.verticalScrollBar()->value());
}

QString ULLiteInspector::elementAttribute(const QString &selector, const QString &attribute) const
{
    const auto [group, element] = findElement(selector);
    if (!element)
        return QString();
    // A missing attribute gives a null string, one that is present but empty an empty string that
    // is not null.
    const char *value = element->get_attr(attribute.toUtf8().constData());
    return value ? QString::fromUtf8(value) : QString();
}

QUrl ULLiteInspector::resolvedURL(const QString &address) const
{
    return m_view.m_container.resolvedURL(address);
}
