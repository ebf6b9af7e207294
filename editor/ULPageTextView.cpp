#include "ULPageTextView.h"
#include "ULPageTextViewParts.h"

#include "ULPageMarkup.h"

#include "ULAlert.h"
#include "ULCaretBlink.h"
#include "ULCommandKeys.h"
#include "ULFindBar.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageBlockData.h"
#include "ULPageLayout.h"
#include "ULPageLinkFollower.h"
#include "ULPageMarkup.h"
#include "ULPreferences.h"
#include "ULSpellingUnderliner.h"
#include "ULTextSize.h"
#include "ULTheme.h"
#include "ULTypingTypography.h"
#include "ULWritingAids.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <optional>

namespace {

// How many lines at the start of the page are its front matter (0 without one).
int frontMatterLineCount(const QTextDocument *document)
{
    const QTextBlock first = document->begin();
    if (first.text() != QLatin1String("---"))
        return 0;
    // The block closes at the first line that is only the dashes; what the core makes of the
    // lines up to there says whether they are a block.
    QString head = first.text();
    int lines = 1;
    for (QTextBlock block = first.next(); block.isValid(); block = block.next()) {
        head += u'\n' + block.text();
        ++lines;
        if (block.text() == QLatin1String("---")) {
            QString body;
            ULFrontMatter::fieldsFromString(head, &body);
            return body.size() < head.size() ? lines : 0;
        }
    }
    return 0;
}

// The thin red line of the paper's margin, 16 to the left of the column.
void paintMarginLine(QWidget *view, int inset, const QRect &area)
{
    const int m = int(std::floor(inset - 16.0));
    if (m <= 8)
        return;
    QPainter painter(view);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRect(m, area.top(), 1, area.height()), ULTheme::marginLineColor());
}

// Enter in a list item, as one undo step; false when the caret is on none.
bool continueList(ULPageTextView *view)
{
    const QTextCursor cursor = view->textCursor();
    const QTextBlock block = view->document()->findBlock(cursor.selectionStart());
    if (!block.contains(cursor.selectionEnd()))
        return false;
    // The line above too: an empty item ends the list with a blank line after the items.
    const QTextBlock previous = block.previous();
    const QString above = previous.isValid() ? previous.text() + u'\n' : QString();
    const int offset = block.position() - int(above.size());
    std::optional<ULTextEdit> edit = ULPageMarkup::listBreak(
        above + block.text(),
        {cursor.selectionStart() - offset, cursor.selectionEnd() - cursor.selectionStart()});
    if (!edit || ULPageMarkup::isInsideCodeFence(block))
        return false;
    edit->range.location += offset;
    edit->selection.location += offset;
    return view->applyEdit(*edit);
}

// The page's colours in the theme's current appearance.
void applyPageTheme(ULPageTextView *view)
{
    // The text carries no colour of its own (pageCharFormat()): it is drawn in the palette's ink,
    // so a new appearance recolours it without touching the document or its undo steps.
    QPalette page = view->palette();
    page.setColor(QPalette::Base, ULTheme::paperColor());
    page.setColor(QPalette::Window, ULTheme::paperColor());
    page.setColor(QPalette::Text, ULTheme::inkColor());
    page.setColor(QPalette::Highlight, ULTheme::selectionColor());
    page.setColor(QPalette::HighlightedText, ULTheme::inkColor());
    view->setPalette(page);
    view->viewport()->setPalette(page);
    view->verticalScrollBar()->setStyleSheet(ULTheme::pageScrollBarStyleSheet());
    view->viewport()->update();
}

