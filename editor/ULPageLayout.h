#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextOption>

#include <vector>

class QTextBlock;
class QTextLayout;

// The layout of a page's text: one column of plain paragraphs inside the root frame's margins,
// each line as tall as its block format's line height says. It keeps the height of every
// paragraph and where each one starts, so an edit lays out again only the paragraphs it
// touched and moves the ones below it by a number: a key costs the same on a page of ten
// paragraphs and on one of ten thousand.
//
// It knows what a page holds and no more: no tables, frames, floats, lists or inline objects,
// no block margins or indents (the page has none).
class ULPageLayout : public QAbstractTextDocumentLayout
{
    Q_OBJECT

public:
    explicit ULPageLayout(QTextDocument *document);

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
    // Lays out every paragraph again (a new width, font or frame).
    void layoutAll();
    // Lays out one paragraph in the column and returns its height.
    qreal layoutBlock(const QTextBlock &block) const;
    // Recomputes where the paragraphs start, from the one numbered `first` on.
    void updateTopsFrom(int first);
    // The paragraph that holds the height `y` of the text (the frame's top margin not counted),
    // the nearest one above or below the text.
    int blockNumberAt(qreal y) const;
    qreal textHeight() const;
    void drawBlock(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                   const QPointF &origin) const;

    Frame m_frame;
    // Per paragraph, by block number: its height, and the height of the text above it.
    std::vector<qreal> m_heights;
    std::vector<qreal> m_tops;
    QSizeF m_reportedSize;
    QTextBlockFormat m_defaultBlockFormat;
};
