/*
 * Asks the desktop's file manager over the session bus to show an item and, if that fails, starts
 * a program that opens the folder instead. showItem() does not wait for the outcome: replies and
 * process signals come later through the event loop, and a failure passes from the bus to the
 * opener, then to the caller's callback. The watcher and the process are children of the
 * application and delete themselves when done.
 */
#include "ULFileBrowser.h"

#include "ULFormat.h"
#include "ULLocalization.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace {

ULFileBrowser::Runner &runner()
{
    static ULFileBrowser::Runner r;
    return r;
}

QString &folderOpener()
{
    static QString program;
    return program;
}

// Opens the folder that holds a file, or a folder itself (a notebook shown is opened, not its
// parent, where the writer would have to find it); a failure to start the opener, or its answer
// that nothing could open the folder, is reported, since the writer would otherwise wait for a
// window that never comes.
void openContainingFolder(const QString &path, const QPointer<QObject> &context,
                          const ULFileBrowser::Failure &failed)
{
    const QFileInfo info(path);
    // "/a/b.txt" gives "/a", and an existing folder "/a" gives itself. A path that does not exist
    // is no folder, so its parent is taken.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // Captures by copy, since it runs after this function has returned. Nothing is reported if the
    // context has been destroyed, or if none was given.
    auto report = [context, failed, folder] {
        if (context && failed)
            failed(folder);
    };
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(folderOpener().isEmpty() ? QStringLiteral("xdg-open") : folderOpener());
    opener->setArguments({folder});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, report](QProcess::ProcessError error) {
                         // A process that fails to start never emits finished, so it is reported
                         // and deleted here. A crash does emit it and is left to the handler
                         // below, which keeps the report to one.
                         if (error != QProcess::FailedToStart)
                             return;
                         report();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, report](int exitCode, QProcess::ExitStatus status) {
                         // The exit code means nothing after a crash, so the status is tested as
                         // well.
                         if (status != QProcess::NormalExit || exitCode != 0)
                             report();
                         opener->deleteLater();
                     });
    opener->start();
}

} // namespace

void ULFileBrowser::showItem(const QString &path, QObject *context, Failure failed)
{
    // A replacement runner takes the whole request: neither the context nor the failure callback
    // is used.
    if (runner()) {
        runner()(path);
        return;
    }
    // Made while the context still exists, so that the later callbacks can tell whether it has
    // gone.
    const QPointer<QObject> guard(context);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(path, guard, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, so the path is sent as a file URL and both
    // arguments are present.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Asynchronous, so a slow or absent file manager never freezes the window.
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, guard, failed](QDBusPendingCallWatcher *finished) {
                         // A missing service and a call unanswered after 5000 ms both count as
                         // errors, so either leads to the folder being opened.
                         if (finished->isError())
                             openContainingFolder(path, guard, failed);
                         finished->deleteLater();
                     });
}

ULAlert ULFileBrowser::failureAlert(const QString &folder)
{
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText = ULLocalizedString(
        QStringLiteral("Aucun gestionnaire de fichiers n'a pu ouvrir le dossier"));
    alert.informativeText =
        ULFormat(ULLocalizedString(QStringLiteral("Le dossier se trouve ici : %@")), {folder});
    // Only built here: the caller runs it, over the window of its choice.
    return alert;
}

void ULFileBrowser::setRunner(Runner replacement)
{
    runner() = std::move(replacement);
}

void ULFileBrowser::setFolderOpener(const QString &program)
{
    folderOpener() = program;
}
