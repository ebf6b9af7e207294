#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// The small rounded colour mark of a section: a bar one point short of its bounds at the top
// and the bottom, gray when it has no colour.
class ULTabMarkView : public QWidget
{
    Q_OBJECT

public:
    explicit ULTabMarkView(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // An invalid colour draws the mark gray.
    void setColor(const QColor &color);

    // The mark as the sidebar's rows draw it, in `bounds`.
    static void paintMark(QPainter *painter, const QRect &bounds, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
