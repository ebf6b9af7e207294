#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

// The strip of format buttons above the page: a light gradient of the cover colour with a
// darker line along its bottom edge. Children placed with anchorRight() keep their distance to
// the right edge as the bar widens; the others keep their place.
class ULFormatBarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 36;

    explicit ULFormatBarView(QWidget *parent = nullptr);

    // Keeps the child, already placed, at its current distance from the right edge.
    void anchorRight(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPair<QWidget *, int>> m_rightAnchored;
};
