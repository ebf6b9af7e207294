/*
 * Finds misspelled words line by line, stores them in the block's data and draws them through a
 * syntax highlighter. Lines reach markBlock() when the document reformats an edit, or when
 * checkNow() goes through the lines in view after a delay. contentsWillChange() runs ahead of the
 * highlighter and decides whether the changed lines are checked at once. The word at the caret is
 * held in m_typedWord until caretMoved() has its line checked again. A count of verdict changes,
 * copied onto the shown document, tells setDocument() whether a returning page's marks still hold.
 */
#include "ULSpellingUnderliner.h"

#include "ULPageBlockData.h"
#include "ULSpellChecker.h"

#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace {

constexpr int CheckDelay = 250; // milliseconds after a scroll or a long change
// A change of more lines than this (a page loaded, a long paste) leaves them to be checked as
// they come into view.
constexpr int MostLinesCheckedAtOnce = 32;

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
        int stop = end;
        while (first < stop && !text.at(first).isLetter())
            ++first;
        // Digits and combining marks at the end are kept: "_mot_" becomes "mot", but "mp3" stays
        // whole, so that holdsDigit() rejects it instead of "mp" being checked.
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

// Hands the lines the document reformats to the underliner and lays its marks on them.
class ULSpellingHighlighter : public QSyntaxHighlighter
{
public:
    enum class Mode { FromDocument, Check };

    ULSpellingHighlighter(ULSpellingUnderliner *owner, QTextDocument *document)
        : QSyntaxHighlighter(document), m_owner(owner)
    {
    }

    void recheck(const QTextBlock &block, Mode mode)
    {
        // The counter tells the change reported for new formats from a real edit. highlightBlock()
        // runs before rehighlightBlock() returns, so the mode is set for this call alone and later
        // reformats find FromDocument again.
        ++m_owner->m_marking;
        m_mode = mode;
        rehighlightBlock(block);
        m_mode = Mode::FromDocument;
        --m_owner->m_marking;
    }

protected:
    void highlightBlock(const QString &text) override
    {
        // Outside a recheck, a line is checked only during a reported change that is short enough.
        // Otherwise markBlock() just clears it, and it waits for checkNow().
        const bool check =
            m_mode == Mode::Check || (m_owner->m_inContentsChange && m_owner->m_checkChangedLines);
        const QTextBlock block = currentBlock();
        m_owner->markBlock(block, text, check);
        const ULPageBlockData *data = ULPageBlockData::find(block);
        // Setting no format removes old underlines, since the highlighter starts each line with
        // empty formats.
        if (!data || data->misspelled.isEmpty())
            return;
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        underline.setUnderlineColor(QColor(0xd0, 0x30, 0x30));
        for (const ULPageBlockData::Word &word : data->misspelled)
            setFormat(word.start, word.length, underline);
    }

private:
    ULSpellingUnderliner *m_owner;
    Mode m_mode = Mode::FromDocument;
};

ULSpellingUnderliner::ULSpellingUnderliner(QTextEdit *view)
    : QObject(view), m_view(view), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(CheckDelay);
    connect(m_timer, &QTimer::timeout, this, &ULSpellingUnderliner::checkNow);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ULSpellingUnderliner::scheduleCheck);
    connect(view, &QTextEdit::cursorPositionChanged, this, &ULSpellingUnderliner::caretMoved);
    attach(view->document());
}

namespace {
constexpr const char *VerdictsProperty = "ulSpellingVerdicts";
}

