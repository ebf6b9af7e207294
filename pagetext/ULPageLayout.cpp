/*
 * Lays out, measures and paints a document as one column, from two arrays indexed by block number:
 * paragraph heights and the tops summed from them. m_laidOut splits both into a measured head and
 * a guessed tail. documentChanged either starts over in layoutAll or swaps the entries of the
 * changed paragraphs, and a timer then runs layOutNextStep until the tail is gone. Painting, hit
 * tests and block rectangles push the head down as far as they need before reading it. Whoever
 * changes a height must run updateTopsFrom before a top is read; tops leave out the frame's top
 * margin, which callers add or subtract.
 */
#include "ULPageLayout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The alignment as drawn, as the widgets' style gives it: left and right swapped in a
// right-to-left paragraph unless absolute. Written here so that the layout needs no widget.
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        // With one of the two bits set, the exclusive or swaps it for the other; centred and
        // justified text does not get here. A paragraph with no horizontal alignment was given
        // left above, so it ends up right in right-to-left text.
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

// Wide enough for any line: what an update rectangle or an unwrapped line is given.
constexpr qreal Unlimited = qreal(std::numeric_limits<int>::max());

} // namespace

ULPageLayout::ULPageLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document), m_stepTimer(new QTimer(this))
{
    m_frame = currentFrame();
    m_stepTimer->setSingleShot(true);
    // A zero interval fires once the event loop has dealt with what is pending, so input and
    // paints get their turn between steps.
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &ULPageLayout::layOutNextStep);
}

ULPageLayout::~ULPageLayout() = default;

int ULPageLayout::laidOutBlockCount() const
{
    return m_laidOut;
}

bool ULPageLayout::isComplete() const
{
    return m_laidOut >= int(m_heights.size());
}

ULPageLayout::Frame ULPageLayout::currentFrame() const
{
    const QTextDocument *doc = document();
    const QTextFrameFormat format = doc->rootFrame()->frameFormat();
    Frame frame;
    const qreal edge = format.border() + format.padding();
    frame.left = format.leftMargin() + edge;
    frame.right = format.rightMargin() + edge;
    frame.top = format.topMargin() + edge;
    frame.bottom = format.bottomMargin() + edge;
    // A page width of zero or less means no wrapping: the line width is then Unlimited and the
    // wrap mode ManualWrap. Margins wider than the page give a width of 0, not a negative one.
    const qreal pageWidth = doc->pageSize().width();
    frame.lineWidth =
        pageWidth > 0 ? qMax(qreal(0), pageWidth - frame.left - frame.right) : Unlimited;
    frame.font = doc->defaultFont();
    const QTextOption option = doc->defaultTextOption();
    frame.wrapMode = pageWidth > 0 ? option.wrapMode() : QTextOption::ManualWrap;
    frame.flags = option.flags();
    frame.tabStopDistance = option.tabStopDistance();
    return frame;
}

// Fills the block's own QTextLayout and returns the height without storing it: the caller has to
// put it in m_heights.
qreal ULPageLayout::layoutBlock(const QTextBlock &block) const
{
    QTextLayout *layout = block.layout();
    const QTextBlockFormat format = formatOf(block);
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(m_frame.wrapMode);
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    const Qt::Alignment alignment =
        format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : option.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    layout->setTextOption(option);

    // Each line takes its block's line height, measured from the line's rounded height and
    // counted in 64ths of a pixel as the rich text layout does, so that lines stand where they
    // always stood; the room it adds is below the letters.
    const auto fixed = [](qreal value) { return std::trunc(value * 64) / 64; };
    qreal y = 0;
    qreal bottom = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        // Setting the width is what fills the line with text, so its ascent and height mean
        // nothing before this.
        line.setLineWidth(m_frame.lineWidth);
        line.setPosition(QPointF(0, y));
        // With a proportional line height of 150, a line measuring 17.2 is rounded up to 18 and
        // moves y down by 27.
        const qreal height = std::ceil(line.ascent() + line.descent() + line.leading());
        bottom = y + fixed(format.lineHeight(line.height(), 1.0));
        y += fixed(format.lineHeight(height, 1.0));
    }
    layout->endLayout();
    return qMax(y, bottom);
}

