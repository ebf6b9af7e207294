// Opens the Statistics window over generated writing days, for looking at it and taking its
// picture; nothing is read from or written to a notebook.
//   statistics_demo [--english] [--days 30|90] [--goal WORDS] [--book-goal WORDS]
//                   [--empty] [--seed N]
// --goal sets the daily goal (drawn as a line), --book-goal the book's, due in three months.
#include "ULGeneratedStatistics.h"
#include "ULLocalization.h"
#include "desk/ULStatisticsWindow.h"

#include <QApplication>
#include <QDate>

#include <cstdio>

namespace {

qint64 numberAfter(const QStringList &args, const QString &option, qint64 otherwise)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toLongLong() : otherwise;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    ULLocalization::setCurrentLanguage(
        args.contains(QStringLiteral("--english")) ? QStringLiteral("en") : QStringLiteral("fr"));

    ULGeneratedStatistics::Options options;
    options.today = QDate::currentDate();
    options.seed = quint32(numberAfter(args, QStringLiteral("--seed"), 1));
    options.goals.dailyWords = numberAfter(args, QStringLiteral("--goal"), 0);
    options.goals.bookWords = numberAfter(args, QStringLiteral("--book-goal"), 0);
    if (options.goals.bookWords > 0)
        options.goals.bookDate = options.today.addMonths(3);
    const bool empty = args.contains(QStringLiteral("--empty"));

    ULStatisticsWindow window(QStringLiteral("Le Phare d'Ouessant"), [options, empty](int days) {
        std::printf("statistics asked for %d days\n", days);
        std::fflush(stdout);
        return empty ? ULGeneratedStatistics::empty(days, options.today)
                     : ULGeneratedStatistics::generate(days, options);
    });
    window.setDays(int(numberAfter(args, QStringLiteral("--days"), 30)));
    window.show();
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
