// The book's pages read as standard Markdown: CommonMark with GitHub's extensions, walked into
// the blocks that every format writes. The preview keeps its own converter; a book leaves the
// notebook the way any other reader of Markdown would show it.
#include "ULManuscriptMarkdown.h"
#include "ULManuscript.h"
#include "ULManuscriptImageFile.h"

#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <mutex>

namespace {

// cmark returns null for a node that carries no literal; here that becomes an empty string, so
// callers can append or compare it directly.
QString literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QString::fromUtf8(literal) : QString();
}

// The extensions' node types get their values when they are registered, so they cannot be case
// labels in a switch. They are recognised by name instead.
bool isType(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && qstrcmp(type, name) == 0;
}

// HTML comments are the writer's own notes: they never reach the book.
QString withoutComments(const QString &html)
{
    // Copies the stretches between comments: "a<!-- b -->c" gives "ac".
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = html.indexOf(QLatin1String("<!--"), from);
        if (open < 0)
            break;
        out += QStringView(html).mid(from, open - from);
        // The search begins after the four characters of the opening mark, so its own dashes
        // cannot serve as part of the closing one.
        const qsizetype close = html.indexOf(QLatin1String("-->"), open + 4);
        // A comment that is not closed runs to the end of the text, so what follows its opening is
        // dropped.
        if (close < 0)
            return out;
        from = close + 3;
    }
    out += QStringView(html).mid(from);
    return out;
}

// The control characters a page may hold by accident (a NUL, a terminal's escapes, a bell)
// are no text of the book: left out before parsing, as no writer could show them and the
// Markdown one would pass them on as character references. Tab, line feed and return stay.
QByteArray withoutControls(const QByteArray &utf8)
{
    QByteArray kept;
    kept.reserve(utf8.size());
    for (const char c : utf8) {
        // The cast matters where char is signed: the bytes of "é", 0xC3 0xA9, would be negative
        // there and fall below 0x20. As unsigned values they are kept, so multi-byte characters
        // stay whole.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f)
            continue;
        kept.append(c);
    }
    return kept;
}

