#include "ULLiteView.h"

#include "ULLiteBreaks.h"
#include "ULLiteJustify.h"
#include "ULMarkdown.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Only letters, digits and hyphens of a language code reach the markup we build around a group.
QString safeLanguage(const QString &language)
{
    QString out;
    for (const QChar c : language) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'-')
            out.append(c);
    }
    return out;
}

litehtml::position clipOf(const QRect &r)
{
    return litehtml::position(r.x(), r.y(), r.width(), r.height());
}

} // namespace

ULLiteView::ULLiteView(QWidget *parent) : QAbstractScrollArea(parent)
{
    installAccessibility();
    setFrameShape(QFrame::NoFrame);
    // A click gives the page the keyboard, for Select All, Copy and Shift with the arrows.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    m_container.setAnchorHandler([this](const QUrl &url) { emit linkActivated(url); });
    m_prepareTimer = new QTimer(this);
    m_prepareTimer->setSingleShot(true);
    m_prepareTimer->setInterval(0);
    connect(m_prepareTimer, &QTimer::timeout, this, &ULLiteView::prepareNeighbours);
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setSingleShot(true);
    m_layoutTimer->setInterval(0);
    connect(m_layoutTimer, &QTimer::timeout, this, &ULLiteView::layOutPending);
    setDocument(QString(), QUrl());
}

ULLiteView::~ULLiteView()
{
    // The documents call back into the container while they go.
    m_groups.clear();
}

void ULLiteView::setDocument(const QString &html, const QUrl &baseURL)
{
    m_document = ULHTMLBlocks::parseDocument(html, ULMarkdown::contentElementId());
    m_container.setBaseURL(baseURL);
    m_container.setLanguage(m_document.language);
    m_container.clearImages();
    m_groups.clear();
    m_context = std::make_unique<litehtml::context>();
    m_context->load_master_stylesheet(ULLiteContainer::defaultStyleSheet());
    // The page's own rules are read once and given to every group (rules given as the master
    // style sheet would lose their :before and :after content).
    m_pageStyles = std::make_unique<litehtml::css>();
    if (m_document.hasContentElement) {
        const QByteArray css = ULHTMLBlocks::normalizedStyleSheet(m_document.styleSheet).toUtf8();
        m_pageStyles->parse_stylesheet(css.constData(), "", std::shared_ptr<litehtml::document>(),
                                       litehtml::media_query_list::ptr());
        m_pageStyles->sort_selectors();
    }
    QStringList blocks;
    if (m_document.hasContentElement) {
        for (QStringView block : ULHTMLBlocks::topLevelBlocks(m_document.content))
            blocks.append(block.toString());
    } else {
        // Someone else's document is shown whole, with its own style sheets, as one group.
        m_document.content = html;
    }
    m_blockGroups.setBlocks(blocks);
    m_selectionAnchor = m_selectionFocus = TextPosition();
    m_selecting = false;
    m_groupsLaidOut = 0;
    ++m_documentsLoaded;
    loadWhole();
    verticalScrollBar()->setValue(0);
}

void ULLiteView::loadWhole()
{
    m_groups =
        std::vector<Group>(m_document.hasContentElement ? m_blockGroups.groups().size() : 1);
    m_width = layoutWidth();
    m_height = viewport()->height();
    m_container.setViewportSize(m_width, m_height);
    // The page shows as soon as its top is laid out: twice the view's height of it. The rest is
    // parsed and laid out in idle time, with heights guessed from the length of its HTML until
    // then, so that a novel opens as fast as a chapter.
    int height = 0;
    qsizetype characters = 0;
    size_t i = 0;
    for (; i < m_groups.size() && (height < 2 * m_height || i < 2); ++i) {
        m_groups[i].first = i == 0;
        m_groups[i].last = i + 1 == m_groups.size();
        layOut(m_groups[i]);
        height += m_groups[i].height;
        characters += charactersOf(i);
    }
    const double perCharacter = characters > 0 ? double(height) / characters : 0.1;
    for (; i < m_groups.size(); ++i) {
        Group &group = m_groups[i];
        group.measuredHeight = qMax(1, int(std::lround(charactersOf(i) * perCharacter)));
        group.basisWidth = m_width;
        group.height = group.measuredHeight;
    }
    placeGroups();
    updateScrollRange();
    viewport()->update();
    const bool more = hasPendingLayout();
    releaseFarDocuments(!more);
    if (more)
        m_layoutTimer->start();
}

qsizetype ULLiteView::charactersOf(size_t index) const
{
    return m_document.hasContentElement ? m_blockGroups.groups().at(index).characters
                                        : m_document.content.size();
}

