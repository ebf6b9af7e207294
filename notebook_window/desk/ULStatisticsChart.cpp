/*
 * Draws writing statistics as one of two charts: words written per day as bars, or the book's
 * total as a line, with the goal across it when there is one. setStatistics keeps the figures and
 * computes the value axis; painting, tooltips and hit testing then work out their positions from
 * that axis and the widget's present size, so a resize needs no recomputing. yOfValue maps words
 * to a height and daySlot maps a day to a column, and bars, points and the goal line are built on
 * them. The axis must therefore be computed before any geometry is asked for. A negative book
 * total means that the day's total is unknown, whereas negative words per day are real.
 */
#include "ULStatisticsChart.h"

#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULTheme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal RightMargin = 14;
constexpr qreal LabelGap = 8;
// A bar takes this share of its day, and never more than MaximumBarWidth.
constexpr qreal BarShare = 0.7;
constexpr qreal MaximumBarWidth = 28;
// About this many steps on the value axis.
constexpr int AxisSteps = 4;

// Shared by plotArea, which measures the labels, and paintEvent, which draws them; with different
// fonts the margins would no longer fit the text.
QFont labelFont()
{
    return ULTheme::systemFont(11);
}

QLocale interfaceLocale()
{
    return QLocale(ULLocalization::localeIdentifier());
}

// 1, 2 or 5 times a power of ten, the first at least `raw`.
qint64 niceStep(double raw)
{
    // This also keeps zero and negative values away from the logarithm below.
    if (raw <= 1)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    // For raw 375 the power is 100 and the fraction 3.75, so the step is 500. A fraction above 5
    // gives 10, the next power of ten.
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return qMax<qint64>(1, qint64(std::llround(nice * power)));
}

// Integer division drops the fraction towards zero, so a negative value between steps needs one
// step more: -300 with step 500 gives quotient 0, then -1, hence -500. The step must be above
// zero, which niceStep ensures.
qint64 floorToStep(qint64 value, qint64 step)
{
    const qint64 quotient = value / step;
    return (value % step != 0 && value < 0 ? quotient - 1 : quotient) * step;
}

// The mirror case: 1200 with step 500 gives quotient 2, then 3, hence 1500, while -300 is already
// rounded up to 0 by the division.
qint64 ceilToStep(qint64 value, qint64 step)
{
    const qint64 quotient = value / step;
    return (value % step != 0 && value > 0 ? quotient + 1 : quotient) * step;
}

} // namespace

ULStatisticsChart::ULStatisticsChart(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(kind == Kind::WordsPerDay ? QStringLiteral("WordsPerDayChart")
                                            : QStringLiteral("BookTotalChart"));
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Gives the geometry a usable axis before any statistics arrive; with no days and no goal it
    // runs from 0 to 100 in steps of 50.
    computeAxis();
}

void ULStatisticsChart::setStatistics(const ULWritingStatistics &statistics)
{
    m_statistics = statistics;
    computeAxis();
    // Empty when there is data, which also clears the description left by an earlier empty period.
    setAccessibleDescription(placeholderText());
    update();
}

qint64 ULStatisticsChart::goalValue() const
{
    return m_kind == Kind::WordsPerDay ? m_statistics.goals.dailyWords
                                       : m_statistics.goals.bookWords;
}

// Returns -1 for an index outside the days, the same answer as for an unknown total, so callers
// need one test for both.
qint64 ULStatisticsChart::bookWordsOfDay(int index) const
{
    if (index < 0 || index >= m_statistics.days.size())
        return -1;
    const ULDayCount &day = m_statistics.days.at(index);
    // Today may have no recorded total yet; the book's current count then stands in for it. An
    // earlier unknown day stays unknown.
    if (day.bookWords < 0 && day.day == m_statistics.today)
        return m_statistics.bookWords;
    return day.bookWords;
}

bool ULStatisticsChart::hasData() const
{
    for (int i = 0; i < m_statistics.days.size(); ++i) {
        // A day with more words removed than written counts as data for the bars. The book chart
        // needs at least one total above zero, so a range of zeros and unknown days shows the
        // placeholder.
        if (m_kind == Kind::WordsPerDay ? m_statistics.days.at(i).wordsWritten != 0
                                        : bookWordsOfDay(i) > 0)
            return true;
    }
    return false;
}

QString ULStatisticsChart::placeholderText() const
{
    if (hasData())
        return QString();
    return m_kind == Kind::WordsPerDay
               ? ULLocalizedString("Aucun mot écrit sur cette période")
               : ULLocalizedString("Aucun mot dans le livre sur cette période");
}

