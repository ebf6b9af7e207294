/*
 * Gives the view its text selection. The element tree of a group is flattened into one string and
 * a list of runs, each tying a stretch of that string to its box on the page. A position is a
 * group index and an offset into that group's string: the mouse is turned into one through
 * positionAt() and offsetAt(), and setSelection() stores the anchor and the focus. Copying and
 * painting sort these two ends and read the same runs back. They all get them from runsOf(), which
 * lays the group out first if needed and keeps the result.
 */
#include "ULLiteSelection.h"

#include "ULLiteContainer.h"
#include "ULLiteView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool isBlock(litehtml::style_display display)
{
    // Whatever is not listed counts as a block, table rows and cells included; collectInto() has
    // already skipped display_none.
    switch (display) {
    case litehtml::display_inline:
    case litehtml::display_inline_block:
    case litehtml::display_inline_text:
    case litehtml::display_inline_table:
        return false;
    default:
        return true;
    }
}

// Ends what was written so far with `separator` ("\n" or "\n\n"), once however many blocks end
// there together.
void separate(ULLiteRuns &out, const QString &separator)
{
    // Nothing is written yet, so the text does not start with empty lines.
    if (out.text.isEmpty())
        return;
    // Only the text is shortened: the run of a removed space keeps its offsets, and collect()
    // later trims those that reach past the end.
    while (out.text.endsWith(u' '))
        out.text.chop(1);
    int newlines = 0;
    while (newlines < out.text.size() && out.text.at(out.text.size() - 1 - newlines) == u'\n')
        ++newlines;
    // Adds only the line feeds still missing: after a list item has left one, the end of its list
    // asks for two and adds one, and a paragraph that follows adds none.
    for (int i = newlines; i < separator.size(); ++i)
        out.text.append(u'\n');
}

// Text and run are appended together, so that a run's start is the text's length just before it.
// The box is relative to the group's document, not to the page. A font of 0 marks spaces and
// breaks, which are never measured by character and never taken for words.
void add(ULLiteRuns &out, const litehtml::element::ptr &leaf, const QString &text,
         litehtml::uint_ptr font)
{
    const litehtml::position place = leaf->get_placement();
    ULLiteRun run;
    run.box = QRect(place.x, place.y, place.width, place.height);
    run.start = int(out.text.size());
    run.length = int(text.size());
    run.font = font;
    out.text.append(text);
    out.runs.push_back(run);
}

void collectInto(const litehtml::element::ptr &element, ULLiteRuns &out)
{
    const size_t count = element->get_children_count();
    for (size_t i = 0; i < count; ++i) {
        const litehtml::element::ptr child = element->get_child(int(i));
        if (!child || child->get_display() == litehtml::display_none)
            continue;
        // A line break is one line feed, whatever display the style sheet gives it: taken as a
        // block it would copy as an empty line between the two.
        if (child->is_break()) {
            add(out, child, QStringLiteral("\n"), 0);
            continue;
        }
        if (isBlock(child->get_display())) {
            const char *tag = child->get_tagName();
            // List items, cells and rows stand on lines of their own; other blocks are set apart
            // by an empty line.
            const bool line = child->get_display() == litehtml::display_list_item ||
                              child->get_display() == litehtml::display_table_cell ||
                              (tag && std::strcmp(tag, "tr") == 0);
            // Separated before as well as after, because inline text may stand directly in front
            // of the block.
            separate(out, line ? QStringLiteral("\n") : QStringLiteral("\n\n"));
            collectInto(child, out);
            separate(out, line ? QStringLiteral("\n") : QStringLiteral("\n\n"));
            continue;
        }
        if (child->get_children_count() > 0) {
            collectInto(child, out);
            continue;
        }
        if (child->is_break()) {
            add(out, child, QStringLiteral("\n"), 0);
        } else if (child->is_white_space()) {
            // Spaces are collapsed: one at the start, after another space or after a line feed is
            // dropped and gets no run either.
            if (!out.text.isEmpty() && !out.text.endsWith(u' ') && !out.text.endsWith(u'\n'))
                add(out, child, QStringLiteral(" "), 0);
        } else {
            litehtml::tstring text;
            child->get_text(text);
            // A leaf without text, such as a picture, gets no run, so it cannot be selected.
            if (!text.empty())
                add(out, child, QString::fromUtf8(text.c_str()), child->get_font());
        }
    }
}

int widthOf(const QString &text, litehtml::uint_ptr font, ULLiteContainer &container)
{
    return container.text_width(text.toUtf8().constData(), font);
}

} // namespace

