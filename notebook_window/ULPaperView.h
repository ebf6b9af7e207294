#pragma once

#include <QWidget>

class QLabel;

// The right-hand pane of a notebook window: a sheet of paper colour that holds the editor and,
// in its place while no page is open, a centred message.
class ULPaperView : public QWidget
{
    Q_OBJECT

public:
    explicit ULPaperView(QWidget *parent = nullptr);

    // The editor fills the pane; the message keeps to the vertical middle, 20 from each side.
    void setContent(QWidget *editor, QLabel *placeholder);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();

    QWidget *m_editor = nullptr;
    QLabel *m_placeholder = nullptr;
};
