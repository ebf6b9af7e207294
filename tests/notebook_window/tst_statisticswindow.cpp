// The Statistics window over generated writing days: what its charts draw (bars, goal lines, the
// book's total), its table of sections and pages, the CSV it writes and the errors it tells,
// when it asks for the statistics, and the keyboard, mouse and storm it must take.
#include "ULGeneratedStatistics.h"
#include "ULInputStorm.h"
#include "ULJournal.h"
#include "ULTheme.h"
#include "ULWritingDesk.h"
#include "WindowTestSupport.h"
#include "desk/ULStatisticsChart.h"
#include "desk/ULStatisticsWindow.h"
#include "desk/ULWindowDesk.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QTreeWidget>

using namespace WindowTest;

namespace {

// A fixed date keeps the generated days repeatable, and csvExport spells it out as 2026-12-18. The
// tests that open a whole notebook compare with QDate::currentDate() instead, because there the
// days are real ones.
const QDate Today(2026, 12, 18);

// A provider that remembers what it was asked.
struct Provider
{
    // Set these before the window is shown. Tests build their expected days by calling the
    // generator again with the same options, so the two sides agree only if nothing changes in
    // between.
    ULGeneratedStatistics::Options options;
    // When set, given whatever the range asked.
    std::optional<ULWritingStatistics> fixed;
    // One entry per call, in order, so a test can tell a repeated question from a missing one.
    QList<int> asked;

    // The returned function holds a pointer to this Provider, so the Provider must stay where it
    // is and outlive the window that calls it.
    ULStatisticsWindow::Provider function()
    {
        return [this](int days) {
            asked.append(days);
            // A fixed answer ignores the range: bookTotalLine hands over five days while the
            // window asks for thirty. The question is recorded either way.
            return fixed ? *fixed : ULGeneratedStatistics::generate(days, options);
        };
    }
};

// Compares channel by channel with a tolerance of 2, which absorbs rounding in drawing: a red of
// 200 accepts 198 to 202 and refuses 203. Alpha is not looked at.
bool near(QRgb pixel, const QColor &color)
{
    const QColor expected = color.toRgb();
    return qAbs(qRed(pixel) - expected.red()) <= 2 &&
           qAbs(qGreen(pixel) - expected.green()) <= 2 &&
           qAbs(qBlue(pixel) - expected.blue()) <= 2;
}

// The pixels of one row of the image that are of the colour.
int pixelsInRow(const QImage &image, int y, const QColor &color, int from, int to)
{
    int count = 0;
    // The range is half open, from included and to excluded, and is clipped to the image's width.
    // The row y is not clipped, so the caller must give one inside the image.
    for (int x = qMax(0, from); x < qMin(image.width(), to); ++x)
        count += near(image.pixel(x, y), color) ? 1 : 0;
    return count;
}

int pixelsOfColour(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        count += pixelsInRow(image, y, color, 0, image.width());
    return count;
}

// Renders the widget off screen into an opaque format. The tests use chart coordinates directly as
// pixel positions, which holds at a device pixel ratio of 1.
QImage drawn(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rows of the table: sections as "**Name=words**" (words empty for none), pages indented.
QStringList tableRows(QTreeWidget *table)
{
    QStringList rows;
    // Reads the raw number under Qt::UserRole rather than the shown text, so digit grouping does
    // not matter. A section counted at zero gives "Sheets=0" while one with no count gives
    // "Notes=", and the tests rely on that difference.
    const auto row = [](const QTreeWidgetItem *item) {
        const QVariant words = item->data(1, Qt::UserRole);
        return item->text(0) + u'=' + (words.isValid() ? QString::number(words.toLongLong()) : "");
    };
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *section = table->topLevelItem(i);
        // The asterisks come from the item's font, so comparing rows also checks that sections are
        // bold and pages are not.
        rows.append(section->font(0).bold() ? "**" + row(section) + "**" : row(section));
        for (int j = 0; j < section->childCount(); ++j) {
            const QTreeWidgetItem *page = section->child(j);
            rows.append(page->font(0).bold() ? "  **" + row(page) + "**" : "  " + row(page));
        }
    }
    return rows;
}

// The members' order matters: the window is declared last and so destroyed first, while the
// provider its function points to still exists.
struct ShownWindow
{
    Provider provider;
    std::unique_ptr<ULStatisticsWindow> window;