// The typography's change for the character just typed before the caret, if it calls for one,
// as an undo step of its own; the selection before it and the steps before it, to be remembered.
std::optional<std::pair<ULTextRange, int>> correctTypedCharacter(ULPageTextView *view, QChar typed,
                                                                 int revisionBefore,
                                                                 const QString &language)
{
    static const QString triggers = QStringLiteral("-.'\";!?: \u00ab\u00bb");
    if (!triggers.contains(typed) || view->isReadOnly() ||
        view->document()->revision() == revisionBefore)
        return std::nullopt;
    const QTextCursor caret = view->textCursor();
    if (caret.hasSelection() || caret.position() < 1 ||
        view->document()->characterAt(caret.position() - 1) != typed)
        return std::nullopt;
    if (!ULPreferences::value(QLatin1String(ULPageTextView::TypingTypographyKey)).toBool())
        return std::nullopt;
    const QTextBlock block = caret.block();
    if (block.blockNumber() < frontMatterLineCount(view->document()))
        return std::nullopt;
    const QString line = block.text();
    // An indented line is code, or a list's continuation whose text may be code as well.
    if (line.startsWith(QLatin1String("    ")) || line.startsWith(u'\t'))
        return std::nullopt;
    const auto correction = ULTypingTypography::correctionAfterTyping(
        line, caret.positionInBlock(), ULTypingTypography::rulesOfLanguage(language));
    if (!correction || ULPageMarkup::isInsideCodeFence(block))
        return std::nullopt;
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~")))
        return std::nullopt;
    // A step of its own: Qt's typing merges the keys into one step, an edit block never joins
    // them, so that undo takes back the correction alone and leaves the key as it was typed.
    const ULTextRange before = view->selectedRange();
    const int typedEnd = caret.position();
    const int steps = view->document()->availableUndoSteps();
    QTextCursor cursor(view->document());
    cursor.setPosition(block.position() + correction->position);
    cursor.setPosition(block.position() + correction->position + correction->length,
                       QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    if (correction->text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(correction->text, ULPageTextView::pageCharFormat());
    cursor.endEditBlock();
    // The caret stays after the typed character, wherever the change was made.
    QTextCursor after = view->textCursor();
    after.setPosition(typedEnd + int(correction->text.size()) - correction->length);
    view->setTextCursor(after);
    return std::pair<ULTextRange, int>{before, steps};
}

} // namespace

namespace ULPageTextViewParts {

QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The editor font at a given size.
QFont editorFontOfSize(int size)
{
    QFont font = ULTheme::editorFont();
    font.setPixelSize(size);
    return font;
}

QString documentText(const QTextDocument *doc)
{
    QString text = doc->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Inserts at the cursor, in the page's character format, every new paragraph in its block
// format.
void insertPageText(QTextCursor &cursor, const QString &text)
{
    const int start = cursor.selectionStart();
    cursor.insertText(text, ULPageTextView::pageCharFormat());
    if (!text.contains(u'\n'))
        return;
    // The paragraph that a line feed at the end of the text opens takes no block format of
    // its own, and every paragraph typed after it would inherit that: the paragraphs the text
    // made all take the page's.
    QTextCursor blocks(cursor.document());
    blocks.setPosition(start);
    blocks.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    blocks.mergeBlockFormat(ULPageTextView::pageBlockFormat());
}

void forgetLineWordCounts(const QTextDocument *doc, int from, int charsAdded)
{
    const QTextBlock last = doc->findBlock(from + charsAdded);
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        if (auto *lineData = static_cast<ULPageBlockData *>(block.userData()))
            lineData->words = -1;
        if (block == last)
            break;
    }
}

} // namespace ULPageTextViewParts

using namespace ULPageTextViewParts;

ULPageTextView::ULPageTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setCursor(Qt::IBeamCursor);
    setAutoFillBackground(true);

    applyPageTheme(this);
    ULTheme::whenChanged(this, [this] { applyPageTheme(this); });
    m_textSize = ULTextSize::preferred();
    setFont(editorFontOfSize(m_textSize));
    m_documents = new QObject(this);
    setDocument(makeDocument());
    setCursorWidth(-1);
    setCurrentCharFormat(pageCharFormat());

    m_spelling = new ULSpellingUnderliner(this);
    const QVariant stored = ULPreferences::value(QLatin1String(SpellCheckingKey));
    m_spelling->setEnabled(!stored.isValid() || stored.toBool());

    connect(this, &QTextEdit::textChanged, this, &ULPageTextView::contentsDidChange);
    m_blink = new ULCaretBlink(this);
    m_aids = new ULWritingAids(this);
    connect(this, &QTextEdit::cursorPositionChanged, this,
            [this] { m_aids->caretMoved(m_pointerHeld); });
    verticalScrollBar()->installEventFilter(this);
    viewport()->installEventFilter(this);
    m_pageLinks = new ULPageLinkFollower(this);
    setPageText(QString());
}

