#include "ULLiteJustify.h"

#include <QtGlobal>

#include <climits>
#include <cstring>

namespace {

// Spreads the words of one line so that it fills its block.
void justifyLine(const std::vector<litehtml::element::ptr> &line, int right)
{
    // Spaces at either end of a line do not stretch.
    size_t first = 0;
    size_t last = line.size();
    while (first < last && line[first]->is_white_space())
        ++first;
    while (last > first && line[last - 1]->is_white_space())
        --last;
    if (last - first < 3)
        return;
    const litehtml::position end = line[last - 1]->get_placement();
    const int extra = right - (end.x + end.width);
    int gaps = 0;
    for (size_t i = first; i < last; ++i)
        gaps += line[i]->is_white_space() ? 1 : 0;
    // A line far too short is one that the layout could not fill; leave it as it is.
    if (gaps == 0 || extra <= 0 || extra > right / 3)
        return;
    int shift = 0;
    int gap = 0;
    for (size_t i = first; i < last; ++i) {
        if (line[i]->is_white_space()) {
            // The space moves with the word before it and widens to the next one, so that a
            // selection over the line has no holes.
            const int before = shift;
            shift = int(qint64(extra) * ++gap / gaps);
            line[i]->get_position().x += before;
            line[i]->get_position().width += shift - before;
            continue;
        }
        line[i]->get_position().x += shift;
    }
}

// A space that the layout carried over to the start of a line would indent it: the line starts
// at its first word instead. Spaces at either end of a line take no room.
void dropLeadingSpaces(const std::vector<litehtml::element::ptr> &line)
{
    for (size_t i = line.size(); i > 0 && line[i - 1]->is_white_space(); --i)
        line[i - 1]->get_position().width = 0;
    size_t first = 0;
    while (first < line.size() && line[first]->is_white_space())
        ++first;
    if (first == 0 || first == line.size())
        return;
    const int dx = line[first]->get_placement().x - line[0]->get_placement().x;
    for (size_t i = 0; i < first; ++i)
        line[i]->get_position().width = 0;
    if (dx <= 0)
        return;
    for (size_t i = first; i < line.size(); ++i)
        line[i]->get_position().x -= dx;
}

} // namespace

namespace ULLiteJustify {

void collectInline(const litehtml::element::ptr &element, std::vector<litehtml::element::ptr> &out)
{
    const size_t count = element->get_children_count();
    for (size_t i = 0; i < count; ++i) {
        const litehtml::element::ptr child = element->get_child(int(i));
        if (!child)
            continue;
        const litehtml::style_display display = child->get_display();
        if (display == litehtml::display_block || display == litehtml::display_list_item ||
            display == litehtml::display_table || display == litehtml::display_inline_block) {
            // Blocks inside are justified on their own; an inline block is one piece.
            if (display == litehtml::display_inline_block)
                out.push_back(child);
            continue;
        }
        if (child->get_children_count() > 0)
            collectInline(child, out);
        else
            out.push_back(child);
    }
}

void justify(const litehtml::element::ptr &element)
{
    const size_t count = element->get_children_count();
    bool hasInline = false;
    for (size_t i = 0; i < count; ++i) {
        const litehtml::element::ptr child = element->get_child(int(i));
        const litehtml::style_display display = child->get_display();
        if (display == litehtml::display_block || display == litehtml::display_list_item)
            justify(child);
        else
            hasInline = true;
    }
    if (!hasInline)
        return;
    const char *align = element->get_style_property("text-align", true, "left");
    const bool justified = align && std::strcmp(align, "justify") == 0;
    std::vector<litehtml::element::ptr> leaves;
    collectInline(element, leaves);
    const litehtml::position box = element->get_placement();
    const int right = box.x + box.width;
    std::vector<litehtml::element::ptr> line;
    int previousX = INT_MIN;
    for (const litehtml::element::ptr &leaf : leaves) {
        if (leaf->is_break()) {
            dropLeadingSpaces(line);
            line.clear();
            previousX = INT_MIN;
            continue;
        }
        const int x = leaf->get_placement().x;
        if (x < previousX && !line.empty()) {
            // The line wrapped: the one before it is full and is spread.
            dropLeadingSpaces(line);
            if (justified)
                justifyLine(line, right);
            line.clear();
        }
        line.push_back(leaf);
        previousX = x;
    }
    dropLeadingSpaces(line);
}

} // namespace ULLiteJustify