    // The range is set before the window is shown, so the provider is asked once, for the right
    // number of days. A failed QVERIFY here leaves this helper only and the calling test goes on,
    // though it is marked as failed.
    void show(int days = ULStatisticsWindow::ShortRange)
    {
        window =
            std::make_unique<ULStatisticsWindow>(QStringLiteral("Le Phare"), provider.function());
        // A set size gives the charts room enough for bars and dashes that can be sampled pixel by
        // pixel.
        window->resize(980, 620);
        window->setDays(days);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};

} // namespace

// Qt Test runs the slots in the order declared. A slot ending in _data is called once before its
// test to build the rows, then init, the test and cleanup run for each row.
class tst_StatisticsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    // The sentences, menu items and file name expected below are French. emptyJournalSaysSo ends
    // in English, and the table's data, built right after it and before the next init, take their
    // section names from the current language.
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }
    // The next test's data are made in French too.
    void cleanup() { init(); }

    void barsFollowTheDays_data();
    void barsFollowTheDays();
    void goalLines_data();
    void goalLines();
    void bookTotalLine();
    void emptyJournalSaysSo_data();
    void emptyJournalSaysSo();
    void tableOfSectionsAndPages_data();
    void tableOfSectionsAndPages();
    void csvExport_data();
    void csvExport();
    void csvWriteErrors_data();
    void csvWriteErrors();
    void asksWhenShownAndWhenTheRangeChanges();
    void keyboardAlone();
    void mouseAndRightClick();
    void inputStorm();
    void followsTheAppearance_data();
    void followsTheAppearance();
    void notebookWindowOpensOneWindow();
    void readsWhatAnotherComputerWrote_data();
    void readsWhatAnotherComputerWrote();
};

void tst_StatisticsWindow::barsFollowTheDays_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("30 days") << 30 << 1u;
    QTest::newRow("90 days") << 90 << 1u;
    QTest::newRow("30 other days") << 30 << 13u;
    QTest::newRow("90 other days") << 90 << 13u;
}

// Generates the same days a second time and holds each bar against them twice: by the geometry the
// chart reports and by the pixels it really drew.
void tst_StatisticsWindow::barsFollowTheDays()
{
    QFETCH(int, days);
    QFETCH(quint32, seed);
    ShownWindow shown;
    shown.provider.options.today = Today;
    shown.provider.options.seed = seed;
    shown.show(days);
    const ULWritingStatistics expected =
        ULGeneratedStatistics::generate(days, shown.provider.options);
    ULStatisticsChart *chart = shown.window->wordsPerDayChart();
    QCOMPARE(shown.window->days(), days);
    QCOMPARE(chart->statistics().days.size(), qsizetype(days));
    QVERIFY(chart->placeholderText().isEmpty());

    const QRectF plot = chart->plotArea();
    // Pixels per word on the vertical axis. A plot 200 pixels high over an axis from -500 to 1500
    // gives 0.1, so a day of 800 words must have a bar 80 pixels high.
    const qreal perWord = plot.height() / qreal(chart->axisMaximum() - chart->axisMinimum());
    const QImage image = drawn(chart);
    const QColor book = ULTheme::colorForSection(ULSection::Book);
    // The corner must be bare paper, or the later comparisons with the paper's colour would prove
    // nothing.
    QVERIFY(near(image.pixel(1, 1), ULTheme::paperColor()));
    // Both extremes start at zero, so the axis is expected to include zero even when no day falls
    // on one side of it.
    qint64 highest = 0;
    qint64 lowest = 0;
    int zeroDays = 0;
    int cutDays = 0;
    qreal previousX = -1;
    for (int i = 0; i < days; ++i) {
        const ULDayCount &day = expected.days.at(i);
        QCOMPARE(chart->statistics().days.at(i).day, day.day);
        highest = qMax(highest, day.wordsWritten);
        lowest = qMin(lowest, day.wordsWritten);
        const QRectF bar = chart->barRect(i);
        const QRectF slot = chart->daySlot(i);
        // Slots must run strictly from left to right, oldest day first, since the days' own order
        // is checked just above.
        QVERIFY(slot.center().x() > previousX);
        previousX = slot.center().x();
        if (day.wordsWritten == 0) {
            ++zeroDays;
            QVERIFY(bar.isEmpty());
            // Nothing drawn just above the zero line.
            const QPoint above(int(slot.center().x()), int(chart->yOfValue(0)) - 3);
            // Sampling three pixels up keeps the point off the zero line itself.
            QVERIFY2(near(image.pixel(above), ULTheme::paperColor()),
                     qPrintable(day.day.toString(Qt::ISODate)));
            // An empty bar has no edges or centre to compare, so the remaining checks are skipped.
            continue;
        }
        // The bar's height is the day's words on the axis, from the zero line.
        QVERIFY2(qAbs(bar.height() - qAbs(day.wordsWritten) * perWord) < 0.01,
                 qPrintable(day.day.toString(Qt::ISODate)));
        // Vertical coordinates grow downwards: a day of writing stands on the zero line by its
        // bottom edge, a day of cutting hangs from it by its top edge.
        QVERIFY(qAbs((day.wordsWritten > 0 ? bar.bottom() : bar.top()) - chart->yOfValue(0)) <
                0.01);
        // Half a pixel of slack on each side allows a bar that touches the plot's edge.
        QVERIFY(plot.adjusted(-0.5, -0.5, 0.5, 0.5).contains(bar));
        QVERIFY(qAbs(bar.center().x() - slot.center().x()) < 0.01);
        if (day.wordsWritten < 0)
            ++cutDays;
        // On a bar under 4 pixels high the centre may be blended with its surroundings, so only
        // taller ones have their colour checked. Days of cutting are drawn in faint ink instead of
        // the book's colour.
        if (bar.height() >= 4) {
            const QColor colour = day.wordsWritten > 0 ? book : ULTheme::faintInkColor();
            QVERIFY2(near(image.pixel(bar.center().toPoint()), colour),
                     qPrintable(day.day.toString(Qt::ISODate)));
        }
    }
    // The generated days hold the cases that matter: rest days and days of cutting.
    QVERIFY(zeroDays > 0);
    // Without such days the branches above would pass without having been tried, so a change to
    // the generator or the seeds that loses them fails here.
    QVERIFY(cutDays > 0);
    // The axis holds every day, with less than a step to spare.
    QVERIFY(chart->axisMaximum() >= highest);
    // With a highest day of 1730 and a step of 500, a maximum of 2000 passes (270 to spare) and
    // 2500 fails (770). A highest day of exactly 2000 must end the axis at 2000.
    QVERIFY(chart->axisMaximum() - highest < chart->axisStep());
    QVERIFY(chart->axisMinimum() <= lowest);
    QVERIFY(lowest - chart->axisMinimum() < chart->axisStep());
}