void ULLiteView::layOut(Group &group)
{
    parse(group);
    render(group);
}

void ULLiteView::render(Group &group)
{
    if (!group.document)
        return;
    group.document->render(m_width);
    if (group.document->root())
        ULLiteJustify::justify(group.document->root());
    group.laidOutWidth = m_width;
    group.unloaded = false;
    group.basisWidth = m_width;
    group.measuredHeight = group.document->height();
    group.height = group.measuredHeight;
    group.picture = QImage();
    group.runs.reset();
    ++m_groupsLaidOut;
}

void ULLiteView::parse(Group &group)
{
    QByteArray html;
    if (!m_document.hasContentElement) {
        html = m_document.content.toUtf8();
    } else {
        html.reserve(ULBlockGroups::GroupSize * 2);
        html += "<html lang=\"" + safeLanguage(m_document.language).toUtf8() + "\"><body";
        if (!group.first || !group.last) {
            html += " style=\"";
            if (!group.first)
                html += "padding-top:0;";
            if (!group.last)
                html += "padding-bottom:0;";
            html += "\"";
        }
        html += "><div id=\"" + ULMarkdown::contentElementId().toUtf8() + "\">";
        const ULBlockGroups::Group &blocks = m_blockGroups.groups().at(indexOf(group));
        for (qsizetype i = blocks.firstBlock; i < blocks.firstBlock + blocks.blockCount; ++i)
            html += ULLiteBreaks::prepared(m_blockGroups.blocks().at(i)).toUtf8();
        html += "</div></body></html>";
    }
    group.document = litehtml::document::createFromUTF8(html.constData(), &m_container,
                                                        m_context.get(), m_pageStyles.get());
}

void ULLiteView::placeGroups()
{
    int top = 0;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        Group &group = m_groups[i];
        const bool first = i == 0;
        const bool last = i + 1 == m_groups.size();
        if (group.first != first || group.last != last) {
            group.first = first;
            group.last = last;
            // A group not parsed yet, or let go of, is laid out with its new padding in its turn.
            if (group.document)
                layOut(group);
            else
                group.laidOutWidth = -1;
        }
        group.top = top;
        top += group.height;
    }
}

int ULLiteView::layoutWidth() const
{
    // The page is laid out as if the scroll bar were there, so that its appearing when the page
    // grows past the view does not lay the whole page out again.
    int width = viewport()->width();
    if (!verticalScrollBar()->isVisible())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return qMax(1, width);
}

ULLiteView::Anchor ULLiteView::anchorAtTop() const
{
    Anchor anchor;
    const int scroll = verticalScrollBar()->value();
    anchor.group = groupAt(scroll);
    if (anchor.group >= 0) {
        const Group &group = m_groups[size_t(anchor.group)];
        anchor.offset = group.height > 0 ? double(scroll - group.top) / group.height : 0.0;
    }
    return anchor;
}

void ULLiteView::restoreAnchor(const Anchor &anchor)
{
    if (anchor.group < 0 || size_t(anchor.group) >= m_groups.size())
        return;
    const Group &group = m_groups[size_t(anchor.group)];
    verticalScrollBar()->setValue(group.top + int(std::lround(anchor.offset * group.height)));
}

void ULLiteView::restack(const Anchor &anchor)
{
    placeGroups();
    updateScrollRange();
    restoreAnchor(anchor);
}

void ULLiteView::ensureLaidOut()
{
    const int width = layoutWidth();
    if (width == m_width && viewport()->height() == m_height)
        return;
    const bool widthChanged = width != m_width;
    const Anchor anchor = anchorAtTop();
    m_width = width;
    m_height = viewport()->height();
    m_container.setViewportSize(m_width, m_height);
    if (widthChanged) {
        // Only the groups in view are laid out again now; the others keep a height scaled to the
        // new width until the idle time lays them out, a few at a time, so that dragging the
        // divider beside a novel stays smooth.
        for (Group &group : m_groups) {
            if (group.basisWidth > 0 && group.basisWidth != m_width)
                group.height = qMax(1, int(std::lround(double(group.measuredHeight) *
                                                       group.basisWidth / m_width)));
        }
    }
    restack(anchor);
    layOutInView();
}

bool ULLiteView::needsLayout(const Group &group) const
{
    // A group let go of far from the view keeps its measured height: it needs its document again
    // only to be drawn, not to be laid out.
    return (!group.document && !group.unloaded) || group.laidOutWidth != m_width;
}

void ULLiteView::layOutAgain(Group &group)
{
    if (group.document)
        render(group);
    else
        layOut(group);
}