ULPageTextView::~ULPageTextView() = default;

QTextBlockFormat ULPageTextView::pageBlockFormat()
{
    QTextBlockFormat format;
    format.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
    return format;
}

QTextCharFormat ULPageTextView::pageCharFormat()
{
    QTextCharFormat format;
    format.setFont(ULTheme::editorFont());
    // The size is the document's default font's, which the text size sets for the whole page
    // at once without touching a character.
    format.clearProperty(QTextFormat::FontPixelSize);
    format.clearProperty(QTextFormat::FontPointSize);
    return format;
}

QString ULPageTextView::pageText() const
{
    return documentText(document());
}

int ULPageTextView::textLength() const
{
    return document()->characterCount() - 1;
}

quint64 ULPageTextView::wordCount() const
{
    const int skipped = frontMatterLineCount(document());
    quint64 count = 0;
    int number = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        ULPageBlockData *lineData = ULPageBlockData::of(block);
        if (lineData->words < 0)
            lineData->words = int(ULMarkdown::wordCountOfText(block.text()));
        if (number++ >= skipped)
            count += quint64(lineData->words);
    }
    return count;
}

ULTextRange ULPageTextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void ULPageTextView::setSelectedRange(ULTextRange range)
{
    const int length = textLength();
    const int start = qBound(0, range.location, length);
    const int end = qBound(start, range.end(), length);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool ULPageTextView::shouldChangeText(ULTextRange range, const QString &replacement) const
{
    Q_UNUSED(replacement)
    return !isReadOnly() && range.location >= 0 && range.end() <= textLength();
}

bool ULPageTextView::applyEdit(const ULTextEdit &edit)
{
    if (!shouldChangeText(edit.range, edit.replacement))
        return false;
    const ULTextRange before = selectedRange();
    QTextCursor cursor(document());
    cursor.setPosition(edit.range.location);
    cursor.setPosition(edit.range.end(), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    if (edit.replacement.isEmpty())
        cursor.removeSelectedText();
    else
        insertPageText(cursor, edit.replacement);
    cursor.endEditBlock();
    m_commandSelections.insert(document()->availableUndoSteps(), {before, edit.selection});
    setSelectedRange(edit.selection);
    ensureCursorVisible();
    return true;
}

int ULPageTextView::horizontalInset() const
{
    return m_inset;
}

int ULPageTextView::columnWidth() const
{
    return int(std::lround(double(ColumnWidth) * m_textSize / ULTextSize::standard()));
}

int ULPageTextView::textSize() const
{
    return m_textSize;
}

void ULPageTextView::setTextSize(int size)
{
    size = qBound(ULTextSize::Minimum, size, ULTextSize::Maximum);
    if (size == m_textSize)
        return;
    m_textSize = size;
    // The default font is the layout's, not the text's: the page is laid out again, nothing is
    // marked changed and nothing goes on the undo stack.
    setFont(editorFontOfSize(size));
    document()->setDefaultFont(editorFontOfSize(size));
    updateInset();
    if (m_aids->isTypewriterScrolling())
        m_aids->keepCaretAtTypewriterLine();
    else
        ensureCursorVisible();
    m_spelling->scheduleCheck();
}

void ULPageTextView::setHighlights(const QString &group,
                                   const QList<QTextEdit::ExtraSelection> &list)
{
    if (list.isEmpty())
        m_highlights.remove(group);
    else
        m_highlights.insert(group, list);
    QList<QTextEdit::ExtraSelection> all;
    for (auto it = m_highlights.cbegin(); it != m_highlights.cend(); ++it)
        all += it.value();
    setExtraSelections(all);
}

void ULPageTextView::restartCaret()
{
    // As a menu taking the focus for a moment does: the selection stays.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QTextEdit::focusOutEvent(&out);
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QTextEdit::focusInEvent(&in);
}

bool ULPageTextView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        m_blink->writerActed();
        break;
    case QEvent::FocusOut:
        m_blink->focusLeft();
        break;
    case QEvent::ShortcutOverride: {
        // The find keys act on this text even when a menu offers the same shortcut.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key == QKeySequence::Find || key == QKeySequence::FindNext ||
            key == QKeySequence::FindPrevious || key == QKeySequence::Replace) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (forwardMarginMouseEvent(static_cast<QMouseEvent *>(event)))
            return true;
        break;
    case QEvent::Wheel:
        // The scroll area turns only the wheel over its viewport into scrolling; over the paper
        // margin the page scrolls all the same. What the text hands back (a scroller already at
        // its end) goes on up.
        if (!m_forwardingMouse &&
            !childAt(static_cast<QWheelEvent *>(event)->position().toPoint())) {
            const QScopedValueRollback<bool> forwarding(m_forwardingMouse, true);
            auto *wheel = static_cast<QWheelEvent *>(event);
            QWheelEvent forwarded(
                viewport()->mapFrom(this, wheel->position()), wheel->globalPosition(),
                wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport(), &forwarded);
            event->setAccepted(forwarded.isAccepted());
            return true;
        }
        break;
    case QEvent::ContextMenu:
        // The scroll area keeps the menu to its viewport: a right click in the paper margin, or
        // the menu key, would otherwise open nothing.
        showContextMenuForEvent(static_cast<QContextMenuEvent *>(event));
        return true;
    case QEvent::Paint: {
        const bool handled = QTextEdit::event(event);
        paintMarginLine(this, m_inset, static_cast<QPaintEvent *>(event)->rect());
        return handled;
    }
    default:
        break;
    }
    return QTextEdit::event(event);
}