qreal ULPageLayout::estimatedHeight(const QTextBlock &block) const
{
    // The block's length counts its paragraph separator, which takes no room. As an example, 1000
    // characters of width 8 in a 600 wide column make 13.3, so 14 lines; an empty paragraph still
    // gets one.
    const int length = qMax(0, block.length() - 1);
    qreal lines = 1;
    if (m_frame.wrapMode != QTextOption::ManualWrap && m_frame.lineWidth < Unlimited &&
        m_frame.lineWidth > 0)
        lines = qMax(qreal(1), std::ceil(length * m_guessCharacterWidth / m_frame.lineWidth));
    return lines * m_guessLineHeight;
}

void ULPageLayout::layoutAll()
{
    // The frame has to be fresh before anything else, as layoutBlock and estimatedHeight both read
    // it.
    m_frame = currentFrame();
    const QFontMetricsF metrics(m_frame.font);
    m_guessCharacterWidth = qMax(qreal(1), metrics.averageCharWidth());
    const auto fixed = [](qreal value) { return std::trunc(value * 64) / 64; };
    // The same rounding as in layoutBlock, so a guessed line is as tall as a real one in the
    // default font and format.
    m_guessLineHeight = fixed(m_defaultBlockFormat.lineHeight(std::ceil(metrics.height()), 1.0));
    const QTextDocument *doc = document();
    m_heights.clear();
    m_heights.reserve(size_t(doc->blockCount()));
    m_laidOut = 0;
    int characters = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // The limit is tested before a paragraph, which is then laid out whole: of three with
        // 10000 characters each, two are laid out and the third is guessed. Once one is guessed,
        // the array outgrows m_laidOut and the rest are guessed too.
        if (characters < FirstStepCharacters && m_laidOut == int(m_heights.size())) {
            m_heights.push_back(layoutBlock(block));
            ++m_laidOut;
            characters += block.length();
        } else {
            m_heights.push_back(estimatedHeight(block));
        }
    }
    updateTopsFrom(0);
    if (!isComplete())
        scheduleNextStep();
}

void ULPageLayout::scheduleNextStep() const
{
    if (!m_stepTimer->isActive())
        m_stepTimer->start();
}

void ULPageLayout::layOutThrough(int number) const
{
    const int count = int(m_heights.size());
    // With no paragraphs this becomes -1, and the next test returns.
    number = qMin(number, count - 1);
    if (number < m_laidOut)
        return;
    const int first = m_laidOut;
    QTextBlock block = document()->findBlockByNumber(first);
    for (int i = first; i <= number && block.isValid(); ++i, block = block.next()) {
        m_heights[size_t(i)] = layoutBlock(block);
        // The count moves with each stored height, so the paragraphs below it are measured even if
        // the loop ends early.
        m_laidOut = i + 1;
    }
    // The tops of the guessed paragraphs further down shift as well, so everything from the first
    // new height is summed again.
    updateTopsFrom(first);
    // The new size is told on the next pass, never from inside a paint or a hit test.
    scheduleNextStep();
}

int ULPageLayout::laidOutBlockAt(qreal y) const
{
    int number = blockNumberAt(y);
    // Each round lays out down to the guess; what it finds taller or shorter moves the
    // paragraphs below, and the height may fall in another one.
    while (number >= m_laidOut && !isComplete()) {
        layOutThrough(number);
        number = blockNumberAt(y);
    }
    return number;
}

