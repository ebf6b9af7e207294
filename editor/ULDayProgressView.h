#pragma once

#include <QWidget>

// The small bar beside the page's word count: today's words filling toward the day's goal. A
// goal reached turns it to the colour of a thing done, with a check after it; nothing pops up.
// Hidden while there is no goal, unless it has a problem to show (the journal cannot be
// written): a faint exclamation mark then, the reason in the tooltip.
class ULDayProgressView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BarWidth = 36;
    static constexpr int BarHeight = 5;
    static constexpr int MarkWidth = 10; // room after the bar for the check or the warning

    explicit ULDayProgressView(QWidget *parent = nullptr);

    // `fraction` from 0 to 1; `reached` draws the goal met.
    void setProgress(double fraction, bool reached);
    void setHasGoal(bool hasGoal);
    void setWarning(bool warning);

    double fraction() const { return m_fraction; }
    bool isReached() const { return m_reached; }
    bool hasGoal() const { return m_hasGoal; }
    bool hasWarning() const { return m_warning; }

    // The colours it draws with, for the theme of the moment.
    static QColor trackColor();
    static QColor fillColor(bool reached);

    QSize sizeHint() const override;
    // Lets the bar answer assistive technology as a progress bar; does its work once.
    static void installAccessibility();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateVisibility();

    double m_fraction = 0;
    bool m_reached = false;
    bool m_hasGoal = false;
    bool m_warning = false;
};
