// A journal.json of 200 MB (a runaway sync, a hostile notebook) under the writing desk of a
// window: how long the desk's thread is held when the window opens and at each save of a page,
// and the memory the process reaches.
//   bench_large_journal [MEGABYTES]
#include "ULFileSystem.h"
#include "ULJournal.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULProjectItem.h"
#include "ULWritingDesk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// Writes the JSON as a stream: holding 200 MB of it as one document would measure the bench.
bool writeJournal(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("{\"format\": 1, \"days\": {");
    qint64 written = 0;
    const QDate first(2000, 1, 1);
    for (int day = 0; written < bytes; ++day) {
        QByteArray chunk = day ? ", " : "";
        chunk += '"' + first.addDays(day).toString(Qt::ISODate).toLatin1() + "\": {";
        for (int computer = 0; computer < 200; ++computer) {
            chunk += (computer ? ", \"c" : "\"c") + QByteArray::number(computer) +
                     "\": {\"words\": 512, \"book\": 256, \"bookWords\": 90000, \"at\": \"" +
                     first.addDays(day).toString(Qt::ISODate).toLatin1() + "T10:00:00.000Z\"}";
        }
        chunk += '}';
        written += file.write(chunk);
    }
    file.write("}}");
    return file.error() == QFile::NoError;
}

double maxRssMb()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The event loop for a while, as a window's goes on between saves.
void runEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const qint64 megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir dir;
    auto project =
        ULProject::createNotebook(dir.filePath(QStringLiteral("Banc")), QStringLiteral("Banc"));
    if (!project)
        return 1;
    const QString page = project->pathForSection(ULSection::Book) + QStringLiteral("/01 - Un.md");
    if (!ULFileSystem::writeFileAtomically(page, "Le vent tombait sur la lande.\n"))
        return 1;
    const QString journal = ULJournal::journalPathOfNotebook(project->folderPath());
    if (!ULFileSystem::makePath(ULFileSystem::directoryOf(journal)) ||
        !writeJournal(journal, megabytes << 20))
        return 1;
    const double fileMb = ULFileSystem::stampOf(journal).size / 1048576.0;

    QElapsedTimer timer;
    timer.start();
    auto desk = std::make_unique<ULWritingDesk>(*project, QStringLiteral("ce-poste"));
    const double opening = timer.nsecsElapsed() / 1e6;
    runEvents(1000);

    const ULProjectItemPtr item = ULProjectItem::itemWithPath(page, ULSection::Book);
    double longest = 0;
    double sum = 0;
    const int saves = 3;
    for (int i = 0; i < saves; ++i) {
        timer.restart();
        desk->pageSaved(*item, 6 + i, 7 + i);
        const double ms = timer.nsecsElapsed() / 1e6;
        longest = std::max(longest, ms);
        sum += ms;
        runEvents(500);
    }
    timer.restart();
    desk.reset();
    const double closing = timer.nsecsElapsed() / 1e6;

    std::printf("journal.json: %.0f MB\n", fileMb);
    std::printf("desk made (window opening): %.1f ms on its thread\n", opening);
    std::printf("save of a page: %.1f ms on average, %.1f ms at most, over %d\n", sum / saves,
                longest, saves);
    std::printf("closing: %.1f ms\n", closing);
    std::printf("largest memory of the process: %.0f MB\n", maxRssMb());
    return 0;
}