bool ULLiteView::hasPendingLayout() const
{
    return std::any_of(m_groups.begin(), m_groups.end(),
                       [this](const Group &group) { return needsLayout(group); });
}

void ULLiteView::layOutInView()
{
    // Laying out a group changes its height and so what is in view: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const int scroll = verticalScrollBar()->value();
        const int from = qMax(0, groupAt(scroll) - 1);
        const int to = qMin(int(m_groups.size()) - 1, groupAt(scroll + m_height) + 1);
        if (from > to || groupAt(scroll) < 0)
            break;
        const Anchor anchor = anchorAtTop();
        bool changed = false;
        for (int i = from; i <= to; ++i) {
            Group &group = m_groups[size_t(i)];
            if (needsLayout(group)) {
                layOutAgain(group);
                changed = true;
            }
        }
        if (!changed)
            break;
        restack(anchor);
    }
    if (hasPendingLayout())
        m_layoutTimer->start();
}

void ULLiteView::layOutPending()
{
    QElapsedTimer clock;
    clock.start();
    // What the view shows comes first: it may have been scrolled to since the last slice.
    layOutInView();
    const Anchor anchor = anchorAtTop();
    for (Group &group : m_groups) {
        if (!needsLayout(group))
            continue;
        layOutAgain(group);
        // A slice of the idle time, so that typing and scrolling never wait long.
        if (clock.elapsed() >= 8)
            break;
    }
    restack(anchor);
    viewport()->update();
    if (hasPendingLayout())
        m_layoutTimer->start();
}

void ULLiteView::finishLayout()
{
    ensureLaidOut();
    const Anchor anchor = anchorAtTop();
    for (Group &group : m_groups) {
        if (needsLayout(group))
            layOutAgain(group);
    }
    restack(anchor);
    m_layoutTimer->stop();
}

void ULLiteView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(qMax(1, viewport()->height()));
    const int height = m_groups.empty() ? 0 : m_groups.back().top + m_groups.back().height;
    bar->setRange(0, qMax(0, height - viewport()->height()));
}

bool ULLiteView::replaceContent(const QString &html)
{
    if (!m_document.hasContentElement)
        return false;
    ensureLaidOut();
    const std::optional<ULBlockGroups::Change> change =
        m_blockGroups.replaceBlocks(ULHTMLBlocks::topLevelBlocks(html));
    m_document.content = html;
    if (!change)
        return true;
    // The groups that held the selection are gone or moved.
    if (hasSelection())
        clearSelection();
    m_selectionAnchor = m_selectionFocus = TextPosition();
    m_selecting = false;
    const auto first = m_groups.begin() + qsizetype(change->firstGroup);
    m_groups.erase(first, first + qsizetype(change->removed));
    m_groups.insert(m_groups.begin() + qsizetype(change->firstGroup), change->inserted, Group());
    for (size_t i = change->firstGroup; i < change->firstGroup + change->inserted; ++i) {
        m_groups[i].first = i == 0;
        m_groups[i].last = i + 1 == m_groups.size();
        layOut(m_groups[i]);
    }
    placeGroups();
    updateScrollRange();
    viewport()->update();
    return true;
}

void ULLiteView::scrollToFraction(double fraction)
{
    ensureLaidOut();
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(int(std::lround(qBound(0.0, fraction, 1.0) * bar->maximum())));
}

int ULLiteView::groupAt(int documentY) const
{
    if (m_groups.empty())
        return -1;
    const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), documentY,
                                        [](int y, const Group &group) { return y < group.top; });
    if (after == m_groups.begin())
        return 0;
    return int(after - m_groups.begin()) - 1;
}

void ULLiteView::paintPage(QPainter &painter, const QRect &area)
{
    painter.fillRect(area, palette().color(QPalette::Base));
    const int scroll = verticalScrollBar()->value();
    const int from = groupAt(scroll + area.top());
    if (from < 0)
        return;
    int to = from;
    for (size_t i = size_t(from); i < m_groups.size(); ++i) {
        Group &group = m_groups[i];
        const int y = group.top - scroll;
        if (y > area.bottom())
            break;
        drawGroup(painter, group, y, area);
        paintSelection(painter, i, y, area);
        to = int(i);
    }
    // Pictures of groups well out of view are let go; those next to it stay for the next step.
    const int visibleFrom = groupAt(scroll);
    const int visibleTo = groupAt(scroll + viewport()->height());
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const int index = int(i);
        if ((index < qMin(from, visibleFrom) - 1 || index > qMax(to, visibleTo) + 1) &&
            !m_groups[i].picture.isNull())
            m_groups[i].picture = QImage();
    }
}