// Parses the body with the extensions a novelist's Markdown uses. A lone "~" stays a tilde.
cmark_node *parse(const QByteArray &given, int options)
{
    const QByteArray utf8 = withoutControls(given);
    static std::once_flag registered;
    // The registration fills a table shared by the whole process, so it runs once even if several
    // threads parse at the same time.
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    cmark_parser *parser = cmark_parser_new(options);
    for (const char *name : {"table", "strikethrough", "autolink"}) {
        // An extension that is not found is passed over; its syntax then stays ordinary text.
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *root = cmark_parser_finish(parser);
    // The tree outlives its parser and belongs to the caller, which is Document here.
    cmark_parser_free(parser);
    return root;
}

// These give footnotes their own nodes, require "~~" for strike-through, and have invalid UTF-8
// replaced by U+FFFD.
constexpr int ParseOptions =
    CMARK_OPT_FOOTNOTES | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;

// Quotes nest this deep at most, as in the preview; further ">" markers are text. A line of
// fifty thousand of them cost the Markdown renderer seconds in the square of the depth, for a
// column of nothing that no book has.
QString withBoundedQuotes(const QString &body)
{
    constexpr int MaximumDepth = ULMarkdown::MaximumQuoteDepth;
    // No line can hold more markers than the whole body does, so an ordinary page is returned
    // unchanged without the scan below.
    if (body.count(u'>') <= MaximumDepth)
        return body;
    QString out;
    out.reserve(body.size() + 16);
    qsizetype start = 0;
    while (start <= body.size()) {
        qsizetype end = body.indexOf(u'\n', start);
        if (end < 0)
            end = body.size();
        int depth = 0;
        qsizetype i = start;
        for (; i < end; ++i) {
            const QChar c = body.at(i);
            if (c == u'>') {
                // The scan stops with i on the first marker beyond the limit. The backslash
                // written there makes that marker plain text, and with it the rest of the line's
                // markers.
                if (++depth > MaximumDepth)
                    break;
            } else if (c != u' ' && c != u'\t') {
                // Markers count only in the run that opens the line: in "> a > b" the depth is 1,
                // as the "a" ends the run.
                break;
            }
        }
        out += QStringView(body).mid(start, i - start);
        if (depth > MaximumDepth)
            out += u'\\';
        out += QStringView(body).mid(i, end - i);
        if (end < body.size())
            out += u'\n';
        start = end + 1;
    }
    return out;
}

// Owns the parsed tree for as long as it is in scope. Copying is off, because two owners would
// free the same nodes twice.
struct Document
{
    explicit Document(const QString &body)
        : root(parse(withBoundedQuotes(body).toUtf8(), ParseOptions))
    {
    }
    ~Document() { cmark_node_free(root); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    cmark_node *root;
};

// Flattens the parsed tree into a list of blocks. At most one block is open at a time, in
// m_current: start() opens it, append() adds runs to it, flush() finishes it and stores it.
// Nesting is held in counters and stacks that the enter and leave events move up and down. The
// state is not reset after read(), so one reader serves one page.
class TreeReader
{
public:
    TreeReader(const ULManuscriptReading &reading, const QString &notebook, const QString &page,
               ULManuscript *book)
        : m_reading(reading), m_notebook(notebook), m_page(page), m_book(book)
    {
    }

    QList<ULManuscriptBlock> read(cmark_node *root)
    {
        cmark_iter *iter = cmark_iter_new(root);
        cmark_event_type event;
        while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node *node = cmark_iter_get_node(iter);
            const bool entering = event == CMARK_EVENT_ENTER;
            // An image is handled whole on entry, before visit() can see it. Resetting the
            // iterator to the image's exit makes the next event the one that follows the image;
            // otherwise its caption would be appended a second time as text.
            if (entering && cmark_node_get_type(node) == CMARK_NODE_IMAGE) {
                image(node);
                // Its words are its caption, read already.
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                continue;
            }
            visit(node, entering);
        }
        cmark_iter_free(iter);
        // Stores a block that is still open when the walk ends. It has to come before the notes
        // are added, so that the notes stay last.
        flush();
        m_blocks += m_notes;
        return m_blocks;
    }

private:
    // Each node as the walk enters and leaves it: a block, what is inside a block, or a node of
    // the extensions (strikethrough, tables).
    void visit(cmark_node *node, bool entering)
    {
        // Each visitor returns false for a node that is not its own, which hands it to the next
        // one. A node that none of them knows, such as the document itself, changes nothing.
        if (!visitBlock(node, entering) && !visitInline(node, entering))
            visitExtension(node, entering);
    }

    // False when the node is not one of the core's blocks.
    bool visitBlock(cmark_node *node, bool entering)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            // Inside a table cell the open block is the row. Starting or flushing a paragraph
            // there would close the row before its cells are complete.
            if (m_cell)
                break;
            if (entering)
                paragraph();
            else
                flush();
            break;
        case CMARK_NODE_HEADING:
            flush();
            if (entering) {
                start(ULManuscriptBlock::Heading);
                m_current.level = cmark_node_get_heading_level(node);
            }
            break;
        // cmark sends leaf nodes an enter event and no exit, so scene breaks, code blocks and HTML
        // blocks are handled without testing the direction.
        case CMARK_NODE_THEMATIC_BREAK:
            flush();
            start(ULManuscriptBlock::SceneBreak);
            flush();
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            // start() copies the depth into a block when it opens, so what is open is stored
            // before the depth changes for the blocks to come.
            flush();
            m_quote = std::max(0, m_quote + (entering ? 1 : -1));
            break;
        case CMARK_NODE_LIST:
            list(node, entering);
            break;
        case CMARK_NODE_ITEM:
            item(entering);
            break;
        case CMARK_NODE_CODE_BLOCK:
            codeBlock(node);
            break;
        case CMARK_NODE_HTML_BLOCK:
            htmlBlock(node);
            break;
        case CMARK_NODE_FOOTNOTE_DEFINITION:
            footnoteDefinition(entering);
            break;
        default:
            return false;
        }
        return true;
    }

    void list(cmark_node *node, bool entering)
    {
        flush();
        if (entering) {
            const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
            // Zero stands for a bullet list in this stack, so an ordered list that starts at 0 is
            // counted from 1 instead.
            m_lists.append(ordered ? std::max(1, cmark_node_get_list_start(node)) : 0);
        } else if (!m_lists.isEmpty()) {
            m_lists.removeLast();
        }
    }

    // Entering an item only notes that one is due; the next paragraph() turns it into a block. The
    // number is taken and then advanced: a list starting at 3 gives 3 to its first item and leaves
    // 4 for the next. On leaving, both marks are cleared, so that text after the item is not
    // joined to it.
    void item(bool entering)
    {
        flush();
        m_itemPending = entering;
        m_itemBlock = -1;
        if (entering && !m_lists.isEmpty() && m_lists.last() > 0)
            m_itemNumber = m_lists.last()++;
        else if (entering)
            m_itemNumber = 0;
    }

    void codeBlock(cmark_node *node)
    {
        flush();
        start(ULManuscriptBlock::CodeBlock);
        QString code = literalOf(node);
        // The parser ends a code block's text with a line feed; just that one is removed, so blank
        // lines the writer left at the end remain.
        if (code.endsWith(u'\n'))
            code.chop(1);
        // append() ignores empty text and flush() drops a block without runs, so an empty code
        // block needs one space to stay in the book.
        if (code.isEmpty())
            code = QStringLiteral(" ");
        append(code, ULManuscriptSpan::Code);
        flush();
    }

    void htmlBlock(cmark_node *node)
    {
        // Raw HTML is the text that the writer typed; a comment is nothing.
        QString text = withoutComments(literalOf(node));
        while (text.endsWith(u'\n'))
            text.chop(1);
        // A block that held nothing but comments returns before paragraph() is called, so a list
        // item or a note still waiting for its first paragraph goes on waiting.
        if (text.trimmed().isEmpty())
            return;
        // Going through paragraph() lets this text become a list item, continue one, or take a
        // note's number, just as ordinary text would.
        paragraph();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                lineBreak(false);
            append(lines.at(i));
        }
        flush();
    }

    void footnoteDefinition(bool entering)
    {
        // flush() chooses between the body and the notes by m_inNote. The open block must
        // therefore be stored before the flag changes, or a note's last paragraph would land in
        // the body.
        flush();
        if (entering) {
            m_inNote = true;
            m_notePending = true;
            // The parser keeps the notes that are referred to, in the order of their first
            // reference, which is the order their numbers were given in.
            m_noteNumber = ++m_definitions;
        } else {
            m_inNote = false;
        }
    }

    // False when the node is not one of the core's inlines.
    bool visitInline(cmark_node *node, bool entering)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            append(literalOf(node));
            break;
        case CMARK_NODE_SOFTBREAK:
            lineBreak(false);
            break;
        case CMARK_NODE_LINEBREAK:
            lineBreak(true);
            break;
        case CMARK_NODE_CODE:
            append(literalOf(node), ULManuscriptSpan::Code);
            break;
        case CMARK_NODE_HTML_INLINE:
            append(withoutComments(literalOf(node)));
            break;
        case CMARK_NODE_EMPH:
            // Emphasis is counted rather than switched, so that leaving an inner emphasis does not
            // end an outer one of the same kind.
            m_italic += entering ? 1 : -1;
            break;
        case CMARK_NODE_STRONG:
            m_bold += entering ? 1 : -1;
            break;
        case CMARK_NODE_LINK:
            link(node, entering);
            break;
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            // Unlike text or code, a reference sends an exit event as well; without the test its
            // number would be written twice.
            if (entering)
                append(QString::number(noteNumber(literalOf(node))),
                       ULManuscriptSpan::Superscript);
            break;
        default:
            return false;
        }
        return true;
    }

    void link(cmark_node *node, bool entering)
    {
        // An address written as its own text (an autolink) stays as typed.
        if (entering) {
            // The exit event takes back the answer found on entry instead of working it out again,
            // which keeps m_literal balanced.
            m_addresses.append(isAddressLink(node));
            if (m_addresses.last())
                ++m_literal;
        } else if (!m_addresses.isEmpty()) {
            if (m_addresses.takeLast())
                --m_literal;
        }
    }

    void visitExtension(cmark_node *node, bool entering)
    {
        if (isType(node, "strikethrough")) {
            m_strike += entering ? 1 : -1;
        } else if (isType(node, "table_row") || isType(node, "table_header")) {
            flush();
            // The row stays open while its cells are read. Each cell borrows m_current.spans to
            // collect its runs, then hands them over to the list of cells.
            if (entering) {
                start(ULManuscriptBlock::TableRow);
                m_current.header = isType(node, "table_header") ||
                                   cmark_gfm_extensions_get_table_row_is_header(node);
            } else {
                flush();
            }
        } else if (isType(node, "table_cell")) {
            if (entering) {
                m_cell = true;
                m_current.spans.clear();
            } else {
                // flush() tidies only the block's own runs, so a cell's are finished here. An
                // empty cell is added as well, which keeps the columns of the row in step with the
                // others.
                finishSpans(m_current.spans);
                m_current.cells.append(m_current.spans);
                m_current.spans.clear();
                m_cell = false;
            }
        }
    }

    // A label gets its number at its first reference and keeps it: references to "b", "a" and "b"
    // give 1, 2 and 1.
    int noteNumber(const QString &label)
    {
        auto it = m_noteNumbers.find(label);
        if (it == m_noteNumbers.end())
            it = m_noteNumbers.insert(label, int(m_noteNumbers.size()) + 1);
        return it.value();
    }

    // A paragraph: an item's first one is the item; a note's first one begins with its number.
    void paragraph()
    {
        flush();
        // This comes before the test for a continued item, as a new item must not be joined to the
        // one before it.
        if (m_itemPending) {
            start(ULManuscriptBlock::ListItem);
            m_current.listDepth = int(m_lists.size());
            m_current.number = m_itemNumber;
            m_itemPending = false;
            return;
        }
        // A later paragraph of the same item goes on in it, after a line break.
        if (m_itemBlock >= 0 && m_itemBlock == m_blocks.size() - 1) {
            m_current = m_blocks.takeLast();
            m_open = true;
            append(QStringLiteral("\n"));
            return;
        }
        start(ULManuscriptBlock::Paragraph);
        // The flag is cleared at the first paragraph, so the later paragraphs of a long note carry
        // no number.
        if (m_inNote && m_notePending) {
            m_notePending = false;
            append(QString::number(m_noteNumber), ULManuscriptSpan::Superscript);
            append(QStringLiteral(" "));
        }
    }

    void lineBreak(bool hard)
    {
        // A hard break, which the writer marked as such, stays a break in both readings; joining
        // affects soft ones alone.
        if (hard || !m_reading.joinLines)
            append(QStringLiteral("\n"));
        else
            append(QStringLiteral(" "));
    }

    void image(cmark_node *node)
    {
        QString caption;
        cmark_iter *inner = cmark_iter_new(node);
        cmark_event_type event;
        while ((event = cmark_iter_next(inner)) != CMARK_EVENT_DONE) {
            cmark_node *child = cmark_iter_get_node(inner);
            // Emphasis inside the caption is looked through: its text nodes are met in their turn,
            // and the marks themselves add nothing.
            if (event != CMARK_EVENT_ENTER)
                continue;
            switch (cmark_node_get_type(child)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                caption += literalOf(child);
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
                caption += u' ';
                break;
            default:
                break;
            }
        }
        cmark_iter_free(inner);
        caption = caption.simplified();
        const char *url = cmark_node_get_url(node);
        const QString address = url ? QString::fromUtf8(url) : QString();
        QString reason;
        std::optional<ULManuscriptImage> found =
            m_book ? ULManuscriptImageAt(address, m_notebook, m_page, &reason) : std::nullopt;
        if (!found) {
            if (m_book)
                m_book->warnings << ULFormat(
                    ULLocalizedString("L'image « %@ » n'est pas dans le livre : %@."),
                    {address, reason});
            append(caption);
            return;
        }
        int index = -1;
        // The resolved path identifies a picture, so one used several times in the book is stored
        // once and its blocks share the index.
        for (qsizetype i = 0; i < m_book->images.size(); ++i)
            if (m_book->images.at(i).path == found->path)
                index = int(i);
        if (index < 0) {
            index = int(m_book->images.size());
            m_book->images.append(std::move(*found));
        }
        // A picture is a block of its own; the text around it goes on after it.
        const bool wasOpen = m_open;
        // Read before start() replaces m_current, as the kind is needed again to reopen the text
        // after the picture.
        const ULManuscriptBlock::Kind kind = m_current.kind;
        flush();
        start(ULManuscriptBlock::Image);
        m_current.image = index;
        if (!caption.isEmpty())
            append(caption);
        flush();
        if (wasOpen && !m_cell) {
            // After a picture inside a list item the text goes on as a paragraph, so the item's
            // bullet or number is not repeated. If no text follows, the reopened block has no runs
            // and flush() drops it.
            start(kind == ULManuscriptBlock::ListItem ? ULManuscriptBlock::Paragraph : kind);
        }
    }

    // Replaces m_current without storing it, so an open block has to be flushed first or its text
    // is lost.
    void start(ULManuscriptBlock::Kind kind)
    {
        m_current = ULManuscriptBlock();
        m_current.kind = kind;
        m_current.quoteDepth = m_quote;
        m_open = true;
    }

    unsigned style() const
    {
        unsigned s = 0;
        if (m_italic > 0)
            s |= ULManuscriptSpan::Italic;
        if (m_bold > 0)
            s |= ULManuscriptSpan::Bold;
        if (m_strike > 0)
            s |= ULManuscriptSpan::Strike;
        if (m_literal > 0)
            s |= ULManuscriptSpan::Literal;
        return s;
    }

    // Adds text in the style in force, plus the extra bits for this run alone. Text met while
    // nothing is open starts a paragraph.
    void append(const QString &text, unsigned extra = 0)
    {
        if (text.isEmpty())
            return;
        if (!m_open)
            start(ULManuscriptBlock::Paragraph);
        const unsigned s = style() | extra;
        QList<ULManuscriptSpan> &spans = m_current.spans;
        // Neighbouring runs of one style are joined, which also brings together the pieces that
        // the parser cut at brackets. A line break stays a run of its own: "a", "\n", "b" gives
        // three runs even when their style is equal.
        if (text != u"\n" && !spans.isEmpty() && spans.last().style == s &&
            spans.last().text != u"\n") {
            spans.last().text += text;
            return;
        }
        spans.append({text, s});
    }

    static bool isAddressLink(cmark_node *node)
    {
        cmark_node *child = cmark_node_first_child(node);
        if (!child || cmark_node_next(child) || cmark_node_get_type(child) != CMARK_NODE_TEXT)
            return false;
        const char *url = cmark_node_get_url(node);
        const QString address = url ? QString::fromUtf8(url) : QString();
        const QString text = literalOf(child);
        return text == address || QStringLiteral("mailto:") + text == address ||
               QStringLiteral("http://") + text == address;
    }

    // "[[name]]" gives its name, as typed; spaces around a line break, and at the ends, go.
    static void finishSpans(QList<ULManuscriptSpan> &spans)
    {
        static const QRegularExpression reference(QStringLiteral(R"(\[\[([^\[\]]+)\]\])"));
        // Each pass resolves one reference and the next goes on with the text after it. "see
        // [[Anna]] and [[Bob]]" first becomes "see ", "Anna" and " and [[Bob]]", and the third run
        // is then split in its turn.
        for (qsizetype i = 0; i < spans.size(); ++i) {
            ULManuscriptSpan &span = spans[i];
            if (span.style & (ULManuscriptSpan::Code | ULManuscriptSpan::Literal) ||
                !span.text.contains(u"[["))
                continue;
            const QRegularExpressionMatch match = reference.match(span.text);
            if (!match.hasMatch())
                continue;
            // The style and the text after the reference are copied before anything is inserted,
            // because inserting may move the list's elements and leave the span reference
            // dangling.
            const unsigned style = span.style;
            const QString after = span.text.mid(match.capturedEnd());
            const ULManuscriptSpan name{match.captured(1), style | ULManuscriptSpan::Literal};
            const bool nothingBefore = match.capturedStart() == 0;
            span.text.truncate(match.capturedStart());
            qsizetype at = i + 1;
            spans.insert(at++, name);
            if (!after.isEmpty())
                spans.insert(at, {after, style});
            // With no text before the name, the emptied run is removed and the name moves into its
            // place, so i already points at it. Otherwise i steps over the name to reach the same
            // position.
            if (nothingBefore)
                spans.removeAt(i);
            else
                ++i;
        }
        // Works back from the end until a run with real text is found: "a", "\n", " " is reduced
        // to "a".
        while (!spans.isEmpty()) {
            QString &last = spans.last().text;
            while (last.endsWith(u' '))
                last.chop(1);
            if (!last.isEmpty() && last != u"\n")
                break;
            spans.removeLast();
        }
        while (!spans.isEmpty() && (spans.first().text == u"\n" || spans.first().text == u" "))
            spans.removeFirst();
        // A run of code that opens the block keeps its leading spaces.
        if (!spans.isEmpty() && !(spans.first().style & ULManuscriptSpan::Code)) {
            QString &first = spans.first().text;
            while (first.startsWith(u' '))
                first.remove(0, 1);
            if (first.isEmpty())
                spans.removeFirst();
        }
    }

    void flush()
    {
        // With nothing open this does nothing, so callers may flush at each boundary without
        // checking.
        if (!m_open)
            return;
        m_open = false;
        if (m_current.kind != ULManuscriptBlock::CodeBlock)
            finishSpans(m_current.spans);
        // Scene breaks, pictures and table rows mean something without runs of their own. Other
        // kinds that end up empty after the trimming are left out.
        const bool kept = m_current.kind == ULManuscriptBlock::SceneBreak ||
                          m_current.kind == ULManuscriptBlock::Image ||
                          m_current.kind == ULManuscriptBlock::TableRow ||
                          !m_current.spans.isEmpty();
        if (!kept)
            return;
        QList<ULManuscriptBlock> &target = m_inNote ? m_notes : m_blocks;
        target.append(m_current);
        // Remembered so that paragraph() can reopen the item. Items inside a note go to the other
        // list, where this index would not fit, so they are not recorded.
        if (m_current.kind == ULManuscriptBlock::ListItem && !m_inNote)
            m_itemBlock = int(m_blocks.size()) - 1;
    }

    // Held by reference: the reading must outlive the reader.
    const ULManuscriptReading &m_reading;
    QString m_notebook;
    QString m_page;
    ULManuscript *m_book;

    QList<ULManuscriptBlock> m_blocks;
    QList<ULManuscriptBlock> m_notes; // the footnotes, at the chapter's end
    // Its content counts while m_open is true; after a flush it is left over until the next
    // start().
    ULManuscriptBlock m_current;
    bool m_open = false;
    // True between entering and leaving a table cell.
    bool m_cell = false;
    int m_quote = 0;
    int m_italic = 0;
    int m_bold = 0;
    int m_strike = 0;
    int m_literal = 0;
    QList<bool> m_addresses; // for each open link, whether its text is its address
    QList<int> m_lists;      // the next number of each open ordered list, 0 for a bullet list
    // An item has been entered and its first paragraph has not come yet.
    bool m_itemPending = false;
    int m_itemNumber = 0;
    // The last stored item's index in m_blocks, or -1 when there is none to continue.
    int m_itemBlock = -1;
    bool m_inNote = false;
    bool m_notePending = false;
    int m_noteNumber = 0;
    int m_definitions = 0;
    QHash<QString, int> m_noteNumbers;
};