void ULPageLayout::layOutNextStep()
{
    const QSizeF oldSize = m_reportedSize;
    const int first = m_laidOut;
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = document()->findBlockByNumber(m_laidOut);
    const int count = int(m_heights.size());
    while (m_laidOut < count && block.isValid()) {
        m_heights[size_t(m_laidOut)] = layoutBlock(block);
        ++m_laidOut;
        block = block.next();
        // The clock is read at every sixteenth paragraph, so a step may run somewhat past
        // StepMilliseconds.
        if ((m_laidOut & 15) == 0 && clock.elapsed() >= StepMilliseconds)
            break;
    }
    if (m_laidOut > first)
        updateTopsFrom(first);
    // This also reports growth caused by layOutThrough, which queues a step without announcing a
    // size. That is why a step can be useful even when no paragraph is left to lay out.
    m_reportedSize = documentSize();
    if (m_reportedSize != oldSize)
        emit documentSizeChanged(m_reportedSize);
    // The paragraphs above the first one of this step kept their places, so repainting starts at
    // its top.
    if (m_laidOut > first && first < count)
        emit update(QRectF(0, m_frame.top + m_tops[size_t(first)], Unlimited, Unlimited));
    if (!isComplete())
        m_stepTimer->start();
}

void ULPageLayout::updateTopsFrom(int first) const
{
    const int count = int(m_heights.size());
    m_tops.resize(size_t(count));
    first = qBound(0, first, count);
    // Starts from the entry before, which must already be right. Heights 20, 40, 20 give tops 0,
    // 20, 60.
    qreal top = first > 0 ? m_tops[size_t(first - 1)] + m_heights[size_t(first - 1)] : 0;
    for (int i = first; i < count; ++i) {
        m_tops[size_t(i)] = top;
        top += m_heights[size_t(i)];
    }
}

qreal ULPageLayout::textHeight() const
{
    return m_heights.empty() ? 0 : m_tops.back() + m_heights.back();
}

int ULPageLayout::blockNumberAt(qreal y) const
{
    // Finds the first top beyond y and steps back one: with tops 0, 20, 60, a y of 20 gives 1, -5
    // is bounded to 0 and 500 to 2. With no paragraphs the result is 0, which names none, so
    // hitTest and draw test for that first.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    const int number = int(after - m_tops.cbegin()) - 1;
    return qBound(0, number, qMax(0, int(m_tops.size()) - 1));
}

void ULPageLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const QTextDocument *doc = document();
    const int count = doc->blockCount();
    const Frame frame = currentFrame();
    const QSizeF oldSize = m_reportedSize;

    // The whole text announced as changed with nothing removed: a new width, font or frame,
    // or the document asking for a new layout. Nothing to do when none of them changed.
    const bool everything = from == 0 && charsRemoved == 0 &&
                            charsAdded >= doc->characterCount() && int(m_heights.size()) == count;
    const QTextBlock first = doc->findBlock(from);
    QTextBlock last = doc->findBlock(from + charsAdded);
    if (!last.isValid())
        last = doc->lastBlock();
    const int firstNumber = first.blockNumber();
    const int lastNumber = last.blockNumber();
    // The changed paragraphs were numbered firstNumber..oldLast before the change.
    const int oldLast = lastNumber - (count - int(m_heights.size()));

    QRectF changed;
    // Besides a new frame, this catches arrays that cannot be matched to the change. Before the
    // first layout they are empty, which makes oldLast negative.
    if (!(frame == m_frame) || !first.isValid() || oldLast < firstNumber ||
        oldLast >= int(m_heights.size())) {
        layoutAll();
        changed = QRectF(0, 0, Unlimited, Unlimited);
    } else if (everything) {
        changed = QRectF(0, 0, Unlimited, Unlimited);
    } else {
        // The paragraphs that replace old ones are laid out when they start among the laid
        // out ones, within the first step's characters; the others (the end of a long paste, a
        // change below what is laid out) are guessed, and everything from there waits.
        std::vector<qreal> heights;
        heights.reserve(size_t(lastNumber - firstNumber + 1));
        const bool startsLaidOut = firstNumber < m_laidOut;
        int characters = 0;
        // The number of the first guessed paragraph in the range, -1 while there is none.
        int cut = -1;
        QTextBlock block = first;
        for (int number = firstNumber; number <= lastNumber && block.isValid(); ++number) {
            if (startsLaidOut && cut < 0 && characters < FirstStepCharacters) {
                heights.push_back(layoutBlock(block));
                characters += block.length();
            } else {
                if (cut < 0)
                    cut = number;
                heights.push_back(estimatedHeight(block));
            }
            block = block.next();
        }
        // A change below what is laid out leaves it as it is.
        if (startsLaidOut) {
            // After a cut the head ends there, even if paragraphs below had been laid out. A
            // change reaching past the old head, laid out in full, ends it after the last changed
            // paragraph. Otherwise the head shifts: with 10 laid out, one paragraph becoming two
            // makes 11.
            if (cut >= 0)
                m_laidOut = cut;
            else if (oldLast >= m_laidOut)
                m_laidOut = lastNumber + 1;
            else
                m_laidOut += lastNumber - oldLast;
        }
        const auto begin = m_heights.begin() + firstNumber;
        // The counts are compared first, since std::equal reads as many old entries as there are
        // new ones.
        const bool sameHeights =
            oldLast == lastNumber && std::equal(heights.cbegin(), heights.cend(), begin);
        // Read before the tops are summed again; it holds either way because nothing above the
        // change moved.
        const qreal top = m_frame.top + m_tops[size_t(firstNumber)];
        // A key that adds no line ends here: the arrays stay as they are and just the strip of the
        // changed paragraphs is repainted.
        if (sameHeights) {
            qreal height = 0;
            for (const qreal h : heights)
                height += h;
            changed = QRectF(0, top, Unlimited, height);
        } else {
            m_heights.erase(begin, m_heights.begin() + oldLast + 1);
            // The erase invalidated the earlier iterator, so the place is worked out afresh.
            m_heights.insert(m_heights.begin() + firstNumber, heights.cbegin(), heights.cend());
            updateTopsFrom(firstNumber);
            // Everything from the change down moves.
            changed = QRectF(0, top, Unlimited, Unlimited);
        }
    }

    // Signals go out once the arrays agree again, as a receiver may ask for sizes or rectangles
    // straight away.
    m_reportedSize = documentSize();
    if (m_reportedSize != oldSize)
        emit documentSizeChanged(m_reportedSize);
    emit update(changed);
    if (!isComplete())
        scheduleNextStep();
}

