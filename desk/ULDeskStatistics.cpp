/*
 * Builds a notebook's writing figures from two sources: its pages, counted afresh, and the
 * journal's daily entries. One overload reads the journal from disk and hands it to the other,
 * which does the counting; the result can then be turned into CSV text. The sections have to be
 * counted before the days are filled, because today's row takes its book total from them.
 */
#include "ULDeskStatistics.h"

#include "ULFileSystem.h"
#include "ULJournal.h"
#include "ULPageWordCounts.h"
#include "ULProject.h"

ULWritingStatistics ULComputeWritingStatistics(const ULProject &project, int days,
                                               const QDate &today, ULError *error)
{
    // A damaged journal is told, and the pages' words are still given.
    return ULComputeWritingStatistics(
        project, ULJournal::read(project.folderPath(), error).value_or(ULJournal::Data()), days,
        today);
}

ULWritingStatistics ULComputeWritingStatistics(const ULProject &project,
                                               const ULJournal::Data &journal, int days,
                                               const QDate &today)
{
    ULWritingStatistics statistics;
    statistics.today = today;
    statistics.goals = journal.goals;

    ULPageWordCounts counts;
    for (const ULSection section : ULAllSections) {
        // Kept as an index, since later appends may move the rows in memory. The section's row
        // comes first, its pages follow, and its total is filled in once they are counted.
        const qsizetype sectionRow = statistics.parts.size();
        statistics.parts.append(ULPartCount{ULProject::displayNameForSection(section), {}, 0});
        qint64 total = 0;
        for (const ULProjectItemPtr &item : project.itemsInSection(section)) {
            // A page that leads out of the notebook is listed, never read.
            const qint64 words = item->leavesNotebook() ? 0 : counts.wordsOfPage(item->filePath());
            statistics.parts.append(
                ULPartCount{statistics.parts.at(sectionRow).section, item->title(), words});
            total += words;
        }
        statistics.parts[sectionRow].words = total;
        if (section == ULSection::Book)
            statistics.bookWords = total;
    }

    // Oldest day first: with `days` at 7, `back` runs from 6 down to 0 and today comes last. Zero
    // or less gives no day rows.
    for (int back = days - 1; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        ULDayCount count{day, ULJournal::wordsWritten(journal, day),
                         ULJournal::bookWords(journal, day)};
        // Today's total is the pages' own, whatever was last seen of it.
        if (back == 0)
            count.bookWords = statistics.bookWords;
        statistics.days.append(count);
    }
    return statistics;
}

QByteArray ULWritingStatisticsCsv(const ULWritingStatistics &statistics)
{
    QByteArray csv = "date,words_written,book_words\n";
    for (const ULDayCount &day : statistics.days) {
        // A negative total means unknown. Today falls back on the pages' total; an earlier day
        // with 120 words written ends its row in "120," with nothing after the comma.
        qint64 book = day.bookWords;
        if (book < 0 && day.day == statistics.today)
            book = statistics.bookWords;
        csv += day.day.toString(Qt::ISODate).toLatin1() + ',' +
               QByteArray::number(day.wordsWritten) + ',' +
               (book >= 0 ? QByteArray::number(book) : QByteArray()) + '\n';
    }
    return csv;
}