// A goal of 0 means none is set. The goal of 9000 forces the axis to stretch past the bars, and
// the last row sets both goals over a journal with nothing to draw.
void tst_StatisticsWindow::goalLines_data()
{
    QTest::addColumn<qint64>("dailyGoal");
    QTest::addColumn<qint64>("bookGoal");
    QTest::addColumn<bool>("empty");
    QTest::newRow("no goals") << qint64(0) << qint64(0) << false;
    QTest::newRow("daily goal among the bars") << qint64(1000) << qint64(0) << false;
    QTest::newRow("daily goal above every day") << qint64(9000) << qint64(0) << false;
    QTest::newRow("book goal") << qint64(0) << qint64(80000) << false;
    QTest::newRow("both") << qint64(750) << qint64(60000) << false;
    QTest::newRow("goals over an empty journal") << qint64(1000) << qint64(80000) << true;
}

void tst_StatisticsWindow::goalLines()
{
    QFETCH(qint64, dailyGoal);
    QFETCH(qint64, bookGoal);
    QFETCH(bool, empty);
    ShownWindow shown;
    shown.provider.options.today = Today;
    shown.provider.options.goals.dailyWords = dailyGoal;
    shown.provider.options.goals.bookWords = bookGoal;
    if (empty) {
        // A fixed answer bypasses the provider's options, so the goals have to be copied into it
        // by hand.
        ULWritingStatistics statistics = ULGeneratedStatistics::empty(30, Today);
        statistics.goals = shown.provider.options.goals;
        shown.provider.fixed = statistics;
    }
    shown.show();

    for (ULStatisticsChart *chart :
         {shown.window->wordsPerDayChart(), shown.window->bookTotalChart()}) {
        // Each chart answers to its own goal: with a daily goal of 1000 and no book goal, the
        // first chart must have a line and the second must not.
        const qint64 goal =
            chart->kind() == ULStatisticsChart::Kind::WordsPerDay ? dailyGoal : bookGoal;
        // An empty chart shows its sentence instead, so no line is expected there even with a goal
        // set.
        const bool drawnLine = goal > 0 && !empty;
        const std::optional<qreal> y = chart->goalY();
        QCOMPARE(y.has_value(), drawnLine);
        const QImage image = drawn(chart);
        const QRectF plot = chart->plotArea();
        // Ink is the goal's alone on a chart: its dashes and its legend.
        if (!drawnLine) {
            // This count holds only while axes, labels and placeholder keep to other colours.
            // Drawing any of them in plain ink would break it.
            QCOMPARE(pixelsOfColour(image, ULTheme::inkColor()), 0);
            continue;
        }
        QVERIFY(chart->axisMaximum() >= goal);
        QVERIFY(qAbs(*y - chart->yOfValue(goal)) < 0.01);
        QVERIFY(*y >= plot.top() && *y <= plot.bottom());
        // Counts ink along the pixel row nearest the goal. The gaps between dashes are not ink, so
        // a quarter of the width is enough: on a plot 400 pixels wide, more than 100. A few stray
        // pixels of text could not reach that.
        const int dashes = pixelsInRow(image, qRound(*y), ULTheme::inkColor(), int(plot.left()),
                                       int(plot.right()));
        QVERIFY2(dashes > plot.width() / 4, qPrintable(QString::number(dashes)));
    }
    const QString summary = shown.window->wordsSummary()->text();
    // The summaries name the goal whenever one is set, even over an empty journal where the chart
    // draws no line.
    QCOMPARE(summary.contains(QStringLiteral("Objectif")), dailyGoal > 0);
    QCOMPARE(shown.window->bookSummary()->text().contains(QStringLiteral("Objectif")),
             bookGoal > 0);
}

