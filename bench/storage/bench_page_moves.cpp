// What moving a chapter costs in a book of 60: the first chapter taken to the end renumbers every
// page, each renamed twice (through its temporary name) with the plan written and removed, every
// step synced to the disk. Then the same move undone. Printed as the median of five of each.
#include "ULPageMoves.h"
#include "ULProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString notebook = dir.filePath(QStringLiteral("Carnet"));
    if (!ULProject::createNotebook(notebook, QStringLiteral("Carnet")))
        return 1;
    const QString book = notebook + QStringLiteral("/Livre");
    for (const QString &name : QDir(book).entryList(QDir::Files))
        QFile::remove(book + u'/' + name);
    const QByteArray text = QByteArray("# Chapitre\n\n") + QByteArray(12000, 'a');
    constexpr int Chapters = 60;
    for (int i = 1; i <= Chapters; ++i) {
        QFile file(book + QStringLiteral("/%1 - Chapitre %1.md").arg(i, 2, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
    }
    std::unique_ptr<ULProject> project = ULProject::openNotebook(notebook);
    if (!project)
        return 1;

    std::vector<double> moves, undos;
    for (int round = 0; round < 5; ++round) {
        const QList<ULProjectItemPtr> pages = project->itemsInSection(ULSection::Book);
        QList<ULPageMoves::Rename> done;
        QElapsedTimer timer;
        timer.start();
        if (!ULPageMoves::moveInBook(*project, *pages.first(), Chapters, &done))
            return 1;
        moves.push_back(timer.nsecsElapsed() / 1e6);
        QList<ULPageMoves::Rename> back;
        for (const ULPageMoves::Rename &rename : std::as_const(done))
            back.append({rename.to, rename.from});
        timer.restart();
        if (!ULPageMoves::perform(notebook, back))
            return 1;
        undos.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf(
        "a chapter moved in a book of %d (every page renumbered): %.1f ms; undone: %.1f ms "
        "(medians of 5)\n",
        Chapters, median(moves), median(undos));
    return 0;
}
