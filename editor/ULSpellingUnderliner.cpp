/*
 * Underlines misspelled words in the part of the page on view, shortly after typing or scrolling
 * stops. Changes, scrolling and the caret leaving the word just typed restart one timer, whose end
 * runs checkNow; that hands its marks to the view and keeps their cursors in m_underlined, from
 * which misspelledWordAt answers. nextMisspelledWord does not use the marks but reads the document
 * itself, through the same forEachWord. Without an available checker, no check is scheduled.
 */
#include "ULSpellingUnderliner.h"

#include "ULPageTextView.h"
#include "ULSpellChecker.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>

namespace {

constexpr int CheckDelay = 250; // milliseconds after the last change or scroll

bool holdsDigit(QStringView word);

// Calls `visit` with each checkable word of a line, as a range of the line, until it says stop.
template <typename Visit> void forEachWord(const QString &text, Visit visit)
{
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    int start = 0;
    for (int end = int(words.toNextBoundary()); end >= 0;
         start = end, end = int(words.toNextBoundary())) {
        // A segment may carry Markdown's underscores or apostrophes at its ends.
        int first = start;
        // For the segment _mot_, first moves to 1 and stop back to 4, which leaves mot at offset
        // 1. A combining mark at the end stays, being part of its letter.
        int stop = end;
        while (first < stop && !text.at(first).isLetter())
            ++first;
        while (stop > first && !text.at(stop - 1).isLetterOrNumber() &&
               !text.at(stop - 1).isMark())
            --stop;
        const QStringView word = QStringView(text).mid(first, stop - first);
        if (!ULSpellChecker::isCheckableWord(word) || holdsDigit(word))
            continue;
        if (!visit(first, word))
            return;
    }
}

bool holdsDigit(QStringView word)
{
    for (QChar c : word) {
        if (c.isDigit())
            return true;
    }
    return false;
}

} // namespace

ULSpellingUnderliner::ULSpellingUnderliner(ULPageTextView *view)
    : QObject(view), m_view(view), m_checker(ULSpellChecker::forInterfaceLanguage()),
      m_timer(new QTimer(this))
{
    // Each start() restarts the countdown: changes at 0, 100 and 200 ms lead to a single check at
    // 450.
    m_timer->setSingleShot(true);
    m_timer->setInterval(CheckDelay);
    connect(m_timer, &QTimer::timeout, this, &ULSpellingUnderliner::checkNow);
    // checkNow covers the visible paragraphs alone, so text scrolled into view needs a check of
    // its own.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ULSpellingUnderliner::scheduleCheck);
    connect(view, &QTextEdit::cursorPositionChanged, this, [this] {
        // Leaving the word just typed lets it be checked.
        if (m_caretAtLastChange >= 0 && m_view->textCursor().position() != m_caretAtLastChange)
            scheduleCheck();
    });
}

bool ULSpellingUnderliner::isEnabled() const
{
    return m_enabled;
}

// Turning off acts at once, dropping a pending check and the marks; turning on waits for the
// timer.
void ULSpellingUnderliner::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled) {
        scheduleCheck();
    } else {
        m_timer->stop();
        m_underlined.clear();
        m_view->setHighlights(QStringLiteral("spelling"), {});
    }
}

bool ULSpellingUnderliner::isAvailable() const
{
    return m_checker && m_checker->isAvailable();
}

void ULSpellingUnderliner::setChecker(ULSpellChecker *checker)
{
    m_checker = checker;
    scheduleCheck();
}

void ULSpellingUnderliner::scheduleCheck()
{
    if (m_enabled && isAvailable())
        m_timer->start();
}

void ULSpellingUnderliner::textDidChange()
{
    // checkNow compares the caret with this place to tell whether a word is still being typed.
    m_caretAtLastChange = m_view->textCursor().position();
    scheduleCheck();
}

void ULSpellingUnderliner::checkNow()
{
    // Drops a countdown still running when learn calls this directly, which would only repeat the
    // check.
    m_timer->stop();
    m_underlined.clear();
    if (!m_enabled || !isAvailable()) {
        m_view->setHighlights(QStringLiteral("spelling"), {});
        return;
    }
    const QRect area = m_view->viewport()->rect();
    QTextBlock block = m_view->cursorForPosition(area.topLeft()).block();
    const QTextBlock last = m_view->cursorForPosition(area.bottomRight()).block();
    const int caret = m_view->textCursor().position();
    // A caret still where the last change left it, with nothing selected, means the word it
    // touches may be unfinished.
    const bool typing = caret == m_caretAtLastChange && !m_view->textCursor().hasSelection();

    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    underline.setUnderlineColor(QColor(0xd0, 0x30, 0x30));

    while (block.isValid()) {
        const QString text = block.text();
        forEachWord(text, [&](int first, QStringView word) {
            const int position = block.position() + first;
            // Both ends count: for a four-letter word at 10, a caret from 10 to 14 spares it.
            if (typing && caret >= position && caret <= position + word.size())
                return true;
            if (m_checker->isCorrect(word.toString()))
                return true;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_view->document());
            mark.cursor.setPosition(position);
            mark.cursor.setPosition(position + int(word.size()), QTextCursor::KeepAnchor);
            mark.format = underline;
            // Kept as cursors because Qt moves them along with later edits, so positions read
            // before the next check still follow the text.
            m_underlined.append(mark.cursor);
            marks.append(mark);
            return true;
        });
        if (block == last)
            break;
        block = block.next();
    }
    m_view->setHighlights(QStringLiteral("spelling"), marks);
}

std::optional<ULTextRange> ULSpellingUnderliner::misspelledWordAt(int position) const
{
    for (const ULTextRange &range : underlinedWords()) {
        // The end counts too, so a caret just after the word finds it. A range becomes empty when
        // its word has been deleted since the check.
        if (range.length > 0 && position >= range.location && position <= range.end())
            return range;
    }
    return std::nullopt;
}

QList<ULTextRange> ULSpellingUnderliner::underlinedWords() const
{
    QList<ULTextRange> ranges;
    for (const QTextCursor &cursor : m_underlined) {
        ranges.append({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
    }
    return ranges;
}

// Goes by where a word begins: with from at 14, a word running from 12 to 16 is skipped in the
// first pass and reached in the second.
std::optional<ULTextRange> ULSpellingUnderliner::nextMisspelledWord(int from) const
{
    if (!isAvailable())
        return std::nullopt;
    const QTextDocument *document = m_view->document();
    const QTextBlock startBlock = document->findBlock(from);
    // From the caret to the end, then from the start back to the caret.
    for (int pass = 0; pass < 2; ++pass) {
        QTextBlock block = pass == 0 ? startBlock : document->begin();
        for (; block.isValid(); block = block.next()) {
            std::optional<ULTextRange> found;
            forEachWord(block.text(), [&](int first, QStringView word) {
                const int position = block.position() + first;
                if (pass == 0 && position < from)
                    return true;
                // Stops this line's words only; the test on startBlock below ends the pass.
                if (pass == 1 && position >= from)
                    return false;
                if (m_checker->isCorrect(word.toString()))
                    return true;
                found = ULTextRange{position, int(word.size())};
                return false;
            });
            if (found)
                return found;
            if (pass == 1 && block == startBlock)
                break;
        }
    }
    return std::nullopt;
}

QStringList ULSpellingUnderliner::suggestions(const QString &word) const
{
    return m_checker ? m_checker->suggestions(word) : QStringList();
}

void ULSpellingUnderliner::learn(const QString &word)
{
    if (m_checker)
        m_checker->addToDictionary(word);
    // Run directly, not through the timer, so the marks are brought up to date without the delay.
    checkNow();
}
