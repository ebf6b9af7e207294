#pragma once

#include "ULError.h"
#include "ULJournal.h"
#include "ULWritingStatistics.h"

#include <QByteArray>
#include <QDate>
#include <QString>

class ULProject;

// The statistics of a notebook over the last `days` days up to `today` included: the journal's
// days (missing days filled with zero), the words of every section and page, the goals.
[[nodiscard]] ULWritingStatistics ULComputeWritingStatistics(const ULProject &project, int days,
                                                             const QDate &today,
                                                             ULError *error = nullptr);

// The same over a journal already in memory (a window's, which holds counts its file may not
// have taken yet): only the pages are read.
[[nodiscard]] ULWritingStatistics ULComputeWritingStatistics(const ULProject &project,
                                                             const ULJournal::Data &journal,
                                                             int days, const QDate &today);

// The days as CSV: `date,words_written,book_words`, ISO dates, one row a day; an unknown total
// is an empty field, and today's is the pages' own.
QByteArray ULWritingStatisticsCsv(const ULWritingStatistics &statistics);