void tst_StatisticsWindow::bookTotalLine()
{
    // Totals known on some days only; today's is the notebook's own when the journal lacks it.
    ULWritingStatistics statistics;
    // Five days ending today: index 0 is 14 December and index 4 is the 18th. A total of -1 means
    // the journal does not know it.
    statistics.today = Today;
    statistics.bookWords = 1800;
    const QList<qint64> totals = {-1, 1000, -1, 1500, -1};
    for (int i = 0; i < totals.size(); ++i)
        statistics.days.append({Today.addDays(i - 4), 100, totals.at(i)});
    ShownWindow shown;
    shown.provider.fixed = statistics;
    shown.show();
    ULStatisticsChart *chart = shown.window->bookTotalChart();
    const QImage image = drawn(chart);
    // Only today's unknown total is filled in, from bookWords. The earlier unknown days must have
    // no point at all, not a point at zero.
    const QList<qint64> expected = {-1, 1000, -1, 1500, 1800};
    for (int i = 0; i < expected.size(); ++i) {
        const std::optional<QPointF> point = chart->linePoint(i);
        QCOMPARE(point.has_value(), expected.at(i) >= 0);
        if (!point)
            continue;
        QVERIFY(qAbs(point->y() - chart->yOfValue(expected.at(i))) < 0.01);
        QVERIFY(qAbs(point->x() - chart->daySlot(i).center().x()) < 0.01);
        // The line's own pixel is sampled at each known day, which shows that the reported point
        // and the drawing agree.
        QVERIFY2(near(image.pixel(point->toPoint()), ULTheme::colorForSection(ULSection::Book)),
                 qPrintable(QString::number(i)));
    }

    // The tool tip names the day under the pointer.
    const QLocale locale(ULLocalization::localeIdentifier());
    // Sends the help event straight to the chart, so there is no waiting for the hover delay, then
    // reads back the text of the tip now shown.
    const auto tipAt = [chart](int index) {
        const QPoint at = chart->daySlot(index).center().toPoint();
        QHelpEvent help(QEvent::ToolTip, at, chart->mapToGlobal(at));
        QApplication::sendEvent(chart, &help);
        return QToolTip::text();
    };
    // Index 2 is 16 December, whose total is -1. The tip must say the total is unknown rather than
    // print the number.
    QVERIFY2(tipAt(2).endsWith(QStringLiteral(" : total inconnu")), qPrintable(tipAt(2)));
    QVERIFY(tipAt(2).startsWith(locale.toString(Today.addDays(-2), QLocale::LongFormat)));
    QVERIFY2(tipAt(4).endsWith(QStringLiteral(" : ") + locale.toString(1800) +
                               QStringLiteral(" mots dans le livre")),
             qPrintable(tipAt(4)));
    // The tip is a window of its own and would otherwise stay up into the next test.
    QToolTip::hideText();
}

void tst_StatisticsWindow::emptyJournalSaysSo_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("wordsSentence");
    QTest::addColumn<QString>("bookSentence");
    QTest::newRow("fr") << "fr"
                        << "Aucun mot écrit sur cette période"
                        << "Aucun mot dans le livre sur cette période";
    QTest::newRow("en") << "en"
                        << "No words written in this period"
                        << "No words in the book in this period";
}

void tst_StatisticsWindow::emptyJournalSaysSo()
{
    QFETCH(QString, language);
    QFETCH(QString, wordsSentence);
    QFETCH(QString, bookSentence);
    // The language has to change before the window is built, as its texts are made in the language
    // current at that moment.
    ULLocalization::setCurrentLanguage(language);
    ShownWindow shown;
    shown.provider.fixed = ULGeneratedStatistics::empty(30, Today);
    shown.show();
    ULStatisticsChart *words = shown.window->wordsPerDayChart();
    QCOMPARE(words->placeholderText(), wordsSentence);
    QCOMPARE(shown.window->bookTotalChart()->placeholderText(), bookSentence);
    for (int i = 0; i < 30; ++i)
        QVERIFY(words->barRect(i).isEmpty());
    // Even a sliver of a bar or a key in the book's colour would be counted here.
    QCOMPARE(pixelsOfColour(drawn(words), ULTheme::colorForSection(ULSection::Book)), 0);
    // The number comes first in both languages, so one check serves both rows.
    QVERIFY(shown.window->wordsSummary()->text().startsWith(QStringLiteral("0 ")));
    QCOMPARE(shown.window->partsTable()->topLevelItemCount(), 0);
}

