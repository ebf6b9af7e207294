#pragma once

#include <QDate>
#include <QList>
#include <QString>

// What the Statistics window and `umberleaf-cli stats` show of a notebook's writing: one value,
// computed from the journal and the pages, with nothing left to read from disk.

// One day of the journal. `wordsWritten` is the net count of words added to the notebook's pages
// that day (negative when more was cut than written); `bookWords` is the Book section's total at
// the end of that day, or -1 when that day's total is unknown.
struct ULDayCount
{
    QDate day;
    qint64 wordsWritten = 0;
    qint64 bookWords = -1;
};

// One row of the words table: a section's total (`page` empty), or one page of it.
struct ULPartCount
{
    QString section; // the section's display name ("Livre", "Personnages"...)
    QString page;    // the page's title, empty on the section's own row
    qint64 words = 0;
};

// The writer's goals; 0 means no goal set, an invalid date no deadline.
struct ULWritingGoals
{
    qint64 bookWords = 0;
    QDate bookDate;
    qint64 dailyWords = 0;

    bool operator==(const ULWritingGoals &other) const
    {
        return bookWords == other.bookWords && bookDate == other.bookDate &&
               dailyWords == other.dailyWords;
    }
};

struct ULWritingStatistics
{
    QDate today;
    // Every day from the first asked for to today, in order, days without writing included.
    QList<ULDayCount> days;
    // Sections in their order, each followed by its pages in the notebook's order.
    QList<ULPartCount> parts;
    qint64 bookWords = 0;
    ULWritingGoals goals;
};
