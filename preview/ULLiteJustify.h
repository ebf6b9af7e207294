#pragma once

#include <litehtml.h>

#include <vector>

// The layout library cannot justify text: once a document is laid out, the lines of its
// justified blocks are spread to the block's width, every line but the last one of a block and
// those ended by a line break. A line that would need more than a third of its width added is
// one the layout could not fill, and is left as it is. In every block, a line that the layout
// began with a space carried over from the line before starts at its first word.
namespace ULLiteJustify {

void justify(const litehtml::element::ptr &element);
// The leaves of a block's inline content, in reading order: words, spaces, breaks, pictures.
void collectInline(const litehtml::element::ptr &element,
                   std::vector<litehtml::element::ptr> &out);

} // namespace ULLiteJustify
