#pragma once

#include "ULMarkdownCommands.h"

#include <QList>
#include <QString>

class QTextBlock;

#include <optional>

// What the text view reads of the Markdown under the caret as the writer types: the list item
// that Enter continues, and the "[[Title]]" links to other pages. Pure functions of a text, so
// that the cases can be listed in a table without a widget.
namespace ULPageMarkup {

// What Enter does in a list item, as one edit: at the end of an item (or in its middle), a new
// line with the item's quote markers, indentation and marker ("1." gives "2.", a task item an
// unchecked one); on an item with nothing written after its marker, the marker goes and the
// line is left as an empty line of what held the list (its quote markers, if any). nullopt
// when the caret is on no list item, or before the item's text begins: Enter is a plain one.
// The caller knows whether the line is inside a fenced code block, where lists are text.
std::optional<ULTextEdit> listBreak(const QString &text, ULTextRange selection);

// A "[[Title]]" link of a line: where it lies in the line (brackets included) and its title,
// trimmed. Not in a code span, not after a backslash, not a blank title, no bracket inside.
struct PageLink
{
    ULTextRange range;
    QString title;
};
// The link the column `column` of `line` is in (from its first bracket to its last), or nullopt.
std::optional<PageLink> pageLinkAt(const QString &line, int column);
// Every link of the line, in order.
QList<PageLink> pageLinksIn(const QString &line);

// Whether a fenced code block is open at the start of `block` (only the lines that begin with a
// fence's character are read whole).
bool isInsideCodeFence(const QTextBlock &block);

} // namespace ULPageMarkup
