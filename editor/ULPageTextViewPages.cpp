#include "ULPageTextView.h"
#include "ULPageTextViewParts.h"

#include "ULPageLayout.h"
#include "ULSpellingUnderliner.h"
#include "ULWritingAids.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

// The pages a text view keeps besides the one it shows, each with its document and with it its
// undo history, its caret and its scroll.

using namespace ULPageTextViewParts;

namespace {

// The page's text and frame in a document not shown yet, with nothing to undo.
void fillDocument(QTextDocument *doc, const QString &text)
{
    // The room above the first line belongs to the document so that it scrolls away with the
    // text; the side insets are the view's margins, which change with the pane's width without
    // touching the document (a frame change would become a step of the undo history).
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setTopMargin(ULPageTextView::TopInset);
    frame.setBottomMargin(ULPageTextView::TopInset);
    frame.setLeftMargin(ULPageTextView::LinePadding);
    frame.setRightMargin(ULPageTextView::LinePadding);
    doc->rootFrame()->setFrameFormat(frame);

    QTextCursor cursor(doc);
    // In one edit block: a cursor left at the end of the text outside one would ask for the
    // layout of the last paragraph, and with it of the whole page, before anything is shown.
    cursor.beginEditBlock();
    cursor.setBlockFormat(ULPageTextView::pageBlockFormat());
    cursor.setBlockCharFormat(ULPageTextView::pageCharFormat());
    insertPageText(cursor, withLineFeeds(text));
    cursor.endEditBlock();
    doc->clearUndoRedoStacks();
    doc->setModified(false);
}

} // namespace

QTextDocument *ULPageTextView::makeDocument()
{
    // Owned by a holder of the view's, not by the text control, which would delete the one it
    // shows when given another.
    auto *doc = new QTextDocument(m_documents);
    doc->setDefaultFont(editorFontOfSize(m_textSize));
    doc->setUndoRedoEnabled(true);
    // A key lays out its own paragraph only, however long the page.
    auto *layout = new ULPageLayout(doc);
    layout->setDefaultBlockFormat(pageBlockFormat());
    doc->setDocumentLayout(layout);
    // Also a document being filled before it is shown.
    connect(doc, &QTextDocument::contentsChange, this,
            [doc](int from, int, int charsAdded) { forgetLineWordCounts(doc, from, charsAdded); });
    connect(doc, &QTextDocument::undoCommandAdded, this, &ULPageTextView::undoStepsChanged);
    return doc;
}

void ULPageTextView::showDocument(QTextDocument *doc)
{
    m_internalChange = true;
    // The text size may have changed while the page was away; the same size costs nothing.
    doc->setDefaultFont(editorFontOfSize(m_textSize));
    setDocument(doc);
    // The caret's width is a property of the document's layout.
    setCursorWidth(-1);
    m_spelling->setDocument(doc);
    m_internalChange = false;
    // Marks made in the other page's text mean nothing in this one.
    m_highlights.clear();
    setExtraSelections({});
    m_aids->documentShown();
    viewport()->update();
}

QString ULPageTextView::pageKey() const
{
    return m_pageKey;
}

void ULPageTextView::setPageText(const QString &text, const QString &key)
{
    const QString wanted = withLineFeeds(text);
    // The page shown again after a placeholder: as it was left.
    if (!key.isEmpty() && key == m_pageKey && pageText() == wanted)
        return;
    std::optional<KeptPage> found;
    for (qsizetype i = 0; !key.isEmpty() && i < m_kept.size(); ++i) {
        if (m_kept.at(i).key == key) {
            found = m_kept.takeAt(i);
            break;
        }
    }
    // A page kept with another text than its file's now (changed by another program, a
    // version restored, a replace across the notebook) starts again from its file.
    if (found && documentText(found->document) != wanted) {
        delete found->document;
        found.reset();
    }
    // The page shown goes with the others, unless it is the one read again.
    QTextDocument *left = document();
    const bool keepLeft = !m_pageKey.isEmpty() && m_pageKey != key;
    if (keepLeft) {
        const QTextCursor cursor = textCursor();
        m_kept.prepend({m_pageKey, left, m_commandSelections, cursor.anchor(), cursor.position(),
                        verticalScrollBar()->value()});
    }
    m_pageKey = key;
    if (found) {
        m_spelling->pageWillLoad();
        showDocument(found->document);
        m_commandSelections = found->selections;
        QTextCursor cursor(document());
        cursor.setPosition(qMin(found->anchor, textLength()));
        cursor.setPosition(qMin(found->position, textLength()), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        setCurrentCharFormat(pageCharFormat());
        verticalScrollBar()->setValue(found->scroll);
        m_spelling->pageDidLoad();
    } else {
        loadNewDocument(text);
    }
    if (!keepLeft)
        delete left;
    trimKeptPages();
}

void ULPageTextView::trimKeptPages()
{
    qsizetype characters = 0;
    for (qsizetype i = 0; i < m_kept.size(); ++i) {
        characters += m_kept.at(i).document->characterCount();
        if (i >= KeptPages || characters > KeptCharacters) {
            for (qsizetype j = i; j < m_kept.size(); ++j)
                delete m_kept.at(j).document;
            m_kept.resize(i);
            break;
        }
    }
}

void ULPageTextView::renameKeptPage(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;
    forgetKeptPage(to);
    if (m_pageKey == from)
        m_pageKey = to;
    for (KeptPage &page : m_kept) {
        if (page.key == from)
            page.key = to;
    }
}

void ULPageTextView::forgetKeptPage(const QString &key)
{
    for (qsizetype i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).key == key) {
            delete m_kept.takeAt(i).document;
            return;
        }
    }
}

QStringList ULPageTextView::keptPages() const
{
    QStringList keys;
    for (const KeptPage &page : m_kept)
        keys.append(page.key);
    return keys;
}

void ULPageTextView::setPageText(const QString &text)
{
    QTextDocument *left = document();
    loadNewDocument(text);
    delete left;
    m_pageKey.clear();
}

void ULPageTextView::loadNewDocument(const QString &text)
{
    // A new document, filled before it is shown: the view's caret never stands at the end of
    // a long text it would have to lay out to get there, and the page is laid out at the
    // view's width from the first paragraph on.
    QTextDocument *doc = makeDocument();
    doc->setPageSize(document()->pageSize());
    m_spelling->pageWillLoad();
    // Given its marks' highlighter while empty, which then has nothing to go over again.
    m_spelling->setDocument(doc);
    fillDocument(doc, text);
    showDocument(doc);
    m_commandSelections.clear();
    setCurrentCharFormat(pageCharFormat());
    verticalScrollBar()->setValue(0);
    ensureCursorVisible();
    m_spelling->pageDidLoad();
}
