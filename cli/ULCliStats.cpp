/*
 * Reads the notebook and its writing journal, computes the statistics from the two and prints them
 * as text or as CSV. The command line is checked in full first, so a misuse returns 2 before the
 * notebook is touched; a notebook or journal that cannot be read returns 1. The same journal data
 * and the same date serve both the computation and the text, which keeps the figures in step with
 * each other.
 */
#include "ULCliCommand.h"
#include "ULCliOptions.h"
#include "ULDeskStatistics.h"
#include "ULFileSystem.h"
#include "ULGoalProgress.h"
#include "ULJournal.h"
#include "ULProject.h"

#include <QDir>

namespace {

const char *const Usage =
    "Usage: umberleaf-cli stats NOTEBOOK [--days N] [--csv]\n"
    "\n"
    "Prints the words of each section of the notebook, the book's total and its goal, and the\n"
    "net words written each day of the last N days (30 unless told), today included, as the\n"
    "notebook's writing journal has them from every computer that wrote in it.\n"
    "\n"
    "  --days N   the last N days, today included (1 to 36500)\n"
    "  --csv      only the days, as CSV: date,words_written,book_words, one row a day\n"
    "             (ISO dates; book_words, the Book's total at the end of the day, is empty\n"
    "             for a day that says nothing of it)\n"
    "  --help     show this help\n"
    "  --         the next arguments are no options (a notebook named -x)\n";

// The usage text gives this limit in words of its own; the two must change together.
constexpr int LargestDays = 36500;

// The statistics as the terminal shows them: the words of each section, the book's against its
// goal, then the words written on each day.
QString statisticsText(const ULWritingStatistics &statistics, const ULJournal::Data &journal,
                       QDate today)
{
    QString out = QStringLiteral("Words per section\n");
    for (const ULPartCount &part : statistics.parts) {
        // Only the parts without a page are shown, which leaves one row per section total. Names
        // are padded to 14 characters but not cut, and counts are set to the right in 8, so a
        // longer name pushes its count out of the column.
        if (part.page.isEmpty())
            out +=
                QStringLiteral("  %1 %2\n").arg(part.section.leftJustified(14)).arg(part.words, 8);
    }
    const ULWritingGoals &goals = statistics.goals;
    out += QStringLiteral("\nBook: %1 words").arg(statistics.bookWords);
    // A goal of 0 words means no goal. The list of days must not be empty here, because last() is
    // taken as today's count; the command ensures that at least one day is asked for.
    if (goals.bookWords > 0) {
        const ULGoalProgress progress = ULComputeGoalProgress(
            goals, statistics.bookWords, ULJournal::bookWritten(journal, today),
            statistics.days.last().wordsWritten, today);
        out += QStringLiteral(", goal %1").arg(goals.bookWords);
        if (goals.bookDate.isValid())
            out += QStringLiteral(" by %1").arg(goals.bookDate.toString(Qt::ISODate));
        // The order of these cases matters. A goal already met says so even when its date has
        // passed; next comes the daily pace, so a wordsPerDay of 400 gives "(400 words a day still
        // needed, today included)". A passed date is told apart only after that, and what is left
        // shows just the words to go.
        if (progress.bookGoalMet)
            out += QStringLiteral(" (met)");
        else if (progress.wordsPerDay > 0)
            out += QStringLiteral(" (%1 words a day still needed, today included)")
                       .arg(progress.wordsPerDay);
        else if (progress.daysLeft == 0)
            out += QStringLiteral(" (the date has passed, %1 words to go)")
                       .arg(progress.bookRemaining);
        else
            out += QStringLiteral(" (%1 words to go)").arg(progress.bookRemaining);
    } else {
        out += QStringLiteral(", no goal");
    }
    out += u'\n';
    // Printed whether or not the book has a goal of its own.
    if (goals.dailyWords > 0)
        out += QStringLiteral("Daily goal: %1 words\n").arg(goals.dailyWords);

    out += QStringLiteral("\nWords written per day\n");
    for (const ULDayCount &day : statistics.days)
        out += QStringLiteral("  %1 %2\n")
                   .arg(day.day.toString(Qt::ISODate))
                   .arg(day.wordsWritten, 8);
    return out;
}

} // namespace

int ULCliStats(const QStringList &arguments)
{
    ULCliOptions options("stats", Usage);
    options.addFlag({QStringLiteral("csv")});
    // This message replaces the general "needs a value" and is used for -days as well as --days.
    options.addValue({QStringLiteral("days")}, QStringLiteral("--days needs a number"));
    if (const std::optional<int> code = options.parse(arguments))
        return *code;
    // The usage text names this default too.
    int days = 30;
    const bool csv = options.isSet(QStringLiteral("csv"));
    if (options.isSet(QStringLiteral("days"))) {
        const QString value = options.value(QStringLiteral("days"));
        bool ok = false;
        // toInt refuses an empty value and one such as "12x" through ok; the range check then
        // refuses 0 and 36501. If --days is given twice, the last one counts.
        days = value.toInt(&ok);
        if (!ok || days < 1 || days > LargestDays)
            return options.misused(QStringLiteral("--days takes a number from 1 to %1, not \"%2\"")
                                       .arg(LargestDays)
                                       .arg(value));
    }
    // Exactly one notebook is taken; none or two print the usage on the standard error, which
    // keeps the standard output free for a script.
    const QStringList positional = options.operands();
    if (positional.size() != 1) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // A relative name is resolved against the folder the command was started in.
    const QString folder =
        ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(positional.first()));
    ULError error;
    // Statistics read the notebook and never change it: no missing folder is made.
    const std::unique_ptr<ULProject> project = ULProject::readNotebook(folder, &error);
    if (!project)
        return ULCliFail(1, QStringLiteral("stats: %1").arg(error.description));
    const std::optional<ULJournal::Data> journal = ULJournal::read(folder, &error);
    if (!journal)
        return ULCliFail(1, QStringLiteral("stats: %1").arg(error.description));

    // Computed over the journal just read, not a second reading of a file that a sync tool
    // may have replaced in between.
    const QDate today = QDate::currentDate();
    // The date is taken once, so a run that crosses midnight still uses one "today" throughout.
    const ULWritingStatistics statistics =
        ULComputeWritingStatistics(*project, *journal, days, today);

    // The CSV goes out alone, without the sections or the goal, so a script can read it as it is.
    // In both forms an output that cannot be written returns 1.
    if (csv)
        return ULCliPrint(QString::fromUtf8(ULWritingStatisticsCsv(statistics))) ? 0 : 1;
    return ULCliPrint(statisticsText(statistics, *journal, today)) ? 0 : 1;
}
