#pragma once

#include <QColor>
#include <QSplitter>

// A splitter whose handles are plain lines of one colour. A style sheet would draw the same
// line, but it cascades to every widget inside the splitter, each of which is then drawn by a
// style-sheet style that keeps rules and caches of its own: for a window's outer splitter, the
// window's whole content.
class ULDividerSplitter : public QSplitter
{
public:
    ULDividerSplitter(Qt::Orientation orientation, const QColor &color, QWidget *parent = nullptr);

    QColor dividerColor() const { return m_color; }
    // Repaints every handle in the new colour (a change of appearance).
    void setDividerColor(const QColor &color);

protected:
    QSplitterHandle *createHandle() override;

private:
    QColor m_color;
};