void ULSpellingUnderliner::attach(QTextDocument *document)
{
    // A document shown before keeps its highlighter as a child; connecting it again would handle
    // each change twice.
    m_highlighter = document->findChild<ULSpellingHighlighter *>();
    document->setProperty(VerdictsProperty, m_verdicts);
    if (m_highlighter)
        return;
    // The highlighter answers the document's changes between these two: it has to know, as it
    // marks a line, whether the document is changing it. They stay connected for the
    // document's life; only the document shown ever changes.
    connect(document, &QTextDocument::contentsChange, this,
            &ULSpellingUnderliner::contentsWillChange);
    // Qt calls slots in the order they were connected, and the highlighter connects itself to
    // contentsChange in its constructor. Creating it earlier or later would let it run with the
    // flags of another change.
    m_highlighter = new ULSpellingHighlighter(this, document);
    connect(document, &QTextDocument::contentsChange, this, [this] {
        m_inContentsChange = false;
        // Laying marks must not move the remembered caret, or the word there would pass for one
        // being typed.
        if (m_marking == 0)
            m_caretAtLastChange = m_view->textCursor().position();
    });
}

void ULSpellingUnderliner::setDocument(QTextDocument *document)
{
    m_timer->stop();
    // This cursor belongs to the document being left, and -1 matches no caret, so no word of the
    // new page counts as being typed.
    m_typedWord = QTextCursor();
    m_caretAtLastChange = -1;
    // Both values are read before attach(), which overwrites the property and creates a missing
    // highlighter.
    const QVariant made = document->property(VerdictsProperty);
    const bool fresh = !document->findChild<ULSpellingHighlighter *>();
    attach(document);
    // A page left at count 3 that returns at count 4 has its marks dropped; a fresh document has
    // none to drop.
    if (!fresh && made.toInt() != m_verdicts)
        forgetVerdicts();
    scheduleCheck();
}

void ULSpellingUnderliner::forgetVerdicts()
{
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
        auto *data = static_cast<ULPageBlockData *>(block.userData());
        if (!data)
            continue;
        data->spellingChecked = false;
        // In this mode markBlock() empties the list without checking, so underlines vanish now and
        // return only when the line is seen.
        if (!data->misspelled.isEmpty())
            m_highlighter->recheck(block, ULSpellingHighlighter::Mode::FromDocument);
    }
    m_view->document()->setProperty(VerdictsProperty, m_verdicts);
}

bool ULSpellingUnderliner::isEnabled() const
{
    return m_enabled;
}

void ULSpellingUnderliner::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Set before the loop below, whose rechecks rely on markBlock() seeing the switch off: it then
    // clears each line and stops.
    m_enabled = enabled;
    ++m_verdicts;
    m_view->document()->setProperty(VerdictsProperty, m_verdicts);
    m_typedWord = QTextCursor();
    if (enabled) {
        scheduleCheck();
        return;
    }
    m_timer->stop();
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
        const ULPageBlockData *data = ULPageBlockData::find(block);
        if (data && (data->spellingChecked || !data->misspelled.isEmpty()))
            recheckBlock(block);
    }
}

bool ULSpellingUnderliner::isAvailable() const
{
    return checker()->isAvailable();
}

ULSpellChecker *ULSpellingUnderliner::checker() const
{
    // The interface's language until the text is given one; a window gives its page the
    // notebook's language at once, so that this dictionary is usually never loaded.
    if (!m_checker) {
        m_checker = ULSpellChecker::forInterfaceLanguage();
        m_checker->addUser();
    }
    return m_checker;
}

ULSpellingUnderliner::~ULSpellingUnderliner()
{
    if (m_checker)
        m_checker->removeUser();
}

void ULSpellingUnderliner::setChecker(ULSpellChecker *checker)
{
    // Setting the same checker again leaves the user counts alone but still drops the marks. With
    // null, checker() falls back to the interface language when next asked.
    if (checker != m_checker) {
        if (checker)
            checker->addUser();
        if (m_checker)
            m_checker->removeUser();
        m_checker = checker;
        ++m_verdicts;
    }
    // Every verdict was the other checker's: lines are checked again as they are seen.
    forgetVerdicts();
    scheduleCheck();
}