void ULStatisticsChart::computeAxis()
{
    // The range starts from zero and the goal, so both are on the axis whatever the days hold.
    qint64 low = 0;
    qint64 high = qMax<qint64>(0, goalValue());
    for (int i = 0; i < m_statistics.days.size(); ++i) {
        const qint64 value =
            m_kind == Kind::WordsPerDay ? m_statistics.days.at(i).wordsWritten : bookWordsOfDay(i);
        // An unknown total is a marker and not an amount; counted, it would pull the axis below
        // zero.
        if (m_kind == Kind::BookTotal && value < 0)
            continue;
        low = qMin(low, value);
        high = qMax(high, value);
    }
    // An empty range would make yOfValue divide by zero.
    if (high == low)
        high = low + 100;
    // With days from -300 to 1200 and a goal of 1000, the range 1500 is divided by 4 to give 375,
    // the step becomes 500, and the axis runs from -500 to 1500.
    m_axisStep = niceStep(double(high - low) / AxisSteps);
    m_axisMinimum = floorToStep(low, m_axisStep);
    m_axisMaximum = ceilToStep(high, m_axisStep);
}

QString ULStatisticsChart::valueText(qint64 value) const
{
    return interfaceLocale().toString(qlonglong(value));
}

QRectF ULStatisticsChart::plotArea() const
{
    const QFontMetricsF metrics(labelFont());
    // Both ends are measured because the minimum can be the wider label, through its minus sign.
    // The plot's left edge thus moves with the axis.
    const qreal labelWidth = qMax(metrics.horizontalAdvance(valueText(m_axisMaximum)),
                                  metrics.horizontalAdvance(valueText(m_axisMinimum)));
    const qreal left = std::ceil(labelWidth + 2 * LabelGap);
    // Above the plot, the legend of the goal line; below it, the dates.
    const qreal top = std::ceil(metrics.height() + LabelGap);
    const qreal bottom = std::ceil(metrics.height() + LabelGap + 4);
    // At least one pixel each way, so a tiny widget still gives slots with a width that dayAt can
    // divide by.
    return QRectF(left, top, qMax<qreal>(1, width() - left - RightMargin),
                  qMax<qreal>(1, height() - top - bottom));
}

qreal ULStatisticsChart::yOfValue(qint64 value) const
{
    const QRectF plot = plotArea();
    // The share is 0 at the axis minimum and 1 at its maximum; it is taken off the bottom because
    // y grows downwards. On an axis from -500 to 1500, the value 500 lies halfway up.
    const qreal share = qreal(value - m_axisMinimum) / qreal(m_axisMaximum - m_axisMinimum);
    return plot.bottom() - share * plot.height();
}

QRectF ULStatisticsChart::daySlot(int index) const
{
    const QRectF plot = plotArea();
    // Counting at least one day avoids a division by zero when there are none. The index itself is
    // not checked here.
    const qsizetype count = qMax<qsizetype>(1, m_statistics.days.size());
    const qreal width = plot.width() / qreal(count);
    return QRectF(plot.left() + index * width, plot.top(), width, plot.height());
}

QRectF ULStatisticsChart::barRect(int index) const
{
    if (m_kind != Kind::WordsPerDay || index < 0 || index >= m_statistics.days.size())
        return QRectF();
    const qint64 words = m_statistics.days.at(index).wordsWritten;
    if (words == 0)
        return QRectF();
    const QRectF slot = daySlot(index);
    // A slot 10 pixels wide gives a bar of 7, one of 60 is held to 28 instead of 42, and a very
    // narrow one still gives 1.
    const qreal width = qMax<qreal>(1, qMin(MaximumBarWidth, slot.width() * BarShare));
    const qreal zero = yOfValue(0);
    const qreal end = yOfValue(words);
    // The bar hangs between the zero line and its value. For removed words the value lies below
    // zero, so the smaller y is the top and the height is taken without its sign.
    return QRectF(slot.center().x() - width / 2, qMin(zero, end), width, std::abs(end - zero));
}

std::optional<QPointF> ULStatisticsChart::linePoint(int index) const
{
    if (m_kind != Kind::BookTotal)
        return std::nullopt;
    const qint64 words = bookWordsOfDay(index);
    // An index out of range ends here too, since its total comes back as -1. A total of 0 is known
    // and does get a point.
    if (words < 0)
        return std::nullopt;
    return QPointF(daySlot(index).center().x(), yOfValue(words));
}

std::optional<qreal> ULStatisticsChart::goalY() const
{
    // No goal line over the placeholder, even when a goal is set.
    if (goalValue() <= 0 || !hasData())
        return std::nullopt;
    return yOfValue(goalValue());
}