// A part with an empty page name carries the count of the section itself. Any other part is a page
// of that section.
void tst_StatisticsWindow::tableOfSectionsAndPages_data()
{
    QTest::addColumn<QList<ULPartCount>>("parts");
    QTest::addColumn<QStringList>("rows");
    const QString book = ULProject::displayNameForSection(ULSection::Book);
    const QString characters = ULProject::displayNameForSection(ULSection::Characters);
    const QString places = ULProject::displayNameForSection(ULSection::Places);
    const QString sheets = ULProject::displayNameForSection(ULSection::Sheets);
    const QString notes = ULProject::displayNameForSection(ULSection::Notes);
    // Sections carry their own count in the data. Here it equals the sum of the pages: 4958 + 3 ×
    // 19007 + 20661 = 82640 for the book, and 1890 + 1230 = 3120 for the characters.
    QTest::newRow("generated notebook") << ULGeneratedStatistics::generate(30).parts
                                        << QStringList{"**" + book + "=82640**",
                                                       "  Prologue=4958",
                                                       "  01 - L'arrivée=19007",
                                                       "  02 - La tempête=19007",
                                                       "  03 - Le gardien=19007",
                                                       "  04 - La lanterne=20661",
                                                       "**" + characters + "=3120**",
                                                       "  Anne Le Bihan=1890",
                                                       "  Yves Kerjean=1230",
                                                       "**" + places + "=640**",
                                                       "  Lampaul=640",
                                                       "**" + sheets + "=0**",
                                                       "**" + notes + "=2210**",
                                                       "  Phares du Finistère=2210"};
    // The section's own part comes second in the list, yet its row must come first, with 40 as
    // given: the pages add up to 40 too, and keep their order.
    QTest::newRow("a page listed before its section")
        << QList<ULPartCount>{{book, "Prologue", 12}, {book, "", 40}, {book, "Épilogue", 28}}
        << QStringList{"**" + book + "=40**", "  Prologue=12", "  Épilogue=28"};
    // The page still needs a parent, so a section row appears with no count, shown as "=" with
    // nothing after it and not as zero.
    QTest::newRow("a page of a section without a row")
        << QList<ULPartCount>{{notes, "Marées", 90}}
        << QStringList{"**" + notes + "=**", "  Marées=90"};
    QTest::newRow("nothing") << QList<ULPartCount>{} << QStringList{};
}

// Puts each row's parts into otherwise ordinary statistics, so only the table varies from one row
// to the next.
void tst_StatisticsWindow::tableOfSectionsAndPages()
{
    QFETCH(QList<ULPartCount>, parts);
    QFETCH(QStringList, rows);
    ULWritingStatistics statistics = ULGeneratedStatistics::generate(30);
    statistics.parts = parts;
    ShownWindow shown;
    shown.provider.fixed = statistics;
    shown.show();
    QTreeWidget *table = shown.window->partsTable();
    QCOMPARE(tableRows(table), rows);
    if (rows.isEmpty())
        return;
    // Pages sit to the right of their section, their words in the interface's numbers.
    const QLocale locale(ULLocalization::localeIdentifier());
    const QTreeWidgetItem *section = table->topLevelItem(0);
    // Each non-empty data row starts with a section that has at least one page. A new row must
    // keep to that, or this child would be null.
    const QTreeWidgetItem *page = section->child(0);
    // A page under a collapsed section has no visible rectangle, so this also checks that sections
    // are open from the start.
    QVERIFY(table->visualItemRect(page).isValid());
    QVERIFY(table->visualRect(table->indexFromItem(page)).left() >
            table->visualRect(table->indexFromItem(section)).left());
    QCOMPARE(page->text(1), locale.toString(page->data(1, Qt::UserRole).toLongLong()));

    // Asked again, the table keeps the row the reader was on.
    QTreeWidgetItem *last = table->topLevelItem(table->topLevelItemCount() - 1);
    if (last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    table->setCurrentItem(last);
    // Only the name is kept, since a refresh may replace the items and leave the pointer dangling.
    const QString chosen = last->text(0);
    shown.window->refresh();
    QVERIFY(table->currentItem());
    QCOMPARE(table->currentItem()->text(0), chosen);
    QCOMPARE(tableRows(table), rows);
}

void tst_StatisticsWindow::csvExport_data()
{
    QTest::addColumn<int>("days");
    QTest::newRow("30 days") << 30;
    QTest::newRow("90 days") << 90;
}

void tst_StatisticsWindow::csvExport()
{
    QFETCH(int, days);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chiffres.csv"));
    // A file already there is replaced (the panel asked first).
    writeBytes(path, "ancien contenu\n");
    ULPanels::SaveOptions asked;
    // The runner stands in for the save panel and is shared by the whole program. It captures
    // locals by reference, so it is removed as soon as the click has been handled.
    ULPanels::setSaveRunner([&](const ULPanels::SaveOptions &options, QWidget *) {
        asked = options;
        return std::optional<QString>(path);
    });
    AlertRecorder alerts;
    ShownWindow shown;
    shown.provider.options.today = Today;
    shown.show(days);
    QTest::mouseClick(shown.window->exportButton(), Qt::LeftButton);
    ULPanels::setSaveRunner(nullptr);
    QCOMPARE(alerts.shown.size(), 0);
    // The proposed name is built from the notebook's title given to the window.
    QCOMPARE(asked.nameFieldValue, QStringLiteral("Le Phare - statistiques.csv"));

    const QStringList lines = QString::fromUtf8(readBytes(path)).split(u'\n');
    QCOMPARE(lines.size(), days + 2); // the header, the days, the empty end of the last line
    QCOMPARE(lines.first(), QStringLiteral("date,words_written,book_words"));
    QVERIFY(lines.last().isEmpty());
    const ULWritingStatistics expected =
        ULGeneratedStatistics::generate(days, shown.provider.options);
    for (int i = 0; i < days; ++i) {
        const ULDayCount &day = expected.days.at(i);
        QCOMPARE(lines.at(i + 1), QStringLiteral("%1,%2,%3")
                                      .arg(day.day.toString(Qt::ISODate))
                                      .arg(day.wordsWritten)
                                      .arg(day.bookWords));
    }
    // The last day is today, and the first is days - 1 earlier: for 30 days, 2026-11-19; for 90
    // days, 2026-09-20.
    QVERIFY(lines.at(days).startsWith(QStringLiteral("2026-12-18,")));
    QVERIFY(lines.at(1).startsWith(Today.addDays(1 - days).toString(Qt::ISODate)));

    // Unknown totals stay empty; today's comes from the notebook.
    ULWritingStatistics partial;
    partial.today = Today;
    partial.bookWords = 960;
    partial.days = {{Today.addDays(-2), 250, 1000}, {Today.addDays(-1), -40, -1}, {Today, 0, -1}};
    // Covers three cases in one text: a known total is written as it is, a day of cutting keeps
    // its minus sign while its unknown total leaves nothing after the comma, and today takes 960
    // from bookWords.
    QCOMPARE(ULStatisticsWindow::csvOfStatistics(partial),
             QByteArray("date,words_written,book_words\n2026-12-16,250,1000\n2026-12-17,-40,\n"
                        "2026-12-18,0,960\n"));
}

// An empty path stands for a cancelled panel, which is not an error and must stay silent. The two
// others cannot be written: one lies in a folder that does not exist, the other is itself a
// folder.
void tst_StatisticsWindow::csvWriteErrors_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("told");
    QTest::newRow("cancelled") << QString() << false;
    QTest::newRow("a folder gone") << "parti/chiffres.csv" << true;
    QTest::newRow("a folder of that name") << "dossier.csv" << true;
}