namespace ULLiteSelection {

ULLiteRuns collect(const litehtml::element::ptr &root)
{
    ULLiteRuns out;
    if (root)
        collectInto(root, out);
    while (out.text.endsWith(u'\n') || out.text.endsWith(u' '))
        out.text.chop(1);
    // Lengths are cut to the trimmed text. For "Hi", a space and a break, the text shrinks from 4
    // characters to 2: the space at 2 gets length 0, and the break at 3 would get -1 without the
    // lower bound.
    for (ULLiteRun &run : out.runs)
        run.length = std::max(0, std::min(run.length, int(out.text.size()) - run.start));
    return out;
}

// Gives the x of an offset measured from the run's left edge. Offsets outside the run are clamped
// to its edges, so paintSelection() can pass the ends of the whole selection for each run.
int xOf(const ULLiteRuns &runs, const ULLiteRun &run, int offset, ULLiteContainer &container)
{
    if (offset <= run.start)
        return 0;
    // The box's width is used rather than a measured one, since justification may have widened a
    // space.
    if (offset >= run.start + run.length || !run.font)
        return run.box.width();
    return std::min(run.box.width(),
                    widthOf(runs.text.mid(run.start, offset - run.start), run.font, container));
}

// Finds the offset nearest to a point in the group's coordinates. It picks the closest line first,
// then the run under x, and falls back to the line's ends or the nearest run edge, so a point in a
// margin still gives a position.
int offsetAt(const ULLiteRuns &runs, int x, int y, ULLiteContainer &container)
{
    const ULLiteRun *nearest = nullptr;
    int nearestDistance = INT_MAX;
    for (const ULLiteRun &run : runs.runs) {
        // Breaks and spaces without width cover nothing and cannot be hit.
        if (run.box.isEmpty())
            continue;
        const int distance = y < run.box.top()      ? run.box.top() - y
                             : y > run.box.bottom() ? y - run.box.bottom()
                                                    : 0;
        // Strictly less, so the earlier run wins a tie. Between a line ending at 19 and one
        // starting at 24, y 21 is 2 away from the upper and 3 from the lower, and takes the upper.
        if (distance < nearestDistance) {
            nearest = &run;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return 0;
    // The runs of that line, the one under x or the nearest across.
    const int lineTop = nearest->box.top();
    const int lineBottom = nearest->box.bottom();
    const ULLiteRun *first = nullptr;
    const ULLiteRun *last = nullptr;
    for (const ULLiteRun &run : runs.runs) {
        // A run belongs to the line if it overlaps the nearest box vertically, so words of
        // different heights stay together.
        if (run.box.isEmpty() || run.box.bottom() < lineTop || run.box.top() > lineBottom)
            continue;
        if (!first)
            first = &run;
        last = &run;
        if (x < run.box.left() || x > run.box.right())
            continue;
        // A space is split in the middle: in one 6 wide, 2 pixels in gives its start and 3 pixels
        // in its end.
        if (!run.font)
            return x - run.box.left() < run.box.width() / 2 ? run.start : run.start + run.length;
        int best = run.start;
        int bestDistance = INT_MAX;
        // Tries every character edge, the end of the run included. With edges at 0, 8 and 15, a
        // click at 11 is 3 from the second and 4 from the third, so it lands after the first
        // character.
        for (int offset = run.start; offset <= run.start + run.length; ++offset) {
            // Offsets count UTF-16 units; stopping before a low surrogate would cut a character in
            // two.
            if (offset < run.start + run.length && runs.text.at(offset).isLowSurrogate())
                continue;
            const int distance = std::abs(run.box.left() + xOf(runs, run, offset, container) - x);
            if (distance < bestDistance) {
                best = offset;
                bestDistance = distance;
            }
        }
        return best;
    }
    if (first && x < first->box.left())
        return first->start;
    if (last && x > last->box.right())
        return last->start + last->length;
    // Between two runs of the line (a gap the justification opened): the nearer edge.
    int best = first ? first->start : 0;
    int bestDistance = INT_MAX;
    for (const ULLiteRun &run : runs.runs) {
        if (run.box.isEmpty() || run.box.bottom() < lineTop || run.box.top() > lineBottom)
            continue;
        // With one run ending at 59 and the next starting at 70, x 63 is 4 from the first and 7
        // from the second, and gives the end of the first.
        for (const auto &[edge, offset] : {std::pair(run.box.left(), run.start),
                                           std::pair(run.box.right(), run.start + run.length)}) {
            if (std::abs(edge - x) < bestDistance) {
                bestDistance = std::abs(edge - x);
                best = offset;
            }
        }
    }
    return best;
}

// Takes the run as the word, since the layout makes a leaf of each word. The end is exclusive: in
// "one two", offset 5 gives 4 to 7, while offset 3 is the space and gives the empty range 3 to 3.
std::pair<int, int> wordAround(const ULLiteRuns &runs, int offset)
{
    for (const ULLiteRun &run : runs.runs) {
        if (run.font && offset >= run.start && offset < run.start + run.length)
            return {run.start, run.start + run.length};
    }
    return {offset, offset};
}

} // namespace ULLiteSelection

const ULLiteRuns *ULLiteView::runsOf(size_t index)
{
    // A negative group index cast to size_t is larger than any count, so it is refused here too.
    if (index >= m_groups.size())
        return nullptr;
    Group &group = m_groups[index];
    // The runs hold copies of the text and boxes, so kept ones are returned without asking for the
    // document. A change of width moves the words and makes them stale.
    if (!group.runs || group.laidOutWidth != m_width) {
        if (needsLayout(group))
            layOutAgain(group);
        if (!ensureDocument(group) || !group.document)
            return nullptr;
        group.runs =
            std::make_shared<ULLiteRuns>(ULLiteSelection::collect(group.document->root()));
    }
    // The group keeps ownership: the pointer must not be held past a change of its runs.
    return group.runs.get();
}

ULLiteView::TextPosition ULLiteView::positionAt(const QPoint &point)
{
    // The scroll value leads from viewport to document, the group's top from document to group: y
    // 230 scrolled by 1000 is 1230, which is 30 in a group whose top is 1200.
    const int documentY = point.y() + verticalScrollBar()->value();
    const int index = groupAt(documentY);
    if (index < 0)
        return {};
    const ULLiteRuns *runs = runsOf(size_t(index));
    if (!runs)
        return {index, 0};
    return {index, ULLiteSelection::offsetAt(
                       *runs, point.x(), documentY - m_groups[size_t(index)].top, m_container)};
}

// Every change of selection in this code passes here. The anchor stays where the selection began
// and the focus moves, so the focus may come first. Setting the same ends again neither repaints
// nor emits, which keeps small mouse moves cheap.
void ULLiteView::setSelection(const TextPosition &anchor, const TextPosition &focus)
{
    if (anchor == m_selectionAnchor && focus == m_selectionFocus)
        return;
    m_selectionAnchor = anchor;
    m_selectionFocus = focus;
    viewport()->update();
    emit selectionChanged();
}

bool ULLiteView::hasSelection() const
{
    return !(m_selectionAnchor == m_selectionFocus);
}

void ULLiteView::clearSelection()
{
    // Collapses onto the focus rather than resetting it, so a later Shift+click or Shift+arrow
    // extends from there.
    setSelection(m_selectionFocus, m_selectionFocus);
}

QString ULLiteView::selectedText() const
{
    if (!hasSelection())
        return QString();
    // runsOf() may lay out a group and store its runs, which a const method could not do
    // otherwise.
    auto *self = const_cast<ULLiteView *>(this);
    const TextPosition from = std::min(m_selectionAnchor, m_selectionFocus);
    const TextPosition to = std::max(m_selectionAnchor, m_selectionFocus);
    QString text;
    for (int index = from.group; index <= to.group; ++index) {
        const ULLiteRuns *runs = self->runsOf(size_t(index));
        if (!runs)
            continue;
        const int start = index == from.group ? from.offset : 0;
        const int end = index == to.group ? to.offset : int(runs->text.size());
        // The text of a group is trimmed at its end, so the empty line between groups is added
        // here: "two" from the first and "Three" from the second give "two", an empty line and
        // "Three". The check on the text avoids a leading gap when the groups before gave nothing.
        if (!text.isEmpty() && start == 0)
            text += QStringLiteral("\n\n");
        text += runs->text.mid(start, std::max(0, end - start));
    }
    return text;
}

void ULLiteView::selectAll()
{
    // Comes before the groups are counted, so that the last one is taken from the finished layout.
    finishLayout();
    if (m_groups.empty())
        return;
    const ULLiteRuns *last = runsOf(m_groups.size() - 1);
    setSelection({0, 0}, {int(m_groups.size()) - 1, last ? int(last->text.size()) : 0});
}

void ULLiteView::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

bool ULLiteView::validateMenuItem(QAction *item)
{
    const QByteArray action = item->property("ulAction").toByteArray();
    if (action == "copy")
        return hasSelection();
    return true;
}

QList<std::pair<QRect, QString>> ULLiteView::textRuns()
{
    finishLayout();
    QList<std::pair<QRect, QString>> list;
    for (size_t index = 0; index < m_groups.size(); ++index) {
        const ULLiteRuns *runs = runsOf(index);
        if (!runs)
            continue;
        // Boxes are moved from the group's coordinates to the document's; scrolling is not taken
        // off.
        for (const ULLiteRun &run : runs->runs)
            list.append({run.box.translated(0, m_groups[index].top),
                         runs->text.mid(run.start, run.length)});
    }
    return list;
}

void ULLiteView::beginSelection(QMouseEvent *event)
{
    const TextPosition at = positionAt(event->position().toPoint());
    m_selecting = true;
    // Shift keeps the old anchor, so the selection grows or shrinks to the clicked point; a plain
    // press puts both ends there and so selects nothing.
    if (event->modifiers() & Qt::ShiftModifier)
        setSelection(m_selectionAnchor, at);
    else
        setSelection(at, at);
}

void ULLiteView::extendSelection(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    setSelection(m_selectionAnchor, positionAt(event->position().toPoint()));
}

bool ULLiteView::endSelection(QMouseEvent *event)
{
    if (!m_selecting)
        return false;
    // The release may lie beyond the last move reported, so its position is taken before the drag
    // ends. The result is false after a plain click, where both ends are equal.
    setSelection(m_selectionAnchor, positionAt(event->position().toPoint()));
    m_selecting = false;
    // The desktop's selection, pasted with the middle button elsewhere.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    return hasSelection();
}

void ULLiteView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const TextPosition at = positionAt(event->position().toPoint());
    const ULLiteRuns *runs = runsOf(size_t(at.group));
    if (!runs)
        return;
    const auto [start, end] = ULLiteSelection::wordAround(*runs, at.offset);
    setSelection({at.group, start}, {at.group, end});
}

void ULLiteView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const bool left = event->matches(QKeySequence::SelectPreviousChar);
    if (left || event->matches(QKeySequence::SelectNextChar)) {
        // Only the focus moves, so the same keys extend the selection or shrink it, depending on
        // the side of the anchor.
        TextPosition focus = m_selectionFocus;
        const ULLiteRuns *runs = runsOf(size_t(focus.group));
        const int length = runs ? int(runs->text.size()) : 0;
        if (left && focus.offset > 0) {
            --focus.offset;
        } else if (left && focus.group > 0) {
            // At offset 0 the focus goes to the end of the group before, and at the end of a group
            // to the start of the next. At either end of the document it stays, and setSelection()
            // does nothing.
            --focus.group;
            const ULLiteRuns *previous = runsOf(size_t(focus.group));
            focus.offset = previous ? int(previous->text.size()) : 0;
        } else if (!left && focus.offset < length) {
            ++focus.offset;
        } else if (!left && size_t(focus.group) + 1 < m_groups.size()) {
            ++focus.group;
            focus.offset = 0;
        }
        setSelection(m_selectionAnchor, focus);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Paints the part of the selection that falls in one group. The boxes are relative to the group,
// and y is added to bring them to where it is drawn.
void ULLiteView::paintSelection(QPainter &painter, size_t index, int y, const QRect &area)
{
    if (!hasSelection())
        return;
    const TextPosition from = std::min(m_selectionAnchor, m_selectionFocus);
    const TextPosition to = std::max(m_selectionAnchor, m_selectionFocus);
    if (int(index) < from.group || int(index) > to.group)
        return;
    const ULLiteRuns *runs = runsOf(index);
    if (!runs)
        return;
    const int start = int(index) == from.group ? from.offset : 0;
    // INT_MAX stands for the rest of the group; xOf() clamps it to each run's width.
    const int end = int(index) == to.group ? to.offset : INT_MAX;
    // Multiplied over light paper, the ink stays as dark as it was; screened over dark paper,
    // where multiplying would darken nothing, the light ink stays as light.
    const bool darkPaper = palette().color(QPalette::Base).lightnessF() < 0.5;
    QColor highlight = palette().color(QPalette::Highlight);
    // Lightened so that multiplying tints the paper without hiding it: a channel of 0 becomes 0.65
    // and one of 1 stays 1, so white paper keeps at least 65 % of its light.
    if (!darkPaper)
        highlight = QColor::fromRgbF(float(0.35 * highlight.redF() + 0.65),
                                     float(0.35 * highlight.greenF() + 0.65),
                                     float(0.35 * highlight.blueF() + 0.65));
    painter.save();
    painter.setCompositionMode(darkPaper ? QPainter::CompositionMode_Screen
                                         : QPainter::CompositionMode_Multiply);
    for (const ULLiteRun &run : runs->runs) {
        // Both ranges exclude their end, so a run that only touches the selection is not painted.
        if (run.box.isEmpty() || run.start + run.length <= start || run.start >= end)
            continue;
        const int left = ULLiteSelection::xOf(*runs, run, start, m_container);
        const int right = ULLiteSelection::xOf(*runs, run, end, m_container);
        const QRect box(run.box.left() + left, run.box.top() + y, right - left, run.box.height());
        if (box.intersects(area))
            painter.fillRect(box, highlight);
    }
    // Puts back the composition mode, which would otherwise blend whatever is painted next.
    painter.restore();
}
