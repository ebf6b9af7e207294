#pragma once

#include "ULWritingStatistics.h"

#include <QWidget>

#include <optional>

class QPainter;

// One chart of the Statistics window, drawn with QPainter on the page's paper: the words written
// each day as bars with the daily goal as a dashed line, or the Book section's total over the
// same days as a line with the book's goal. Colours and fonts are asked of ULTheme at every
// paint, so a change of theme shows at the next repaint.
//
// The geometry is computed from the widget's size and the statistics alone (plotArea(),
// barRect(), linePoint(), goalY()), so the painting, the tool tips and the tests share it.
class ULStatisticsChart : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { WordsPerDay, BookTotal };

    explicit ULStatisticsChart(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setStatistics(const ULWritingStatistics &statistics);
    const ULWritingStatistics &statistics() const { return m_statistics; }

    // The sentence drawn in place of the chart when there is nothing to draw, else empty.
    QString placeholderText() const;

    // The rectangle inside the axes.
    QRectF plotArea() const;
    // The value axis runs from axisMinimum() at the bottom of the plot to axisMaximum() at its
    // top, in steps of axisStep().
    qint64 axisMinimum() const { return m_axisMinimum; }
    qint64 axisMaximum() const { return m_axisMaximum; }
    qint64 axisStep() const { return m_axisStep; }
    // The vertical position of a value on the axis.
    qreal yOfValue(qint64 value) const;
    // The slot of the day at `index` (in statistics().days) across the plot.
    QRectF daySlot(int index) const;
    // WordsPerDay: the bar of the day, from the zero line up (or down for a day that cut more
    // than it added); an empty rectangle for a day without writing.
    QRectF barRect(int index) const;
    // BookTotal: the point of the day, nullopt for a day whose total is unknown.
    std::optional<QPointF> linePoint(int index) const;
    // The book's total at the day (today's from the statistics when the journal lacks it).
    qint64 bookWordsOfDay(int index) const;
    // The height of the goal line, nullopt when no goal is set.
    std::optional<qreal> goalY() const;
    // The day under a point of the widget, -1 outside the plot.
    int dayAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintValueAxis(QPainter &painter, const QRectF &plot, const QColor &grid,
                        const QColor &faint) const;
    void paintDates(QPainter &painter, const QRectF &plot, const QColor &faint) const;
    void paintBars(QPainter &painter, const QColor &book, const QColor &faint) const;
    void paintBookLine(QPainter &painter, const QColor &book) const;
    void paintGoal(QPainter &painter, const QRectF &plot, const QColor &ink) const;
    void computeAxis();
    qint64 goalValue() const;
    QString valueText(qint64 value) const;
    QString toolTipOfDay(int index) const;
    bool hasData() const;

    Kind m_kind;
    ULWritingStatistics m_statistics;
    qint64 m_axisMinimum = 0;
    qint64 m_axisMaximum = 1;
    qint64 m_axisStep = 1;
};