bool ULLiteView::ensureDocument(Group &group)
{
    if (group.document)
        return true;
    if (!group.unloaded)
        return false;
    // Let go of while far from the view: parsed and laid out again, at the same width, so with
    // the same height.
    layOut(group);
    return bool(group.document);
}

void ULLiteView::releaseFarDocuments(bool trim)
{
    // Only the documents near the view are kept: the others have their heights, and a novel's
    // worth of element trees would hold tens of megabytes for nothing.
    constexpr int KeptAround = 12;
    const int scroll = verticalScrollBar()->value();
    const int from = groupAt(scroll);
    const int to = groupAt(scroll + m_height);
    if (from < 0)
        return;
    bool released = false;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        Group &group = m_groups[i];
        const int index = int(i);
        if (!group.document || group.laidOutWidth != m_width ||
            (index >= from - KeptAround && index <= to + KeptAround))
            continue;
        group.document.reset();
        group.picture = QImage();
        group.unloaded = true;
        released = true;
    }
#ifdef __GLIBC__
    // The freed trees are many small blocks: give the pages they leave back to the system.
    if (released && trim)
        malloc_trim(0);
#else
    Q_UNUSED(released);
    Q_UNUSED(trim);
#endif
}

QSize ULLiteView::pictureSize(const Group &group) const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(m_width * ratio)), int(std::ceil(group.height * ratio)));
}

bool ULLiteView::ensurePicture(Group &group)
{
    // Very tall groups (one long block of code, say) are drawn straight, not kept as pictures.
    constexpr int MaximumPictureHeight = 4000;
    if (group.height <= 0 || group.height > MaximumPictureHeight || !ensureDocument(group))
        return false;
    const qreal ratio = devicePixelRatioF();
    const QSize size = pictureSize(group);
    if (group.picture.size() == size)
        return true;
    group.picture = QImage(size, QImage::Format_RGB32);
    group.picture.setDevicePixelRatio(ratio);
    group.picture.fill(palette().color(QPalette::Base));
    QPainter picture(&group.picture);
    picture.setRenderHint(QPainter::TextAntialiasing);
    const litehtml::position whole(0, 0, m_width, group.height);
    group.document->draw(reinterpret_cast<litehtml::uint_ptr>(&picture), 0, 0, &whole);
    return true;
}

void ULLiteView::drawGroup(QPainter &painter, Group &group, int y, const QRect &area)
{
    if (!ensureDocument(group))
        return;
    if (ensurePicture(group)) {
        const QRect target = area.intersected(QRect(0, y, m_width, group.height));
        if (target.isEmpty())
            return;
        const qreal ratio = group.picture.devicePixelRatio();
        if (ratio == 1.0) {
            // Pixel for pixel: a plain copy.
            painter.drawImage(target.topLeft(), group.picture, target.translated(0, -y));
        } else {
            const QRectF source(target.x() * ratio, (target.y() - y) * ratio,
                                target.width() * ratio, target.height() * ratio);
            painter.drawImage(QRectF(target), group.picture, source);
        }
        return;
    }
    m_container.setPaintArea(area);
    const litehtml::position clip = clipOf(area);
    group.document->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, y, &clip);
    m_container.setPaintArea(QRect());
}

void ULLiteView::prepareNeighbours()
{
    // The groups just above and below the view are drawn while nothing else happens, one at a
    // time, so that the next wheel step finds them ready.
    const int scroll = verticalScrollBar()->value();
    const int from = groupAt(scroll);
    const int to = groupAt(scroll + viewport()->height());
    if (from < 0)
        return;
    for (const int index : {to + 1, from - 1}) {
        if (index < 0 || size_t(index) >= m_groups.size())
            continue;
        Group &group = m_groups[size_t(index)];
        if (group.picture.size() != pictureSize(group) && ensurePicture(group)) {
            m_prepareTimer->start();
            return;
        }
    }
    if (!hasPendingLayout())
        releaseFarDocuments(true);
}

void ULLiteView::paintEvent(QPaintEvent *event)
{
    ensureLaidOut();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, event->rect());
    m_prepareTimer->start();
}

QImage ULLiteView::grabPage()
{
    ensureLaidOut();
    QImage image(viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, image.rect());
    return image;
}

void ULLiteView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // What was at the top of the view stays there at the new width.
    ensureLaidOut();
}

void ULLiteView::scrollContentsBy(int dx, int dy)
{
    // What stays in view moves; only the strip that comes in is drawn.
    viewport()->scroll(dx, dy);
    // While groups wait to be laid out, the next slice of idle time takes the ones now in view
    // first (not now, inside the scroll).
    if (m_layoutTimer->isActive())
        m_layoutTimer->start();
}