void tst_StatisticsWindow::csvWriteErrors()
{
    QFETCH(QString, where);
    QFETCH(bool, told);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dossier.csv")));
    ULPanels::setSaveRunner([&](const ULPanels::SaveOptions &, QWidget *) {
        return where.isEmpty() ? std::optional<QString>()
                               : std::optional<QString>(folder.filePath(where));
    });
    AlertRecorder alerts;
    ShownWindow shown;
    shown.show();
    // The result is false for a cancelled panel as well as for a failed write. Only the alert
    // tells them apart.
    QVERIFY(!shown.window->exportCsv());
    ULPanels::setSaveRunner(nullptr);
    QCOMPARE(alerts.shown.size(), told ? 1 : 0);
    if (told) {
        // The message quotes the file's name alone, so "parti/chiffres.csv" must appear as «
        // chiffres.csv ».
        const QString name = ULFileSystem::lastComponent(where);
        QVERIFY2(alerts.shown.first().message.contains(QStringLiteral("« ") + name +
                                                       QStringLiteral(" »")),
                 qPrintable(alerts.shown.first().message));
        QVERIFY(!alerts.shown.first().information.isEmpty());
    }
    // Nothing may be left behind by the failure: no temporary file, and no "parti" folder created
    // to make the write succeed.
    QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("dossier.csv")});
    QVERIFY(entries(folder.filePath(QStringLiteral("dossier.csv"))).isEmpty());
    QVERIFY(shown.window->isVisible());
}

