#pragma once

#include <QWidget>

class QLabel;

// The bar above the page text that offers to join the lines of pages that look hard-wrapped:
// it takes no keys (it comes up while the writer types), and either answer puts it away.
class ULJoinLinesOffer : public QWidget
{
    Q_OBJECT

public:
    explicit ULJoinLinesOffer(QWidget *parent);

    // Shows the offer for pages cut at `width` columns.
    void offer(int width);

signals:
    // true to join the lines.
    void answered(bool join);

private:
    QLabel *m_text;
};
