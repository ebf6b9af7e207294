#pragma once

#include "ULWritingStatistics.h"

#include <QDate>
#include <QString>

// Where the writer stands against the goals today.
struct ULGoalProgress
{
    // The day's goal: today's net words against it; met once they reach it.
    qint64 writtenToday = 0;
    bool dailyGoalMet = false;
    // 0 to 1 toward the day's goal (toward the book's when there is no daily goal).
    double fraction = 0;

    // The book's goal.
    qint64 bookWords = 0;
    qint64 bookRemaining = 0; // what the book still lacks, 0 once met or without a goal
    bool bookGoalMet = false;
    // Days from today to the date, both counted; 0 once the date has passed; -1 without a date
    // (or without a book goal).
    int daysLeft = -1;
    // Words a day the book needs from the start of today to be done on the date, so that the
    // figure holds all day: what is written today counts toward today's share. -1 without a
    // date or once it has passed; 0 once the goal is met.
    qint64 wordsPerDay = -1;
    // What today's share still lacks (0 once written), -1 when wordsPerDay is.
    qint64 stillToday = -1;
};

// `bookWords`: the Book section's total now; `bookWrittenToday`: the part of it written today;
// `writtenToday`: today's net words in every section.
ULGoalProgress ULComputeGoalProgress(const ULWritingGoals &goals, qint64 bookWords,
                                     qint64 bookWrittenToday, qint64 writtenToday,
                                     const QDate &today);

// The lines that tell it, in the interface language: the book's total and goal, the words a
// day still needed, today's words against the day's goal.
QString ULGoalProgressText(const ULWritingGoals &goals, const ULGoalProgress &progress);
