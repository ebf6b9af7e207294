#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextOption>

#include <vector>

class QTextBlock;
class QTextLayout;
class QTimer;

// The layout of a page's text: one column of plain paragraphs inside the root frame's margins,
// each line as tall as its block format's line height says. It keeps the height of every
// paragraph and where each one starts, so an edit lays out again only the paragraphs it
// touched and moves the ones below it by a number: a key costs the same on a page of ten
// paragraphs and on one of ten thousand.
//
// A long page is not laid out at once: the paragraphs from the top down to FirstStepCharacters
// are, the others are given a height from their length and laid out in steps of a few
// milliseconds on the next passes of the event loop, so that a page of 100,000 words shows as
// soon as one of a thousand. Whatever asks for a paragraph beyond (a paint, a click, the caret
// moved there) has it and those above it laid out first: the paragraphs laid out are always
// the first ones, and nothing drawn ever moves when the rest is done.
//
// It knows what a page holds and no more: no tables, frames, floats, lists or inline objects,
// no block margins or indents (the page has none).
class ULPageLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT

public:
    // What one pass lays out before the rest waits for the event loop.
    static constexpr int FirstStepCharacters = 16000;
    static constexpr int StepMilliseconds = 4;

    explicit ULPageLayout(QTextDocument *document);
    ~ULPageLayout() override;

    // How many paragraphs, from the first, are laid out; the others have a height guessed from
    // their length until their turn comes.
    int laidOutBlockCount() const;
    bool isComplete() const;

    // The line height of a paragraph whose block format sets none (one that a paste, an undo or
    // Qt's own editing made without the page's format): every paragraph of a page stands on the
    // same lines. Nothing set, such a paragraph takes its lines' own height.
    void setDefaultBlockFormat(const QTextBlockFormat &format);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Frame
    {
        qreal left = 0;
        qreal top = 0;
        qreal right = 0;
        qreal bottom = 0;
        qreal lineWidth = 0;
        // What else every line depends on.
        QFont font;
        QTextOption::WrapMode wrapMode = QTextOption::WordWrap;
        QTextOption::Flags flags;
        qreal tabStopDistance = 0;
        bool operator==(const Frame &other) const
        {
            return left == other.left && top == other.top && right == other.right &&
                   bottom == other.bottom && lineWidth == other.lineWidth && font == other.font &&
                   wrapMode == other.wrapMode && flags == other.flags &&
                   tabStopDistance == other.tabStopDistance;
        }
    };

    Frame currentFrame() const;
    QTextBlockFormat formatOf(const QTextBlock &block) const;
    // Lays out every paragraph again (a new width, font or frame): the first ones now, the
    // rest in steps.
    void layoutAll();
    // Lays out one paragraph in the column and returns its height.
    qreal layoutBlock(const QTextBlock &block) const;
    // The height a paragraph not laid out yet is given, from its length.
    qreal estimatedHeight(const QTextBlock &block) const;
    // Lays out the paragraphs not laid out yet up to the one numbered `number`.
    void layOutThrough(int number) const;
    // The paragraph at the height `y` of the text, laid out.
    int laidOutBlockAt(qreal y) const;
    // One step of the rest, then the next one queued.
    void layOutNextStep();
    void scheduleNextStep() const;
    // Recomputes where the paragraphs start, from the one numbered `first` on.
    void updateTopsFrom(int first) const;
    // The paragraph that holds the height `y` of the text (the frame's top margin not counted),
    // the nearest one above or below the text.
    int blockNumberAt(qreal y) const;
    qreal textHeight() const;
    void drawBlock(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                   const QPointF &origin) const;

    Frame m_frame;
    // Per paragraph, by block number: its height, and the height of the text above it. Both
    // grow as the rest is laid out, from paint, hit tests and the caret's moves: mutable.
    mutable std::vector<qreal> m_heights;
    mutable std::vector<qreal> m_tops;
    // The paragraphs numbered below this are laid out.
    mutable int m_laidOut = 0;
    // What a guessed line holds and how tall it is, for the frame's font and width.
    qreal m_guessCharacterWidth = 8;
    qreal m_guessLineHeight = 20;
    QTimer *m_stepTimer = nullptr;
    QSizeF m_reportedSize;
    QTextBlockFormat m_defaultBlockFormat;
};