QSizeF ULPageLayout::documentSize() const
{
    const qreal pageWidth = document()->pageSize().width();
    const qreal width = pageWidth > 0 ? pageWidth : m_frame.left + m_frame.right;
    // Guessed heights count too, so the size can change while the steps replace them.
    return QSizeF(width, m_frame.top + textHeight() + m_frame.bottom);
}

int ULPageLayout::pageCount() const
{
    return 1;
}

QRectF ULPageLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF ULPageLayout::blockBoundingRect(const QTextBlock &block) const
{
    const int number = block.isValid() ? block.blockNumber() : -1;
    // While an edit is under way, a block may have a number that the arrays do not hold yet; it
    // gets an empty rectangle.
    if (number < 0 || number >= int(m_heights.size()))
        return QRectF();
    layOutThrough(number);
    QTextLayout *layout = block.layout();
    // Asked about a new paragraph while the document is still telling of the change.
    if (layout->lineCount() == 0)
        layoutBlock(block);
    const QPointF topLeft(m_frame.left, m_frame.top + m_tops[size_t(number)]);
    layout->setPosition(topLeft);
    return QRectF(topLeft, QSizeF(m_frame.lineWidth, m_heights[size_t(number)]));
}

int ULPageLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    const QTextDocument *doc = document();
    if (m_heights.empty())
        return -1;
    const qreal y = point.y() - m_frame.top;
    // Above the text is its start, below it its end, as in any text view.
    if (y < 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    // The character count includes the final separator, so one less is the position after the last
    // letter.
    if (y >= textHeight())
        return accuracy == Qt::ExactHit ? -1 : doc->characterCount() - 1;
    const int number = laidOutBlockAt(y);
    const QTextBlock block = doc->findBlockByNumber(number);
    if (!block.isValid())
        return -1;
    const QTextLayout *layout = block.layout();
    if (layout->lineCount() == 0)
        return block.position();
    const QPointF inBlock(point.x() - m_frame.left, y - m_tops[size_t(number)]);
    // The line whose room, its letters and the spacing below them, holds the point.
    int index = layout->lineCount() - 1;
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        if (inBlock.y() < layout->lineAt(i + 1).y()) {
            index = i;
            break;
        }
    }
    const QTextLine line = layout->lineAt(index);
    if (accuracy == Qt::ExactHit && !line.naturalTextRect().contains(inBlock))
        return -1;
    return block.position() + line.xToCursor(inBlock.x());
}

void ULPageLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (m_heights.empty())
        return;
    const QTextDocument *doc = document();
    const bool clipped = context.clip.isValid();
    const qreal bottom = clipped ? context.clip.bottom() : Unlimited;
    // Everything to draw laid out first, so that nothing moves while it is drawn.
    if (clipped)
        laidOutBlockAt(bottom - m_frame.top);
    else
        layOutThrough(int(m_heights.size()) - 1);
    int number = clipped ? laidOutBlockAt(context.clip.top() - m_frame.top) : 0;
    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    const int count = int(m_heights.size());
    for (QTextBlock block = doc->findBlockByNumber(number); block.isValid() && number < count;
         block = block.next(), ++number) {
        const QPointF topLeft(m_frame.left, m_frame.top + m_tops[size_t(number)]);
        if (topLeft.y() > bottom)
            break;
        drawBlock(painter, context, block, topLeft);
    }
    painter->setPen(pen);
}

void ULPageLayout::drawBlock(QPainter *painter, const PaintContext &context,
                             const QTextBlock &block, const QPointF &topLeft) const
{
    QTextLayout *layout = block.layout();
    layout->setPosition(topLeft);
    const int start = block.position();
    const int length = block.length();

    QList<QTextLayout::FormatRange> selections;
    for (const Selection &selection : context.selections) {
        // Offsets may run past either end when a selection spans paragraphs: for a block at 10
        // with length 5, the selection 8 to 12 gives -2 and 2, a range of 4 starting at -2.
        const int from = selection.cursor.selectionStart() - start;
        const int to = selection.cursor.selectionEnd() - start;
        if (from < length && to > 0 && to > from) {
            selections.append({from, to - from, selection.format});
        } else if (!selection.cursor.hasSelection() &&
                   selection.format.hasProperty(QTextFormat::FullWidthSelection) &&
                   block.contains(selection.cursor.position())) {
            // A whole-line mark needs only a position to tell its line.
            const QTextLine line =
                layout->lineForTextPosition(selection.cursor.position() - start);
            QTextLayout::FormatRange range{line.textStart(), line.textLength(), selection.format};
            // The paragraph's last line takes in the separator as well. For an empty paragraph
            // this turns a range of length 0 into one of length 1.
            if (range.start + range.length == length - 1)
                ++range.length;
            selections.append(range);
        }
    }

    const QRectF column(m_frame.left, 0, m_frame.lineWidth, Unlimited);
    layout->draw(painter, QPointF(), selections,
                 context.clip.isValid() ? context.clip & column : column);

    const int caret = context.cursorPosition;
    if ((caret >= start && caret < start + length) ||
        (caret < -1 && !layout->preeditAreaText().isEmpty())) {
        // Values below -1 stand for a place within the preedit text, counted downwards: -2 is its
        // start and -5 three characters in. A caret of -1 draws nothing.
        const int inBlock =
            caret < -1 ? layout->preeditAreaPosition() - (caret + 2) : caret - start;
        const QVariant width = property("cursorWidth");
        layout->drawCursor(painter, QPointF(), inBlock, width.isValid() ? width.toInt() : 1);
    }
}

void ULPageLayout::setDefaultBlockFormat(const QTextBlockFormat &format)
{
    m_defaultBlockFormat = format;
    // Measured and guessed heights both depend on this format, so none of them can be kept.
    layoutAll();
}

QTextBlockFormat ULPageLayout::formatOf(const QTextBlock &block) const
{
    // This is a copy: the default line height affects the layout alone and is not written into the
    // document.
    QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(QTextFormat::LineHeightType) &&
        m_defaultBlockFormat.hasProperty(QTextFormat::LineHeightType))
        format.setLineHeight(m_defaultBlockFormat.lineHeight(),
                             m_defaultBlockFormat.lineHeightType());
    return format;
}