// Turns the tree into what the Markdown export writes: no comment, other HTML as text, every
// scene break the same, and each line break kept as a break when the notebook keeps them.
void prepareForMarkdown(cmark_node *root, bool keepBreaks)
{
    // The changes are collected during the walk and made after it, since replacing or freeing
    // nodes under the iterator would break its path through the tree.
    QList<cmark_node *> removed;
    QList<std::pair<cmark_node *, cmark_node *>> replaced;
    cmark_iter *iter = cmark_iter_new(root);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HTML_BLOCK: {
            QString text = withoutComments(literalOf(node));
            while (text.endsWith(u'\n'))
                text.chop(1);
            if (text.trimmed().isEmpty()) {
                removed << node;
                break;
            }
            cmark_node *paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
            const QStringList lines = text.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    cmark_node_append_child(
                        paragraph,
                        cmark_node_new(keepBreaks ? CMARK_NODE_LINEBREAK : CMARK_NODE_SOFTBREAK));
                cmark_node *line = cmark_node_new(CMARK_NODE_TEXT);
                // As a text node the HTML is escaped by the renderer where needed, so it reads as
                // the characters that were typed and not as markup.
                cmark_node_set_literal(line, lines.at(i).toUtf8().constData());
                cmark_node_append_child(paragraph, line);
            }
            replaced << std::pair{node, paragraph};
            break;
        }
        case CMARK_NODE_HTML_INLINE: {
            const QString text = withoutComments(literalOf(node));
            // Nothing is left when the node was a comment, so it is taken out instead of being
            // replaced by an empty text.
            if (text.isEmpty()) {
                removed << node;
                break;
            }
            cmark_node *plain = cmark_node_new(CMARK_NODE_TEXT);
            cmark_node_set_literal(plain, text.toUtf8().constData());
            replaced << std::pair{node, plain};
            break;
        }
        case CMARK_NODE_SOFTBREAK:
            // The renderer would write a soft break as a plain line end, which other readers of
            // Markdown join into one line; a hard break keeps the lines apart.
            if (keepBreaks)
                replaced << std::pair{node, cmark_node_new(CMARK_NODE_LINEBREAK)};
            break;
        case CMARK_NODE_THEMATIC_BREAK: {
            // Raw text of the renderer's own, so that the break reads "* * *" as it always has.
            cmark_node *rule = cmark_node_new(CMARK_NODE_HTML_BLOCK);
            cmark_node_set_literal(rule, "* * *\n");
            replaced << std::pair{node, rule};
            break;
        }
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    for (const auto &[node, replacement] : replaced) {
        // The new node takes the old one's place and from then on belongs to the tree, which frees
        // it; the old one is detached and has to be freed here.
        cmark_node_replace(node, replacement);
        cmark_node_free(node);
    }
    for (cmark_node *node : removed) {
        cmark_node_unlink(node);
        cmark_node_free(node);
    }
}

} // namespace