// Starting a running timer begins its delay again, so a continuous scroll is checked once, 250 ms
// after its last movement.
void ULSpellingUnderliner::scheduleCheck()
{
    // Before a checker is chosen the timer runs anyway: asking would load a dictionary now.
    if (m_enabled && (!m_checker || m_checker->isAvailable()))
        m_timer->start();
}

void ULSpellingUnderliner::textDidChange()
{
    m_caretAtLastChange = m_view->textCursor().position();
    // Lines of a long change that are in view wait for the timer.
    if (!m_checkChangedLines)
        scheduleCheck();
}

void ULSpellingUnderliner::contentsWillChange(int from, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved)
    const QTextDocument *document = m_view->document();
    // The text already holds the change here, so the end is counted with the added characters
    // only; past the last line, the last line is taken.
    const int first = document->findBlock(from).blockNumber();
    const QTextBlock lastBlock = document->findBlock(from + charsAdded);
    const int last = lastBlock.isValid() ? lastBlock.blockNumber() : document->blockCount() - 1;
    m_inContentsChange = true;
    m_checkChangedLines = !m_loadingPage && last - first < MostLinesCheckedAtOnce;
}

void ULSpellingUnderliner::caretMoved()
{
    if (m_typedWord.isNull())
        return;
    // A caret still where the last change left it means that typing goes on. Another position,
    // even inside the same word, or a selection lets the word be checked.
    if (m_view->textCursor().position() == m_caretAtLastChange &&
        !m_view->textCursor().hasSelection())
        return;
    // Moving on from the word just typed lets it be checked.
    const QTextBlock block = m_view->document()->findBlock(m_typedWord.selectionStart());
    m_typedWord = QTextCursor();
    if (block.isValid())
        recheckBlock(block);
}

void ULSpellingUnderliner::markBlock(const QTextBlock &block, const QString &text, bool check)
{
    ULPageBlockData *data = ULPageBlockData::of(block);
    // The old ranges are offsets into the former text, so they go even when nothing is checked
    // now.
    data->misspelled.clear();
    data->spellingChecked = false;
    if (!check || !m_enabled || !isAvailable())
        return;
    // Set even though the word at the caret may be skipped below: checkNow() will then pass over
    // this line, and caretMoved() has to bring it back.
    data->spellingChecked = true;
    const QTextCursor caretCursor = m_view->textCursor();
    const int caret = caretCursor.position();
    // The word at the caret is being typed while the document is changing it, or when nothing
    // has moved the caret since the last change.
    const bool typing =
        !caretCursor.hasSelection() && (m_inContentsChange || caret == m_caretAtLastChange);
    const int position = block.position();
    if (m_inContentsChange && block.contains(caret))
        m_typedWord = QTextCursor();
    forEachWord(text, [&](int first, QStringView word) {
        const int start = position + first;
        // Both ends count: a word of 5 characters at 104 is held back for a caret from 104 to 109,
        // the last being just after its final letter.
        if (typing && caret >= start && caret <= start + word.size()) {
            m_typedWord = QTextCursor(m_view->document());
            m_typedWord.setPosition(start);
            m_typedWord.setPosition(start + int(word.size()), QTextCursor::KeepAnchor);
            return true;
        }
        if (!isCorrect(word))
            data->misspelled.append({first, int(word.size())});
        return true;
    });
}

void ULSpellingUnderliner::recheckBlock(const QTextBlock &block)
{
    m_highlighter->recheck(block, ULSpellingHighlighter::Mode::Check);
}

void ULSpellingUnderliner::pageWillLoad()
{
    m_loadingPage = true;
    m_typedWord = QTextCursor();
}

void ULSpellingUnderliner::pageDidLoad()
{
    m_loadingPage = false;
    m_typedWord = QTextCursor();
    // Loading changes the text and so records a caret position; without the reset, a word there
    // would be held back as if typed.
    m_caretAtLastChange = -1;
    scheduleCheck();
}

bool ULSpellingUnderliner::isMarking() const
{
    return m_marking > 0;
}

