#include "ULDividerSplitter.h"

#include <QPainter>

namespace {

class DividerHandle : public QSplitterHandle
{
public:
    DividerHandle(Qt::Orientation orientation, ULDividerSplitter *splitter)
        : QSplitterHandle(orientation, splitter), m_splitter(splitter)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A thin handle is wider than its line, so as to be easy to grab: the line is its
        // contents, the rest its margins.
        QPainter painter(this);
        painter.fillRect(contentsRect(), m_splitter->dividerColor());
    }

private:
    ULDividerSplitter *m_splitter;
};

} // namespace

ULDividerSplitter::ULDividerSplitter(Qt::Orientation orientation, const QColor &color,
                                     QWidget *parent)
    : QSplitter(orientation, parent), m_color(color)
{
}

QSplitterHandle *ULDividerSplitter::createHandle()
{
    return new DividerHandle(orientation(), this);
}

void ULDividerSplitter::setDividerColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}
