#include "ULBackupRotation.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

QList<bool> ULBackupRotation::kept(const QList<QDateTime> &times, const QDateTime &now)
{
    QList<int> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&times](int a, int b) { return times.at(a) > times.at(b); });

    QList<bool> keep(times.size(), false);
    const QDate today = now.date();
    QSet<qint64> daysTaken;
    QSet<int> monthsTaken;
    for (int rank = 0; rank < order.size(); ++rank) {
        const int index = order.at(rank);
        const QDate day = times.at(index).date();
        if (rank < KeepNewest)
            keep[index] = true;
        // A backup dated after now (a clock set wrong since) counts as today's.
        const qint64 age = std::max<qint64>(0, day.daysTo(today));
        if (age < KeepDays) {
            // Newest first: the first one met of each day is its newest.
            if (!daysTaken.contains(age)) {
                daysTaken.insert(age);
                keep[index] = true;
            }
            continue;
        }
        const int month = day.year() * 12 + day.month();
        if (!monthsTaken.contains(month)) {
            monthsTaken.insert(month);
            keep[index] = true;
        }
    }
    return keep;
}