bool ULPageTextView::forwardMarginMouseEvent(QMouseEvent *mouse)
{
    // A left click or drag in the paper beside the column lands in the nearest text, as on a real
    // page. Nothing else is handed over: the text ignores the other buttons, and what it ignores
    // comes back up to this widget. Those events, and the ones the viewport passes up on its own,
    // go on to the window like any ignored event.
    if (m_forwardingMouse)
        return false;
    const QPoint at = mouse->position().toPoint();
    switch (mouse->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Another button pressed during a drag from the margin leaves the drag to its release.
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_marginPressed = !viewport()->geometry().contains(at);
        if (!m_marginPressed)
            return false;
        break;
    case QEvent::MouseMove:
        if (!m_marginPressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        break;
    case QEvent::MouseButtonRelease:
        if (!m_marginPressed || mouse->button() != Qt::LeftButton)
            return false;
        m_marginPressed = false;
        break;
    default:
        return false;
    }
    const QPoint local = viewport()->mapFrom(this, at);
    const QPoint inside(qBound(0, local.x(), qMax(0, viewport()->width() - 1)), local.y());
    QMouseEvent forwarded(mouse->type(), QPointF(inside), mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    forwarded.setTimestamp(mouse->timestamp());
    const QScopedValueRollback<bool> forwarding(m_forwardingMouse, true);
    QCoreApplication::sendEvent(viewport(), &forwarded);
    mouse->accept();
    return true;
}

bool ULPageTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::Wheel)
            m_blink->writerActed();
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            m_pointerHeld = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_pointerHeld = static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton;
    }
    // The scroller's coming and going changes the width that the column is centred in.
    if (watched == verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateInset();
    return QTextEdit::eventFilter(watched, event);
}

void ULPageTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    updateInset();
    m_aids->keepCaretAtTypewriterLine();
    // Lines wrapped anew, or a taller pane, may bring lines into view that were never checked.
    m_spelling->scheduleCheck();
}

void ULPageTextView::updateInset()
{
    const QScrollBar *bar = verticalScrollBar();
    const int scroller = bar->isVisibleTo(this) ? bar->width() : 0;
    const int frameWidth = width() - scroller;
    const int wanted = qMax(int(std::floor((frameWidth - columnWidth()) * 0.5)), MinimumInset);
    if (std::abs(wanted - m_inset) <= 0.5)
        return;
    m_inset = wanted;
    setViewportMargins(m_inset, 0, m_inset, 0);
    update();
}

