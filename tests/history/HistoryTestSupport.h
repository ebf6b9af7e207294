#pragma once

#include "ULHistory.h"
#include "ULProject.h"
#include "ULTestFiles.h"

#include <QDateTime>
#include <QString>

#include <atomic>

// A small notebook and a clock that the test moves by hand.
namespace HistoryTestSupport {

inline QString makeNotebook(const QString &folder)
{
    if (!ULProject::createNotebook(folder, QStringLiteral("Le Phare")))
        return QString();
    ULTestFiles::writeBytes(folder + QStringLiteral("/Livre/01 - L'arrivée.md"),
                            "Anne arrive au phare.\n");
    ULTestFiles::writeBytes(folder + QStringLiteral("/Personnages/Yann.md"),
                            "Yann garde le phare.\n");
    return folder;
}

struct TestClock
{
    std::atomic<qint64> now{QDateTime(QDate(2026, 3, 14), QTime(9, 0)).toMSecsSinceEpoch()};
    void advanceMinutes(qint64 minutes) { now += minutes * 60 * 1000; }
    ULHistory::Clock function()
    {
        return [this] { return now.load(); };
    }
};

inline QByteArray versionBytes(const ULHistory &history, const ULHistory::Version &version)
{
    return history.blobBytes(version.blob).value_or(QByteArray("<none>"));
}

} // namespace HistoryTestSupport