// The provider's list grows by one at each question, so comparing it whole catches a question too
// many as well as one missing.
void tst_StatisticsWindow::asksWhenShownAndWhenTheRangeChanges()
{
    Provider provider;
    ULStatisticsWindow window(QStringLiteral("Le Phare"), provider.function());
    window.setDays(ULStatisticsWindow::LongRange);
    // Choosing a range on a window not yet shown only remembers it. The first question is asked on
    // showing.
    QVERIFY(provider.asked.isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(provider.asked, QList<int>{90});
    QCOMPARE(window.wordsPerDayChart()->statistics().days.size(), 90);
    window.setDays(ULStatisticsWindow::ShortRange);
    // Repeating the current range must not ask again, hence a single 30 below.
    window.setDays(ULStatisticsWindow::ShortRange);
    QCOMPARE(provider.asked, (QList<int>{90, 30}));
    QCOMPARE(window.wordsPerDayChart()->statistics().days.size(), 30);
    QCOMPARE(window.bookTotalChart()->statistics().days.size(), 30);
    window.hide();
    window.show();
    // Showing the window again asks even though the range is unchanged, so days written while it
    // was hidden are taken in.
    QCOMPARE(provider.asked, (QList<int>{90, 30, 30}));
}

void tst_StatisticsWindow::keyboardAlone()
{
    ShownWindow shown;
    shown.show();
    ULStatisticsWindow *window = shown.window.get();
    window->activateWindow();
    // Focus moves by keyboard only in the active window, so the Tab presses must wait for it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->rangeButton(30)->setFocus();
    QSet<QWidget *> reached;
    // Eight presses for five controls go round the whole chain and beyond. The set drops the
    // repeats, so equality means that each control is reached and that nothing else, such as a
    // chart, takes the focus.
    for (int i = 0; i < 8; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QSet<QWidget *> controls = {window->rangeButton(30), window->rangeButton(90),
                                      window->partsTable(), window->exportButton(),
                                      window->closeButton()};
    QCOMPARE(reached, controls);

    // Space on "90 jours" changes the range; Escape closes.
    window->rangeButton(90)->setFocus();
    QTest::keyClick(window->rangeButton(90), Qt::Key_Space);
    QCOMPARE(window->days(), 90);
    QVERIFY(window->rangeButton(90)->isChecked());
    QVERIFY(!window->rangeButton(30)->isChecked());
    QCOMPARE(shown.provider.asked.last(), 90);
    // The key goes to the table, not the window: Escape must close from a control that handles
    // keys of its own.
    QTest::keyClick(window->partsTable(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

void tst_StatisticsWindow::mouseAndRightClick()
{
    ShownWindow shown;
    shown.show();
    ULStatisticsWindow *window = shown.window.get();
    QTest::mouseClick(window->rangeButton(90), Qt::LeftButton);
    QCOMPARE(window->days(), 90);
    QCOMPARE(window->wordsPerDayChart()->statistics().days.size(), 90);

    const QStringList menu = {QStringLiteral("30 jours"), QStringLiteral("90 jours"),
                              QStringLiteral("-"), QStringLiteral("Exporter en CSV…")};
    // A scrolling view receives its mouse events on its viewport, so that is where the table is
    // clicked.
    for (QWidget *widget :
         {static_cast<QWidget *>(window->wordsPerDayChart()),
          static_cast<QWidget *>(window->bookTotalChart()), window->partsTable()->viewport()})
        QCOMPARE(ULInputStorm::rightClickMenuItems(widget, widget->rect().center()), menu);

    // Its items work: back to 30 days from the menu.
    QWidget *chart = window->wordsPerDayChart();
    const QPoint at = chart->mapTo(window, chart->rect().center());
    // The press goes to the native window, in window coordinates, so it follows Qt's usual route
    // to the chart. The menu must open without blocking, or the lines that use it would never run.
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    // The range just chosen with the button must be the one ticked: index 1 is 90 days, index 0 is
    // 30.
    QVERIFY(popup->actions().at(1)->isChecked());
    popup->actions().at(0)->trigger();
    popup->close();
    // Releases the button after the menu has closed, so that no press is left pending for the
    // clicks that follow.
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
    QCOMPARE(window->days(), 30);
    QVERIFY(window->rangeButton(30)->isChecked());

    QTest::mouseClick(window->closeButton(), Qt::LeftButton);
    QVERIFY(!window->isVisible());
}

void tst_StatisticsWindow::inputStorm()
{
    ULInputStorm::QuietSeams seams;
    ShownWindow shown;
    shown.show();
    ULStatisticsWindow *window = shown.window.get();
    // Random input can close the window, as Escape and the close button do. The step given to the
    // storm shows it again so there is still something to press.
    const ULInputStorm::Report report = ULInputStorm::Storm(window).run([window] {
        if (!window->isVisible())
            window->show();
    });
    // These two checks prove that the storm did its work: it found the window's widgets, and it
    // opened a context menu at least once.
    QVERIFY2(report.widgets > 8, qPrintable(QString::number(report.widgets)));
    QVERIFY(report.closed.contains(QStringLiteral("QMenu")));
    // Whatever was pressed, the window shows the range its buttons say.
    const int days = window->days();
    QVERIFY(window->rangeButton(days)->isChecked());
    QCOMPARE(window->wordsPerDayChart()->statistics().days.size(), qsizetype(days));
    QCOMPARE(window->bookTotalChart()->statistics().days.size(), qsizetype(days));
}

void tst_StatisticsWindow::followsTheAppearance_data()
{
    QTest::addColumn<bool>("openedDark");
    QTest::addColumn<bool>("overAWindow");
    QTest::newRow("ouverte de jour") << false << false;
    QTest::newRow("ouverte de nuit") << true << false;
    QTest::newRow("ouverte de nuit, sur la fenêtre du carnet") << true << true;
}

void tst_StatisticsWindow::followsTheAppearance()
{
    QFETCH(bool, openedDark);
    QFETCH(bool, overAWindow);
    using Appearance = ULTheme::Appearance;
    // The appearance is shared by the whole program, so the guard puts it back even when a check
    // fails and leaves the test early.
    const auto restore = qScopeGuard([] { ULTheme::setAppearance(Appearance::Light); });
    const Appearance first = openedDark ? Appearance::Dark : Appearance::Light;
    const Appearance second = openedDark ? Appearance::Light : Appearance::Dark;
    ULTheme::setAppearance(first);

    // Declared before the window so that it is destroyed after it. The other way round, the owner
    // would delete a child that lives on the stack.
    QWidget owner;
    if (overAWindow) {
        owner.resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
    }
    Provider provider;
    ULStatisticsWindow window(QStringLiteral("Le Phare"), provider.function(),
                              overAWindow ? &owner : nullptr);
    window.resize(980, 620);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window's ground, the table's paper and its ink, as drawn and as the palette says.
    const auto expectedGround = [] {
        return ULTheme::blended(ULTheme::paperColor(), ULTheme::inkColor(), 0.05).name();
    };
    const auto ground = [&window] { return drawn(&window).pixelColor(2, 2).name(); };
    // The ground is retried because the change may reach the window through later events. Once it
    // has arrived, the palette is compared at once.
    const auto check = [&] {
        QTRY_COMPARE(ground(), expectedGround());
        QCOMPARE(window.partsTable()->palette().color(QPalette::Base).name(),
                 ULTheme::paperColor().name());
        QCOMPARE(window.partsTable()->palette().color(QPalette::Text).name(),
                 ULTheme::inkColor().name());
    };
    check();
    // Switches there, back and there again, so both directions are tried whichever appearance the
    // window opened in.
    for (const Appearance appearance : {second, first, second}) {
        ULTheme::setAppearance(appearance);
        check();
    }
}

void tst_StatisticsWindow::notebookWindowOpensOneWindow()
{
    Fixture f;
    f.open();
    QVERIFY(f.isEnabled("showStatistics"));
    f.send("showStatistics");
    // The guarded pointer turns null when the window is deleted, which is how its closing is
    // checked below.
    const QPointer<ULStatisticsWindow> window = f.controller->windowDesk()->statisticsWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Statistiques"));
    QCOMPARE(window->parentWidget(), f.controller->window());
    QCOMPARE(window->days(), 30);
    const QList<ULDayCount> &days = window->statistics().days;
    QCOMPARE(days.size(), 30);
    QCOMPARE(days.last().day, QDate::currentDate());

    // Each save of the page is counted while it is open.
    QSignalSpy refreshed(window.data(), &ULStatisticsWindow::refreshed);
    f.typeAtEnd(QStringLiteral(" Le vent se leva."));
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    // The count is awaited, since it need not have risen by the time the save returns.
    QTRY_COMPARE(refreshed.count(), 1);

    // Asked again: the same window, in front, asking again.
    f.send("showStatistics");
    // Here the count is compared without waiting: asking again must refresh before the command
    // returns.
    QCOMPARE(refreshed.count(), 2);
    QCOMPARE(f.controller->windowDesk()->statisticsWindow(), window.data());
    QCOMPARE(f.controller->window()->findChildren<ULStatisticsWindow *>().size(), 1);

    window->close();
    // Closing must delete the window and not just hide it. The desk then has none to give, and the
    // next command makes a new one.
    QTRY_VERIFY(!window);
    QVERIFY(!f.controller->windowDesk()->statisticsWindow());
    f.send("showStatistics");
    QVERIFY(f.controller->windowDesk()->statisticsWindow());
    f.controller->windowDesk()->statisticsWindow()->close();
}

void tst_StatisticsWindow::readsWhatAnotherComputerWrote_data()
{
    QTest::addColumn<bool>("whileOpen");
    QTest::newRow("written before the window opens") << false;
    QTest::newRow("written while it is open") << true;
}

// Another computer's words come through the sync folder while this window saves nothing: the
// Statistics window shows them, read when it opens and when the file changes.
void tst_StatisticsWindow::readsWhatAnotherComputerWrote()
{
    QFETCH(bool, whileOpen);
    Fixture f;
    f.open();
    // Lets the desk finish with its journal first, so that the file written next is the only
    // change to be noticed.
    QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
    // Writes today's entry under another computer's key, 321 words, in the journal file itself.
    // The folder is created first because this notebook has saved nothing that would have made it.
    const auto otherComputerWrites = [&f] {
        ULJournal::Data data;
        ULJournal::Entry entry;
        entry.words = 321;
        entry.at = QDateTime::currentDateTimeUtc();
        data.days[QDate::currentDate()][QStringLiteral("autre-ordinateur")] = entry;
        const QString path = ULJournal::journalPathOfNotebook(f.folder);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(ULFileSystem::writeFileAtomically(path, ULJournal::serialize(data)));
    };
    if (!whileOpen)
        otherComputerWrites();
    f.send("showStatistics");
    const QPointer<ULStatisticsWindow> window = f.controller->windowDesk()->statisticsWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (whileOpen) {
        QVERIFY(f.controller->windowDesk()->desk()->waitForJournal());
        QTest::qWait(50);
        // Today must stand at zero before the write, or the 321 awaited below would not prove that
        // the change to the file was noticed. The short wait lets events already queued be
        // delivered.
        QCOMPARE(window->statistics().days.last().wordsWritten, qint64(0));
        otherComputerWrites();
    }
    QTRY_COMPARE(window->statistics().days.last().wordsWritten, qint64(321));
    // The page was never edited, so the words can only have come from the file.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    window->close();
}

// Provides main and runs the slots with a QApplication, as the test uses widgets. The class has
// Q_OBJECT inside a .cpp, so the generated .moc has to be included after it.
QTEST_MAIN(tst_StatisticsWindow)
#include "tst_statisticswindow.moc"
