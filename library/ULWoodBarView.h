#pragma once

#include <QWidget>

// A wooden bar above or below the shelf, lighter at the window's edge and darker where it meets
// the shelf, with a dark line along that seam.
class ULWoodBarView : public QWidget
{
    Q_OBJECT

public:
    explicit ULWoodBarView(QWidget *parent = nullptr);

    bool atTop() const { return m_atTop; }
    void setAtTop(bool atTop);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_atTop = false;
};