int ULStatisticsChart::dayAt(const QPointF &point) const
{
    const QRectF plot = plotArea();
    if (m_statistics.days.isEmpty() || !plot.contains(point))
        return -1;
    // The whole column answers for its day, not just the bar. With slots 10 pixels wide, a point
    // 45 pixels into the plot gives day 4.
    const int index = int((point.x() - plot.left()) / daySlot(0).width());
    // QRectF::contains accepts the right edge, where the division gives the number of days, one
    // past the last index.
    return qBound(0, index, int(m_statistics.days.size()) - 1);
}

QSize ULStatisticsChart::sizeHint() const
{
    return QSize(560, 200);
}

QSize ULStatisticsChart::minimumSizeHint() const
{
    return QSize(240, 120);
}

// The index must be a valid one, as days.at does not accept others; event passes only what dayAt
// found.
QString ULStatisticsChart::toolTipOfDay(int index) const
{
    const QLocale locale = interfaceLocale();
    const ULDayCount &day = m_statistics.days.at(index);
    const QString date = locale.toString(day.day, QLocale::LongFormat);
    if (m_kind == Kind::WordsPerDay) {
        const qint64 words = day.wordsWritten;
        // The sign goes before the conversion to unsigned, where -3 would become an enormous
        // number. The wording, written or removed, carries the sign instead.
        const bool plural = ULLocalization::isPlural(quint64(std::abs(words)));
        const QString format = words < 0 ? (plural ? ULLocalizedString("%@ : %@ mots retirés")
                                                   : ULLocalizedString("%@ : %@ mot retiré"))
                                         : (plural ? ULLocalizedString("%@ : %@ mots écrits")
                                                   : ULLocalizedString("%@ : %@ mot écrit"));
        return ULFormat(format, {date, valueText(std::abs(words))});
    }
    const qint64 words = bookWordsOfDay(index);
    if (words < 0)
        return ULFormat(ULLocalizedString("%@ : total inconnu"), {date});
    return ULFormat(ULLocalization::isPlural(quint64(words))
                        ? ULLocalizedString("%@ : %@ mots dans le livre")
                        : ULLocalizedString("%@ : %@ mot dans le livre"),
                    {date, valueText(words)});
}

bool ULStatisticsChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = dayAt(help->pos());
        if (index < 0 || !hasData()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The slot's rectangle ties the tip to its day: Qt hides it once the pointer leaves that
        // area, so the next day can show its own.
        QToolTip::showText(help->globalPos(), toolTipOfDay(index), this,
                           daySlot(index).toAlignedRect());
        return true;
    }
    return QWidget::event(event);
}

void ULStatisticsChart::paintEvent(QPaintEvent *)
{
    // Every colour is asked for now: the theme may have changed since the last paint.
    const QColor paper = ULTheme::paperColor();
    const QColor ink = ULTheme::inkColor();
    const QColor faint = ULTheme::faintInkColor();
    const QColor book = ULTheme::colorForSection(ULSection::Book);
    QColor grid = faint;
    grid.setAlphaF(0.3f);

    QPainter painter(this);
    painter.fillRect(rect(), paper);
    // The paint methods below measure with painter.font(), so this has to be set before they run.
    painter.setFont(labelFont());
    const QRectF plot = plotArea();

    const QString placeholder = placeholderText();
    if (!placeholder.isEmpty()) {
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), plot.bottom() + 0.5),
                         QPointF(plot.right(), plot.bottom() + 0.5));
        painter.setPen(faint);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, placeholder);
        return;
    }
    // The order is the stacking: grid and dates first, then the figures, and the goal last so that
    // the bars cannot cover it.
    paintValueAxis(painter, plot, grid, faint);
    paintDates(painter, plot, faint);
    if (m_kind == Kind::WordsPerDay)
        paintBars(painter, book, faint);
    else
        paintBookLine(painter, book);
    paintGoal(painter, plot, ink);
}

