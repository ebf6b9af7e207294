#pragma once

#include <QObject>

class QRect;
class ULPageTextView;

// The two aids to writing at length of a page text view. Typewriter scrolling keeps the caret's
// line at the same height of the view as the writer types (ULPageTextView::TypewriterLine down
// it), with room past the text's end for the last line to sit there too; the wheel still
// scrolls freely and the next key brings the line back. The veil covers every paragraph but the
// caret's with paper, only where it shows.
class ULWritingAids : public QObject
{
    Q_OBJECT

public:
    explicit ULWritingAids(ULPageTextView *view);

    bool isTypewriterScrolling() const { return m_typewriter; }
    void setTypewriterScrolling(bool enabled);
    // The height of the caret's line in the view while typewriter scrolling.
    int typewriterLineTop() const;
    bool dimsOtherParagraphs() const { return m_dimming; }
    void setDimsOtherParagraphs(bool enabled);

    // The caret moved; `byPointer` while a mouse button is down, when the page must not move
    // under the pointer.
    void caretMoved(bool byPointer);
    // A key, an edit or a new size: the caret's line back at its height, when scrolling so.
    void keepCaretAtTypewriterLine();
    // Another page's document is shown: its caret's paragraph is the one left out of the veil.
    void documentShown();
    // Draws the veil over the area of the viewport, when it is on.
    void paintVeil(const QRect &area);

private:
    void scrollRangeChanged();
    void applyScrollRoom();

    ULPageTextView *m_view;
    bool m_typewriter = false;
    bool m_dimming = false;
    // The scroller's range as the text view sets it, before the room typewriter scrolling adds.
    int m_naturalScrollMaximum = 0;
    bool m_settingScrollRange = false;
    // The paragraph left out of the veil, to repaint when the caret leaves it.
    int m_litBlock = -1;
};
