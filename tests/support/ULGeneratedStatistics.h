#pragma once

#include "ULProject.h"
#include "ULWritingStatistics.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

// Writing statistics as a novelist's month (or season) gives them: most days some hundreds of
// words, a rest day now and then, a few long sessions, and a day of cutting that ends below zero.
// The same seed gives the same days whatever the range asked for, so the last 30 days of a
// 90-day range are the 30-day range; the Book's total at each day follows from the words
// written, ending at `bookWords` today.
namespace ULGeneratedStatistics {

struct Options
{
    QDate today = QDate(2026, 12, 18);
    quint32 seed = 1;
    qint64 bookWords = 82640;
    ULWritingGoals goals;
};

// The words written on a day, from the seed and the day alone.
inline qint64 wordsOfDay(const QDate &day, quint32 seed)
{
    QRandomGenerator random(seed * 7919u + quint32(day.toJulianDay()));
    const quint32 roll = random.bounded(100u);
    if (roll < 18)
        return 0; // a day off
    if (roll < 22)
        return -qint64(random.bounded(80u, 600u)); // revising: more cut than written
    if (roll < 32)
        return qint64(random.bounded(1800u, 3200u)); // a long session
    return qint64(random.bounded(250u, 1400u));
}

// The share of a day's words that went to the Book (the rest to notes, characters...).
inline qint64 bookShareOfDay(const QDate &day, quint32 seed)
{
    const qint64 words = wordsOfDay(day, seed);
    return words < 0 ? words : words * 4 / 5;
}

inline ULWritingStatistics generate(int days, const Options &options = Options())
{
    ULWritingStatistics statistics;
    statistics.today = options.today;
    statistics.bookWords = options.bookWords;
    statistics.goals = options.goals;
    qint64 book = options.bookWords;
    QList<ULDayCount> reversed;
    for (int back = 0; back < days; ++back) {
        const QDate day = options.today.addDays(-back);
        reversed.append({day, wordsOfDay(day, options.seed), book});
        book -= bookShareOfDay(day, options.seed);
    }
    for (auto it = reversed.crbegin(); it != reversed.crend(); ++it)
        statistics.days.append(*it);

    // The Book in chapters that add up to its total, then the other sections.
    const QStringList chapters = {QStringLiteral("Prologue"), QStringLiteral("01 - L'arrivée"),
                                  QStringLiteral("02 - La tempête"),
                                  QStringLiteral("03 - Le gardien"),
                                  QStringLiteral("04 - La lanterne")};
    statistics.parts.append(
        {ULProject::displayNameForSection(ULSection::Book), {}, options.bookWords});
    qint64 left = options.bookWords;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const qint64 words =
            i + 1 == chapters.size() ? left : options.bookWords * (i == 0 ? 6 : 23) / 100;
        statistics.parts.append(
            {ULProject::displayNameForSection(ULSection::Book), chapters.at(i), words});
        left -= words;
    }
    const QString characters = ULProject::displayNameForSection(ULSection::Characters);
    statistics.parts.append({characters, {}, 3120});
    statistics.parts.append({characters, QStringLiteral("Anne Le Bihan"), 1890});
    statistics.parts.append({characters, QStringLiteral("Yves Kerjean"), 1230});
    const QString places = ULProject::displayNameForSection(ULSection::Places);
    statistics.parts.append({places, {}, 640});
    statistics.parts.append({places, QStringLiteral("Lampaul"), 640});
    statistics.parts.append({ULProject::displayNameForSection(ULSection::Sheets), {}, 0});
    const QString notes = ULProject::displayNameForSection(ULSection::Notes);
    statistics.parts.append({notes, {}, 2210});
    statistics.parts.append({notes, QStringLiteral("Phares du Finistère"), 2210});
    return statistics;
}

// Days without a word written, the Book's total unknown but today's.
inline ULWritingStatistics empty(int days, const QDate &today = Options().today)
{
    ULWritingStatistics statistics;
    statistics.today = today;
    for (int back = days - 1; back >= 0; --back)
        statistics.days.append({today.addDays(-back), 0, -1});
    return statistics;
}

} // namespace ULGeneratedStatistics