// A faint line at every step, its value on the left.
void ULStatisticsChart::paintValueAxis(QPainter &painter, const QRectF &plot, const QColor &grid,
                                       const QColor &faint) const
{
    const QFontMetricsF metrics(painter.font());
    // Both ends are multiples of the step, so the lines meet zero and the maximum exactly: -500,
    // 0, 500, 1000, 1500.
    for (qint64 value = m_axisMinimum; value <= m_axisMaximum; value += m_axisStep) {
        // The half pixel puts the one-pixel line in the middle of a pixel row, so it is not spread
        // over two.
        const qreal y = std::round(yOfValue(value)) + 0.5;
        painter.setPen(QPen(value == 0 ? faint : grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(faint);
        const QString text = valueText(value);
        painter.drawText(
            QRectF(0, y - metrics.height() / 2, plot.left() - LabelGap, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// One date a week (every two weeks over a longer range), today always named.
void ULStatisticsChart::paintDates(QPainter &painter, const QRectF &plot,
                                   const QColor &faint) const
{
    const QFontMetricsF metrics(painter.font());
    const int count = int(m_statistics.days.size());
    const int every = count <= 31 ? 7 : 14;
    const QLocale locale = interfaceLocale();
    painter.setPen(faint);
    // Counted back from the last day so that it always gets its date: 30 days name the indexes 29,
    // 22, 15, 8 and 1.
    for (int i = count - 1; i >= 0; i -= every) {
        const QRectF slot = daySlot(i);
        const QString text = locale.toString(m_statistics.days.at(i).day, QStringLiteral("d MMM"));
        const qreal textWidth = metrics.horizontalAdvance(text);
        qreal x = slot.center().x() - textWidth / 2;
        // A label centred under the first or last day could run past the widget's edge, so it is
        // pushed inwards while its tick stays under the day.
        x = qBound(qreal(0), x, qreal(width()) - textWidth - 2);
        painter.drawLine(QPointF(slot.center().x(), plot.bottom() + 1),
                         QPointF(slot.center().x(), plot.bottom() + 4));
        painter.drawText(QPointF(x, plot.bottom() + LabelGap + metrics.ascent()), text);
    }
}

void ULStatisticsChart::paintBars(QPainter &painter, const QColor &book, const QColor &faint) const
{
    // Crisp bars: edges on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < m_statistics.days.size(); ++i) {
        const QRectF bar = barRect(i);
        if (bar.isEmpty())
            continue;
        const bool cut = m_statistics.days.at(i).wordsWritten < 0;
        painter.fillRect(bar.toRect(), cut ? faint : book);
    }
}

// The known days joined by a line over a pale area down to the axis.
void ULStatisticsChart::paintBookLine(QPainter &painter, const QColor &book) const
{
    const int count = int(m_statistics.days.size());
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    bool started = false;
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const std::optional<QPointF> point = linePoint(i);
        // Unknown days are passed over, not drawn as zero, so the line runs straight from the
        // known day before to the known day after.
        if (!point)
            continue;
        points.append(*point);
        if (started) {
            path.lineTo(*point);
        } else {
            path.moveTo(*point);
            started = true;
        }
    }
    QColor fill = book;
    fill.setAlphaF(0.12f);
    if (points.size() > 1) {
        QPainterPath area = path;
        // From the last point down to the base, back under the first, then closed: the area stays
        // within the known days.
        area.lineTo(points.last().x(), yOfValue(qMax<qint64>(0, m_axisMinimum)));
        area.lineTo(points.first().x(), yOfValue(qMax<qint64>(0, m_axisMinimum)));
        area.closeSubpath();
        painter.fillPath(area, fill);
    }
    painter.setPen(QPen(book, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Stroked before a brush is set below, since drawPath would otherwise fill the shape under the
    // line as well.
    painter.drawPath(path);
    // A lone day or a short range: each known day marked.
    if (points.size() == 1 || count <= 31) {
        painter.setBrush(book);
        painter.setPen(Qt::NoPen);
        for (const QPointF &point : points)
            painter.drawEllipse(point, 2.5, 2.5);
    }
}

// The goal as a dashed line across the plot, its legend above the plot, where it hides no bar.
void ULStatisticsChart::paintGoal(QPainter &painter, const QRectF &plot, const QColor &ink) const
{
    const std::optional<qreal> goal = goalY();
    if (!goal)
        return;
    const QFontMetricsF metrics(painter.font());
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen dashed(ink, 1, Qt::DashLine);
    const qreal y = std::round(*goal) + 0.5;
    painter.setPen(dashed);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    const QString text = ULFormat(ULLocalizedString("Objectif : %@"), {valueText(goalValue())});
    const qreal textWidth = metrics.horizontalAdvance(text);
    // The middle of the band that plotArea leaves above the plot. With a text height of 14 the
    // plot starts at 22, and the legend is centred at 11.5.
    const qreal legendY = std::round(plot.top() - LabelGap / 2 - metrics.height() / 2) + 0.5;
    const qreal textLeft = plot.right() - textWidth;
    // Still the dashed pen: a sample 20 pixels long, ending 6 before the text, shows which line
    // the legend names.
    painter.drawLine(QPointF(textLeft - 26, legendY), QPointF(textLeft - 6, legendY));
    painter.setPen(ink);
    painter.drawText(QPointF(textLeft, legendY - metrics.height() / 2 + metrics.ascent()), text);
}