// The blocks hold copies of the text, so they stay valid after the tree is freed on return. If the
// parser gives no tree, the list is empty.
QList<ULManuscriptBlock>
ULManuscriptBuilder::blocksFromMarkdown(const QString &body, const ULManuscriptReading &reading,
                                        const QString &notebook, const QString &path,
                                        ULManuscript *book)
{
    const Document document(body);
    if (!document.root)
        return {};
    TreeReader reader(reading, notebook, path, book);
    return reader.read(document.root);
}

// Renders the page back to Markdown from an edited tree instead of changing its text: the
// references become words, the title goes, the headings move down a level and the HTML and breaks
// are prepared. The order matters, as each step works on nodes that an earlier one may have freed
// or replaced.
QString ULManuscriptMarkdown::markdownOfBody(const QString &body,
                                             const ULManuscriptReading &reading)
{
    static const QRegularExpression reference(QStringLiteral(R"(\[\[([^\[\]]+)\]\])"));
    const Document document(body);
    if (!document.root)
        return QString();
    // The chapter's title is written by the writer above it.
    cmark_iter *iter = cmark_iter_new(document.root);
    cmark_event_type event;
    cmark_node *title = nullptr;
    QList<cmark_node *> texts;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER)
            continue;
        // The first level-one heading in reading order, the same one that the chapter's title is
        // taken from; later ones stay in the body.
        if (!title && cmark_node_get_type(node) == CMARK_NODE_HEADING &&
            cmark_node_get_heading_level(node) == 1)
            title = node;
        if (cmark_node_get_type(node) == CMARK_NODE_TEXT)
            texts << node;
    }
    cmark_iter_free(iter);
    // Cross-references as their words: the parser splits them at their brackets.
    QSet<cmark_node *> merged;
    for (cmark_node *text : std::as_const(texts)) {
        // Nodes already joined to an earlier one have been freed. Their pointers are still in the
        // list, so they are compared with the set and skipped without being read.
        if (merged.contains(text))
            continue;
        QString joined = literalOf(text);
        for (cmark_node *next = cmark_node_next(text);
             next && cmark_node_get_type(next) == CMARK_NODE_TEXT;) {
            joined += literalOf(next);
            // The following sibling is read before the node is freed. Five pieces such as "[",
            // "[", "Anna", "]" and "]" are gathered into "[[Anna]]", which the expression below
            // reduces to "Anna".
            cmark_node *after = cmark_node_next(next);
            merged.insert(next);
            cmark_node_unlink(next);
            cmark_node_free(next);
            next = after;
        }
        if (joined.contains(u"[["))
            joined.replace(reference, QStringLiteral("\\1"));
        cmark_node_set_literal(text, joined.toUtf8().constData());
    }
    // Removed after the loop above, because the title's own text nodes are in the list too and
    // would be dangling pointers if it had been freed earlier.
    if (title) {
        cmark_node_unlink(title);
        cmark_node_free(title);
    }
    // Headings inside a chapter stay below its title, as in every other format.
    iter = cmark_iter_new(document.root);
    // Only levels change in this walk, not the shape of the tree, so it can be done under the
    // iterator. Level 1 becomes 2 and level 6 stays 6.
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_HEADING)
            cmark_node_set_heading_level(node,
                                         std::min(6, cmark_node_get_heading_level(node) + 1));
    }
    cmark_iter_free(iter);
    prepareForMarkdown(document.root, !reading.joinLines);
    // A width of 0 turns wrapping off, so the renderer adds no line ends of its own inside a
    // paragraph. The buffer is the caller's to free.
    char *rendered = cmark_render_commonmark(document.root, CMARK_OPT_DEFAULT, 0);
    QString text = QString::fromUtf8(rendered);
    free(rendered);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

quint64 ULManuscriptBuilder::wordCountOfBlocks(const QList<ULManuscriptBlock> &blocks)
{
    quint64 words = 0;
    // A note's number becomes a space, so it is not counted as a word and the text on either side
    // of it does not run together.
    const auto count = [&words](const QList<ULManuscriptSpan> &spans) {
        QString text;
        for (const ULManuscriptSpan &span : spans)
            if (!(span.style & ULManuscriptSpan::Superscript))
                text += span.text;
            else
                text += u' ';
        words += ULMarkdown::wordCountOfText(text);
    };
    for (const ULManuscriptBlock &block : blocks) {
        // A table row keeps its text in its cells and other blocks in their own runs. Cells are
        // counted one by one, so the last word of one does not merge with the first of the next.
        count(block.spans);
        for (const QList<ULManuscriptSpan> &cell : block.cells)
            count(cell);
    }
    return words;
}
