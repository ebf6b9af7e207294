#pragma once

#include <QWidget>

class QLabel;
class ULTokenField;

// The band under the format bar that holds the page's tags: the "Tags:" label and the token
// field, on paper shaded a little, with a line of the cover colour along its bottom edge.
class ULTagBarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 30;

    explicit ULTagBarView(QWidget *parent = nullptr);

    QLabel *label() const;
    ULTokenField *tokenField() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    QLabel *m_label;
    ULTokenField *m_tokenField;
};
