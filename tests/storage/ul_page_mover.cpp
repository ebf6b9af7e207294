// Moves one page of a notebook and, when asked, kills itself (SIGKILL, as a crash or a pulled
// plug would stop it) right after step N of the move, for tst_pagemoves.
//   ul_page_mover NOTEBOOK STEP book PAGE INDEX
//   ul_page_mover NOTEBOOK STEP section PAGE SECTION
// STEP 0 lets the move finish. PAGE is relative to the notebook.

#include "ULPageMoves.h"
#include "ULProject.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

int stopAfter = 0;

void stepDone(int step)
{
    if (step == stopAfter)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6)
        return 2;
    stopAfter = arguments.at(2).toInt();
    ULPageMoves::setStepObserver(&stepDone);
    std::unique_ptr<ULProject> project = ULProject::readNotebook(arguments.at(1));
    if (!project)
        return 1;
    const QString page = project->folderPath() + u'/' + arguments.at(4);
    ULSection from = ULSection::Notes;
    for (const ULSection section : ULAllSections) {
        if (arguments.at(4).startsWith(ULProject::folderNameForSection(section) + u'/'))
            from = section;
    }
    const ULProjectItemPtr item = ULProjectItem::itemWithPath(page, from);
    ULError error;
    const bool done = arguments.at(3) == u"book"
                          ? ULPageMoves::moveInBook(*project, *item, arguments.at(5).toLongLong(),
                                                    nullptr, &error)
                          : ULPageMoves::moveToSection(*project, *item,
                                                       ULAllSections.at(arguments.at(5).toInt()),
                                                       nullptr, &error);
    if (!done) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description));
        return 1;
    }
    return 0;
}
