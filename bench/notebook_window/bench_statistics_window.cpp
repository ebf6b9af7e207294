// Times the Statistics window over generated writing days: building and showing it with its
// first paint, then a refresh and repaint as when the range changes, for 30 and 90 days.
// Run it offscreen (QT_QPA_PLATFORM=offscreen) for figures without a window system.
//   bench_statistics_window [RUNS]
#include "ULGeneratedStatistics.h"
#include "ULLocalization.h"
#include "desk/ULStatisticsWindow.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    ULGeneratedStatistics::Options options;
    options.goals.dailyWords = 1000;
    options.goals.bookWords = 120000;
    const auto provider = [&options](int days) {
        return ULGeneratedStatistics::generate(days, options);
    };

    for (int days : {ULStatisticsWindow::ShortRange, ULStatisticsWindow::LongRange}) {
        QList<double> opening;
        QList<double> refreshing;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            auto *window = new ULStatisticsWindow(QStringLiteral("Le Phare"), provider);
            window->setDays(days);
            window->show();
            (void)window->grab();
            opening.append(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            window->refresh();
            (void)window->grab();
            refreshing.append(double(timer.nsecsElapsed()) / 1e6);
            delete window;
            QCoreApplication::processEvents();
        }
        std::printf("%d days: open and paint %.2f ms, refresh and paint %.2f ms (median of %d)\n",
                    days, median(opening), median(refreshing), runs);
    }
    return 0;
}
