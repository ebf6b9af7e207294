#include "ULDeskStatistics.h"

#include "ULProject.h"

ULWritingStatistics ULComputeWritingStatistics(const ULProject &project, int days,
                                               const QDate &today, ULError *error)
{
    Q_UNUSED(project);
    Q_UNUSED(error);
    ULWritingStatistics statistics;
    statistics.today = today;
    for (int back = days - 1; back >= 0; --back)
        statistics.days.append(ULDayCount{today.addDays(-back), 0, -1});
    return statistics;
}
