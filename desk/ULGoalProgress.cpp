/*
 * Measures the writer's counts against the daily and book goals, then words the outcome as lines
 * of text. The computation returns early whenever a goal or date is missing, and the fields it has
 * not reached keep their defaults. The text relies on those defaults to tell its cases apart, so
 * the two functions must change together.
 */
#include "ULGoalProgress.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

ULGoalProgress ULComputeGoalProgress(const ULWritingGoals &goals, qint64 bookWords,
                                     qint64 bookWrittenToday, qint64 writtenToday,
                                     const QDate &today)
{
    ULGoalProgress progress;
    progress.writtenToday = writtenToday;
    progress.bookWords = bookWords;
    if (goals.dailyWords > 0) {
        progress.dailyGoalMet = writtenToday >= goals.dailyWords;
        // Net words can be negative after deletions, and can pass the goal, hence the clamp: -50
        // of 500 gives 0, 750 of 500 gives 1.
        progress.fraction = std::clamp(double(writtenToday) / double(goals.dailyWords), 0.0, 1.0);
    } else if (goals.bookWords > 0) {
        progress.fraction = std::clamp(double(bookWords) / double(goals.bookWords), 0.0, 1.0);
    }
    if (goals.bookWords <= 0)
        return progress;
    progress.bookGoalMet = bookWords >= goals.bookWords;
    progress.bookRemaining = std::max<qint64>(0, goals.bookWords - bookWords);
    if (!goals.bookDate.isValid())
        return progress;
    // The date itself counts as a day: a date of today gives 1, yesterday's gives 0.
    progress.daysLeft = int(std::max<qint64>(0, today.daysTo(goals.bookDate) + 1));
    // Tested before the passed date, so that a book finished in time still reports 0 words a day
    // afterwards, not -1.
    if (progress.bookGoalMet) {
        progress.wordsPerDay = 0;
        progress.stillToday = 0;
        return progress;
    }
    // Both daily figures stay at -1 here, and the division below never meets a zero.
    if (progress.daysLeft == 0)
        return progress;
    // Taking today's words back out keeps the daily share steady while the writer works. With a
    // goal of 50000, a book of 20500, 500 of them from today, and 10 days left, 30000 were needed
    // this morning: 3000 a day, 2500 still to write today.
    const qint64 atStartOfToday = bookWords - bookWrittenToday;
    const qint64 needed = std::max<qint64>(0, goals.bookWords - atStartOfToday);
    // Rounds up, so that the shares add up to the goal: 1001 words over 10 days is 101 a day,
    // where 100 would fall one short.
    progress.wordsPerDay = (needed + progress.daysLeft - 1) / progress.daysLeft;
    progress.stillToday = std::max<qint64>(0, progress.wordsPerDay - bookWrittenToday);
    return progress;
}

namespace {

QString number(qint64 value)
{
    return QLocale(ULLocalization::localeIdentifier()).toString(value);
}

QString words(qint64 value)
{
    // Only the plural test is held at zero: a negative count cast to unsigned would become a huge
    // number. The figure shown keeps its sign.
    return ULFormat(QStringLiteral("%@ %@"),
                    {number(value), ULLocalization::isPlural(quint64(std::max<qint64>(0, value)))
                                        ? ULLocalizedString(QStringLiteral("mots"))
                                        : ULLocalizedString(QStringLiteral("mot"))});
}

} // namespace

QString ULGoalProgressText(const ULWritingGoals &goals, const ULGoalProgress &progress)
{
    QStringList lines;
    if (goals.bookWords > 0) {
        lines << ULFormat(ULLocalizedString(QStringLiteral("Livre : %@ sur %@")),
                          {words(progress.bookWords), number(goals.bookWords)});
        // The order matters: a met goal hides the date, whether passed or not. After that, a
        // positive `daysLeft` is a date still open, 0 one gone by, and -1 no date at all.
        if (progress.bookGoalMet) {
            lines << ULLocalizedString(QStringLiteral("Objectif du livre atteint."));
        } else if (progress.daysLeft > 0) {
            const QString date = QLocale(ULLocalization::localeIdentifier())
                                     .toString(goals.bookDate, QLocale::LongFormat);
            lines << ULFormat(ULLocalizedString(QStringLiteral(
                                  "Pour finir le %@ : %@ par jour, aujourd'hui compris.")),
                              {date, words(progress.wordsPerDay)});
            if (progress.stillToday > 0)
                lines << ULFormat(ULLocalizedString(QStringLiteral("Encore %@ aujourd'hui.")),
                                  {words(progress.stillToday)});
            else
                lines << ULLocalizedString(QStringLiteral("La part du jour est écrite."));
        } else if (progress.daysLeft == 0) {
            lines << ULFormat(
                ULLocalizedString(QStringLiteral("La date visée est passée ; il manque %@.")),
                {words(progress.bookRemaining)});
        } else {
            lines << ULFormat(ULLocalizedString(QStringLiteral("Il manque %@.")),
                              {words(progress.bookRemaining)});
        }
    }
    if (goals.dailyWords > 0) {
        lines << ULFormat(ULLocalizedString(QStringLiteral("Aujourd'hui : %@ sur %@")),
                          {words(progress.writtenToday), number(goals.dailyWords)});
        if (progress.dailyGoalMet)
            lines << ULLocalizedString(QStringLiteral("Objectif du jour atteint."));
    }
    // Without any goal there are no lines, and the text is empty.
    return lines.join(u'\n');
}
