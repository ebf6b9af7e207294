// Opens a notebook window over a throw-away copy of the example notebook, for looking at the
// window and clicking through it.
//   notebook_window_demo [--english] [--empty] [--keep DIR]
// --empty opens a new notebook instead; --keep copies into DIR and leaves it there.
#include "ULEditorView.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Copies the tree entry by entry and gives up at the first failure, leaving what was already
// copied. QFile::copy never replaces an existing file, so a --keep folder that already holds one
// of the example's files makes this return false.
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below `from` is rebuilt below `to`: with from = /a/book, the source
        // /a/book/x/y.md becomes to/x/y.md.
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this attribute while the application object is being built, so it has to come
    // first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    ULLocalization::setCurrentLanguage(
        args.contains(QStringLiteral("--english")) ? QStringLiteral("en") : QStringLiteral("fr"));

    // Declared before the project and the controller, so it is destroyed after them: the folder is
    // removed once nothing here uses it any more.
    QTemporaryDir temporary;
    QString folder = temporary.path() + QStringLiteral("/Le Phare d'Ouessant");
    const qsizetype keep = args.indexOf(QStringLiteral("--keep"));
    if (keep >= 0 && keep + 1 < args.size())
        folder = args.at(keep + 1);

    std::unique_ptr<ULProject> project;
    ULError error;
    if (args.contains(QStringLiteral("--empty"))) {
        project = ULProject::createNotebook(folder, QStringLiteral("Carnet vide"), &error);
    } else {
        if (!copyFolder(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), folder)) {
            std::fprintf(stderr, "cannot copy the example notebook to %s\n", qPrintable(folder));
            return 1;
        }
        project = ULProject::openNotebook(folder, &error);
    }
    if (!project) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description));
        return 1;
    }
    std::printf("notebook: %s\n", qPrintable(folder));
    std::fflush(stdout);

    ULProjectWindowController controller(std::move(project));
    // The quit is queued, so the code that emits projectWindowWillClose finishes before the event
    // loop is told to stop.
    QObject::connect(
        &controller, &ULProjectWindowController::projectWindowWillClose, &app,
        [&app] { QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection); });
    controller.showWindow();
    return app.exec();
}