void ULSpellingUnderliner::checkNow()
{
    m_timer->stop();
    if (!m_enabled || !isAvailable())
        return;
    const QRect area = m_view->viewport()->rect();
    // Goes from the block at the viewport's top left to the one at its bottom right, so the work
    // follows what is visible, not the page's length. A wrapped paragraph is one block and is
    // checked whole.
    QTextBlock block = m_view->cursorForPosition(area.topLeft()).block();
    const QTextBlock last = m_view->cursorForPosition(area.bottomRight()).block();
    while (block.isValid()) {
        const ULPageBlockData *data = ULPageBlockData::find(block);
        if (!data || !data->spellingChecked)
            recheckBlock(block);
        if (block == last)
            break;
        block = block.next();
    }
}

std::optional<ULTextRange> ULSpellingUnderliner::misspelledWordAt(int position) const
{
    const QTextBlock block = m_view->document()->findBlock(position);
    const ULPageBlockData *data = ULPageBlockData::find(block);
    if (!data)
        return std::nullopt;
    for (const ULPageBlockData::Word &word : data->misspelled) {
        // Starts are kept relative to the line, so an edit above does not make them stale; the
        // block's present position is added here.
        const ULTextRange range{block.position() + word.start, word.length};
        if (range.length > 0 && position >= range.location && position <= range.end())
            return range;
    }
    return std::nullopt;
}

QList<ULTextRange> ULSpellingUnderliner::underlinedWords() const
{
    QList<ULTextRange> ranges;
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
        if (const ULPageBlockData *data = ULPageBlockData::find(block)) {
            for (const ULPageBlockData::Word &word : data->misspelled)
                ranges.append({block.position() + word.start, word.length});
        }
    }
    return ranges;
}

// Reads the text rather than the marks, since lines not yet seen have none. With `from` at 12 and
// words starting at 10 and 20, the first pass skips 10 and tries 20; the second tries 10 and stops
// at 20.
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
                if (pass == 1 && position >= from)
                    return false;
                if (isCorrect(word))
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
    return checker()->suggestions(word);
}

void ULSpellingUnderliner::learn(const QString &word)
{
    checker()->addToDictionary(word);
    recheckMarkedLines();
}

void ULSpellingUnderliner::setOwnWords(const QSet<QString> &words)
{
    if (words == m_ownWords)
        return;
    m_ownWords = words;
    recheckMarkedLines();
}

QSet<QString> ULSpellingUnderliner::wordsOfTitles(const QStringList &titles)
{
    QSet<QString> words;
    for (const QString &title : titles) {
        // Titles are cut like lines, so the results match what isCorrect() looks up. "analyse du
        // sol" gives analyse, Analyse, du, Du, sol and Sol; a word already capitalised gives one
        // entry.
        forEachWord(title, [&](int, QStringView word) {
            const QString written = word.toString();
            words.insert(written);
            words.insert(written.left(1).toUpper() + written.mid(1));
            return true;
        });
    }
    return words;
}

bool ULSpellingUnderliner::isCorrect(QStringView word) const
{
    const QString text = word.toString();
    // Own words must match in exact case; they are tried first, so the dictionary is not asked
    // about them.
    return m_ownWords.contains(text) || checker()->isCorrect(text);
}

void ULSpellingUnderliner::recheckMarkedLines()
{
    // The pages kept away are checked again when they come back.
    ++m_verdicts;
    // The shown page is brought up to date below, so it takes the new count; with the old one it
    // would lose its marks on its next return.
    m_view->document()->setProperty(VerdictsProperty, m_verdicts);
    // Only lines that have marks can lose one.
    for (QTextBlock block = m_view->document()->begin(); block.isValid(); block = block.next()) {
        const ULPageBlockData *data = ULPageBlockData::find(block);
        if (data && !data->misspelled.isEmpty())
            recheckBlock(block);
    }
}