void ULPageTextView::keyPressEvent(QKeyEvent *event)
{
    if (ULCommandKeys::isCommandLetter(event)) {
        // A menu's key that no shortcut took: it goes on to the window, and nothing is typed.
        event->ignore();
        return;
    }
    if (event == QKeySequence::Undo) {
        undo();
        return;
    }
    if (event == QKeySequence::Redo) {
        redo();
        return;
    }
    if (event == QKeySequence::Find) {
        findPanelAction(m_findBar, ShowFind);
        return;
    }
    if (event == QKeySequence::Replace) {
        findPanelAction(m_findBar, ShowFindAndReplace);
        return;
    }
    if (event == QKeySequence::FindNext) {
        findPanelAction(m_findBar, FindNext);
        return;
    }
    if (event == QKeySequence::FindPrevious) {
        findPanelAction(m_findBar, FindPrevious);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_findBar && m_findBar->isVisible()) {
        m_findBar->close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Enter in a list item continues the list, or ends it on an empty item; Shift+Enter is
        // always a plain new paragraph.
        if (!(event->modifiers() & Qt::ShiftModifier) && continueList(this)) {
            m_aids->keepCaretAtTypewriterLine();
            return;
        }
        // A new paragraph, Shift or not: a soft line break would be saved as U+2028 and break
        // the Markdown, and the one Qt opens may lose the page's line height.
        const ULTextRange before = selectedRange();
        const int steps = document()->availableUndoSteps();
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insertPageText(cursor, QStringLiteral("\n"));
        cursor.endEditBlock();
        setTextCursor(cursor);
        rememberStepSelections(steps, before);
        ensureCursorVisible();
        m_aids->keepCaretAtTypewriterLine();
        return;
    }
    const QString typed = event->text();
    const int revision = document()->revision();
    QTextEdit::keyPressEvent(event);
    if (typed.size() == 1) {
        if (const auto step = correctTypedCharacter(this, typed.at(0), revision, m_typingLanguage))
            rememberStepSelections(step->second, step->first);
    }
    // Also after a key that moved nothing (the caret at the end, a Delete): the wheel may have
    // taken the caret's line away from its height.
    m_aids->keepCaretAtTypewriterLine();
}

void ULPageTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString typed = event->commitString();
    const bool composing = !event->preeditString().isEmpty();
    const int revision = document()->revision();
    QTextEdit::inputMethodEvent(event);
    if (typed.size() == 1 && !composing) {
        if (const auto step = correctTypedCharacter(this, typed.at(0), revision, m_typingLanguage))
            rememberStepSelections(step->second, step->first);
    }
    m_aids->keepCaretAtTypewriterLine();
}

void ULPageTextView::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    m_aids->paintVeil(event->rect());
}

void ULPageTextView::wheelEvent(QWheelEvent *event)
{
    // Ctrl with the wheel steps the text size as Ctrl+plus and Ctrl+minus do, for every page;
    // the text view's own zoom would change this view alone and be forgotten.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QTextEdit::wheelEvent(event);
        return;
    }
    m_sizeWheel += event->angleDelta().y();
    while (std::abs(m_sizeWheel) >= QWheelEvent::DefaultDeltasPerStep) {
        const bool larger = m_sizeWheel > 0;
        m_sizeWheel -=
            larger ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep;
        ULTextSize::setPreferred(larger ? ULTextSize::larger(m_textSize)
                                        : ULTextSize::smaller(m_textSize));
    }
    event->accept();
}

void ULPageTextView::setTypingLanguage(const QString &language)
{
    m_typingLanguage = language;
}

void ULPageTextView::rememberStepSelections(int stepsBefore, ULTextRange before)
{
    // Qt's own undo and redo put the caret after the last of the step's commands, here the
    // line height given to the paragraphs after the new one: the step brings back its own
    // selections instead. An edit that changed nothing made no step of its own.
    const int steps = document()->availableUndoSteps();
    if (steps > stepsBefore)
        m_commandSelections.insert(steps, {before, selectedRange()});
}

void ULPageTextView::contentsDidChange()
{
    if (m_internalChange || m_spelling->isMarking())
        return;
    m_spelling->textDidChange();
    emit textDidChange();
}

void ULPageTextView::undoStepsChanged()
{
    // A document being filled has steps of its own, soon cleared.
    if (sender() && sender() != document())
        return;
    // A new step after some undos replaces the steps that could have been redone.
    const int steps = document()->availableUndoSteps();
    for (auto it = m_commandSelections.begin(); it != m_commandSelections.end();) {
        if (it.key() >= steps)
            it = m_commandSelections.erase(it);
        else
            ++it;
    }
}
