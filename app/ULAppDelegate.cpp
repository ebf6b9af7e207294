/*
 * Brings paths from the command line, other launches, panels and the library to notebook windows,
 * and runs quitting and restarting. Most paths pass through openNotebook, which shows the window
 * already open on that folder or builds a ULProject for showWindowForProject, where a controller
 * joins m_projectWindows. Closing takes it off that list again in a deferred call. terminate saves
 * the pages first, then sets m_terminating, which other methods read to stop asking or opening
 * things. Imports read and write on worker threads and come back to the GUI thread through a
 * QFutureWatcher. applicationWillFinishLaunching must run before applicationDidFinishLaunching,
 * because it empties the window list.
 */
#include "ULAppDelegate.h"
#include "backup/ULWindowBackups.h"

#include "ULAlert.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULImportPreviewDialog.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULMainMenu.h"
#include "ULManuscriptImport.h"
#include "ULManuscriptReader.h"
#include "ULMenuAction.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULPreferencesWindowController.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULRecentProjects.h"
#include "ULResponderChain.h"
#include "ULSanitizedFileName.h"
#include "ULSections.h"
#include "ULShortcutsWindow.h"
#include "ULSpellChecker.h"
#include "ULTheme.h"
#include "backup/ULNotebookBackups.h"

#include <QApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent>

#include <algorithm>
#include <optional>
#include <utility>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Waits for this process to end (at most about 20 seconds), then starts the program again.
const char *const RelaunchScript =
    "i=0; while kill -0 %1 2>/dev/null && [ $i -lt 100 ]; do sleep 0.2; i=$((i+1)); done; "
    "exec \"$0\"";

// What a closed window let go of goes back to the system: the dictionaries no editor uses now,
// and the pages of the heap they and the window freed, which glibc would otherwise keep.
void returnFreedMemory()
{
    // Dictionaries go first, so that the trim below finds their memory already freed.
    ULSpellChecker::releaseUnused();
#ifdef __GLIBC__
    // The 0 asks glibc to keep no spare room at the top of the heap.
    malloc_trim(0);
#endif
}

// The notebook that holds a page file: the folder above its section folder, when that folder is
// a notebook and the page one of its sections' files.
std::optional<std::pair<QString, ULSection>> notebookOfPage(const QString &page)
{
    // Two steps up and no more: for /n/Livre/a.md the section folder is /n/Livre and the notebook
    // /n. A page one folder deeper would have /n/Livre tested as the notebook.
    const QString sectionFolder = ULFileSystem::directoryOf(page);
    const QString notebook = ULFileSystem::directoryOf(sectionFolder);
    if (!ULProject::isNotebookFolder(notebook))
        return std::nullopt;
    // The folder's name alone decides the section; a name that matches none gives nullopt, even
    // inside a notebook.
    if (const std::optional<ULSection> section =
            ULSections::ofFolder(ULFileSystem::lastComponent(sectionFolder)))
        return std::pair<QString, ULSection>{notebook, *section};
    return std::nullopt;
}

// The ending is compared without case, so A.MD counts. The kind of entry is checked as well,
// because a folder may also be named x.md and must be opened as a folder.
bool isMarkdownFile(const QString &path)
{
    return path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) &&
           ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::File;
}

} // namespace

ULAppDelegate::ULAppDelegate(QObject *parent)
    : QObject(parent), m_startProcess([](const QString &program, const QStringList &arguments) {
          // Detached, because the restart script waits for this process to end and so has to
          // outlive it.
          return QProcess::startDetached(program, arguments);
      }),
      m_quit([] { QCoreApplication::quit(); })
{
}

ULAppDelegate::~ULAppDelegate()
{
    // The controllers are made without a parent and held as plain pointers, so nothing else
    // deletes those still on the list.
    qDeleteAll(m_projectWindows);
    // Released here rather than with the members, so that the windows go while this object is
    // still a whole ULAppDelegate: the library has it as delegate and its window as event filter.
    m_library.reset();
    m_preferences.reset();
    // The link is cleared only if it still points here; a delegate installed since then stays in
    // place.
    if (ULResponderChain::applicationDelegate() == this)
        ULResponderChain::setApplicationDelegate(nullptr);
}

void ULAppDelegate::applicationWillFinishLaunching()
{
    // This forgets the pointers without deleting the controllers, so it has to run before any
    // notebook window is made.
    m_projectWindows.clear();
    // Light, dark or the desktop's, before the first window is drawn.
    ULTheme::applyChoice();
    // The menu bar belongs to each window on Linux; every window gets it when it is made, and
    // the chain ends here for the items that no window answers.
    ULResponderChain::setApplicationDelegate(this);
}

void ULAppDelegate::applicationDidFinishLaunching(const QStringList &launchPaths)
{
    // These paths go straight to openNotebook, not through the request queue, so each missing
    // folder gets its own alert here.
    for (const QString &path : launchPaths)
        openNotebook(path);
    // A folder that is both a launch path and in the restart list gets one window: the second
    // openNotebook finds the first one's.
    reopenProjectsAfterRelaunch();
    // The windows are counted, not the paths: if all the folders were missing or refused, the user
    // still gets the library.
    if (m_projectWindows.isEmpty())
        showLibrary();
    ULNotebookBackups::backUpPending();
}

void ULAppDelegate::handleOpenRequest(const QStringList &paths)
{
    // An alert runs its own event loop, where the next launch's request arrives: handled there,
    // every request would stack one more alert on the last. Requests wait their turn instead,
    // and the folders they name that are missing are told in one alert once the queue is
    // empty, each folder once: a burst of launches for an unplugged stick is one question, not
    // one a launch.
    m_pendingRequests.enqueue(paths);
    // A call made from inside an alert's event loop leaves here. Its paths are in the queue by
    // now, and the outer call takes them when the alert closes.
    if (m_handlingRequests)
        return;
    m_handlingRequests = true;
    QStringList missing;
    // This set lasts for the whole run of the loop, while `missing` is emptied at each alert. If
    // /u/a is asked for again while its alert is open, the loop finds it here afterwards, adds
    // nothing to `missing` and ends without a second alert.
    QSet<QString> told;
    // Quit can be accepted while an alert is open; the requests still in the queue are then left
    // alone.
    while (!m_terminating) {
        if (m_pendingRequests.isEmpty()) {
            if (missing.isEmpty())
                break;
            // The list is emptied before the alert runs, and `continue` goes back to the queue for
            // requests that came in meanwhile.
            reportMissingFolders(std::exchange(missing, {}));
            continue;
        }
        const QStringList request = m_pendingRequests.dequeue();
        if (request.isEmpty())
            applicationShouldHandleReopen();
        for (const QString &path : request) {
            // An open window is looked for before the disk is, so a notebook already on screen is
            // shown and not reported missing.
            const QString folder = folderOfRequest(path);
            // A page file is no folder, but it is there: it opens its notebook.
            if (!windowForFolder(folder) && !ULFileSystem::isDirectory(folder) &&
                !isMarkdownFile(folder)) {
                if (!told.contains(folder)) {
                    told.insert(folder);
                    missing.append(folder);
                }
                continue;
            }
            // openNotebook sorts out the path again by itself: project file, page or folder.
            openNotebook(path);
        }
    }
    m_handlingRequests = false;
}

// Only the last name is compared, so /n/projet.md gives /n whether or not the file exists. Callers
// test the folder themselves.
QString ULAppDelegate::folderOfRequest(const QString &path)
{
    QString folder = ULFileSystem::standardizedPath(path);
    if (ULFileSystem::lastComponent(folder) == QLatin1String(ULProjectFileName))
        folder = ULFileSystem::directoryOf(folder);
    return folder;
}

void ULAppDelegate::reportMissingFolders(const QStringList &folders)
{
    if (folders.isEmpty())
        return;
    ULAlert alert;
    if (folders.size() == 1) {
        const QString &folder = folders.first();
        alert.messageText =
            ULFormat(ULLocalizedString("Le carnet « %@ » est introuvable"),
                     {ULFileSystem::readablePath(ULFileSystem::lastComponent(folder))});
        alert.informativeText =
            ULFormat(ULLocalizedString("Le dossier %@ n'existe pas ou plus. S'il est sur une "
                                       "clé USB, branchez-la puis réessayez."),
                     {ULFileSystem::readablePath(folder)});
    } else {
        // The first ones by name, the count of the others: the box must fit on the screen.
        constexpr qsizetype Shown = 10;
        QStringList lines;
        for (qsizetype i = 0; i < std::min(Shown, folders.size()); ++i)
            lines.append(ULFileSystem::readablePath(folders.at(i)));
        // With 12 folders, ten are named and this line counts the other 2; with exactly 10 there
        // is no such line.
        if (folders.size() > Shown)
            lines.append(
                ULFormat(ULLocalizedString("… et %ld autres"), {qint64(folders.size() - Shown)}));
        alert.messageText =
            ULFormat(ULLocalizedString("%ld carnets sont introuvables"), {qint64(folders.size())});
        alert.informativeText =
            ULFormat(ULLocalizedString("Ces dossiers n'existent pas ou plus :\n%@\nS'ils sont "
                                       "sur une clé USB, branchez-la puis réessayez."),
                     {lines.join(u'\n')});
    }
    alert.buttons = {ULLocalizedString("OK"), ULLocalizedString("Retirer de la liste")};
    // Only the second button removes anything; any other answer leaves the recent list as it was.
    if (alert.run(activeWindow()) == ULAlert::SecondButton) {
        for (const QString &folder : folders)
            ULRecentProjects::removeFolder(folder);
        // The library is made on first use, so there may be none to refresh.
        if (m_library)
            m_library->reload();
    }
}

void ULAppDelegate::applicationShouldHandleReopen()
{
    bool anyVisible = false;
    // A minimized window does not count as visible: if all are minimized, the library is shown.
    for (QWidget *w : QApplication::topLevelWidgets())
        anyVisible = anyVisible || (w->isVisible() && !w->isMinimized());
    if (!anyVisible) {
        showLibrary();
        return;
    }
    // Already on screen: bring the program to the front, as a click on its icon would.
    if (QWidget *w = activeWindow()) {
        // raise() only changes the stacking order; activateWindow() asks for the keyboard focus.
        w->raise();
        w->activateWindow();
    }
}

bool ULAppDelegate::openNotebook(const QString &path)
{
    const QString standardized = ULFileSystem::standardizedPath(path);
    // The project file is itself a .md file, so its name is ruled out first. Otherwise it would be
    // taken for a page and not for its folder.
    if (ULFileSystem::lastComponent(standardized) != QLatin1String(ULProjectFileName) &&
        isMarkdownFile(standardized))
        return openPageAtPath(standardized);
    const QString folder = folderOfRequest(path);

    // Checked before the folder is read, so asking again for an open notebook costs no alert and
    // no second ULProject.
    if (ULProjectWindowController *controller = windowForFolder(folder)) {
        controller->showWindow();
        return true;
    }

    QWidget *parent = activeWindow();
    if (!ULFileSystem::isDirectory(folder)) {
        reportMissingFolders({folder});
        return false;
    }

    // A folder that cannot be listed would look empty and be offered to become a notebook.
    QList<ULFileSystem::Entry> entries;
    ULError listingError;
    if (!ULFileSystem::listDirectory(folder, &entries, &listingError)) {
        ULAlert alert;
        alert.messageText = ULFormat(ULLocalizedString("Le dossier « %@ » ne peut pas être lu"),
                                     {ULFileSystem::lastComponent(folder)});
        alert.informativeText =
            ULFormat(ULLocalizedString("Umberleaf n'a pas pu lire le contenu du dossier %@ (%@). "
                                       "Vérifiez ses droits d'accès, puis réessayez."),
                     {folder, listingError.domain == QLatin1String(ULPOSIXErrorDomain)
                                  // The folder is named already: the system's reason alone.
                                  ? ULError::system(listingError.code).description
                                  : listingError.description});
        alert.buttons = {ULLocalizedString("OK")};
        alert.run(parent);
        return false;
    }

    std::unique_ptr<ULProject> project;
    ULError error;
    // An existing notebook opens without a question. Any other readable folder is changed only
    // after the user agrees, since createNotebook adds files to it.
    if (ULProject::isNotebookFolder(folder)) {
        project = ULProject::openNotebook(folder, &error);
    } else {
        ULAlert alert;
        alert.messageText = ULFormat(ULLocalizedString("« %@ » n'est pas encore un carnet"),
                                     {ULFileSystem::lastComponent(folder)});
        alert.informativeText = ULLocalizedString(
            "Voulez-vous en faire un carnet ? Umberleaf y ajoutera un fichier projet.md et les "
            "dossiers Livre, Personnages, Lieux, Fiches et Notes. Les fichiers déjà présents ne "
            "seront pas modifiés.");
        alert.buttons = {ULLocalizedString("En faire un carnet"), ULLocalizedString("Annuler")};
        // Closing the box by any way but the first button counts as a no, and nothing is written.
        if (alert.run(parent) != ULAlert::FirstButton)
            return false;
        project = ULProject::createNotebook(folder, ULFileSystem::lastComponent(folder), &error);
    }
    // Both branches above end here: a null project means that opening or creating failed, with the
    // reason in `error`.
    if (!project) {
        ULAlert::presentError(error, parent);
        return false;
    }
    showWindowForProject(std::move(project));
    return true;
}

bool ULAppDelegate::openPageAtPath(const QString &page)
{
    // The page's notebook is worked out from its path, together with the section the sidebar needs
    // to select it.
    if (const auto found = notebookOfPage(page)) {
        // openNotebook calls this method for page files, and this call goes back with a folder. A
        // folder is not a page file, so the two do not call each other in circles.
        if (!openNotebook(found->first))
            return false;
        // openNotebook only tells whether it worked, so the controller is looked up again by
        // folder.
        ULProjectWindowController *controller = windowForFolder(found->first);
        if (!controller)
            return false;
        controller->sidebar()->reloadSidebarSelectingPath(page, found->second);
        controller->showWindow();
        return true;
    }
    // A page of no notebook: its folder may become one, with the page kept where it is.
    const QString folder = ULFileSystem::directoryOf(page);
    ULAlert alert;
    alert.messageText = ULFormat(ULLocalizedString("« %@ » n'appartient à aucun carnet"),
                                 {ULFileSystem::lastComponent(page)});
    alert.informativeText = ULFormat(
        ULLocalizedString("Umberleaf ouvre les pages d'un carnet. Voulez-vous faire un carnet du "
                          "dossier « %@ » ? Umberleaf y ajoutera un fichier projet.md et les "
                          "dossiers Livre, Personnages, Lieux, Fiches et Notes ; la page restera "
                          "où elle est, et pourra être rangée dans le Livre."),
        {ULFileSystem::lastComponent(folder)});
    alert.buttons = {ULLocalizedString("En faire un carnet"), ULLocalizedString("Annuler")};
    // As in openNotebook, only the first button creates the notebook.
    if (alert.run(activeWindow()) != ULAlert::FirstButton)
        return false;
    ULError error;
    std::unique_ptr<ULProject> project =
        ULProject::createNotebook(folder, ULFileSystem::lastComponent(folder), &error);
    if (!project) {
        ULAlert::presentError(error, activeWindow());
        return false;
    }
    showWindowForProject(std::move(project));
    return true;
}

void ULAppDelegate::showWindowForProject(std::unique_ptr<ULProject> project)
{
    // Read before the move below, which leaves `project` empty; the recent list still needs the
    // path at the end.
    const QString folder = project->folderPath();
    auto *controller = new ULProjectWindowController(std::move(project));
    // Placed before it joins the list, so it is compared with the other notebooks' windows only.
    cascade(controller->window());
    m_projectWindows.append(controller);
    // These connections have to exist before the window is shown: the first takes the controller
    // off the list and deletes it, the second lets one notebook's window open another through
    // openNotebook.
    connect(controller, &ULProjectWindowController::projectWindowWillClose, this,
            &ULAppDelegate::projectWindowWillClose);
    connect(controller, &ULProjectWindowController::openNotebookRequested, this,
            &ULAppDelegate::openNotebook);
    ULInstallMainMenu(controller->window());
    controller->showWindow();
    // Added before the library reloads, so that the library's list can already include this
    // notebook.
    ULRecentProjects::addFolder(folder);
    if (m_library) {
        m_library->reload();
        // The library is only hidden; showLibrary brings the same object back.
        m_library->hideWindow();
    }
    Q_EMIT projectWindowsChanged();
}

void ULAppDelegate::cascade(QWidget *window) const
{
    // A window that would stand exactly over another notebook's goes down and right of it, as
    // a pile of cards, within the screen.
    constexpr int step = 28;
    // Without a screen this rectangle is invalid, and the bounds test below is skipped.
    const QRect available = window->screen() ? window->screen()->availableGeometry() : QRect();
    QPoint place = window->pos();
    // Only an exact match of position with a visible window counts as taken; a partial overlap is
    // fine.
    const auto taken = [this](const QPoint &at) {
        return std::any_of(m_projectWindows.cbegin(), m_projectWindows.cend(),
                           [&at](const ULProjectWindowController *other) {
                               return other->window()->isVisible() && other->window()->pos() == at;
                           });
    };
    // From (100, 100), if taken, the window tries (128, 128), then (156, 156). The limit of 40
    // ends the search when every place is taken, and the last one tried is used.
    for (int tries = 0; tries < 40 && taken(place); ++tries) {
        place += QPoint(step, step);
        // Past the right or bottom edge the pile starts again at the top left, shifted by 0 to 112
        // pixels so that restarts do not all land on one point: at try 7, 7 % 5 is 2, so 56 pixels
        // to the right.
        if (available.isValid() && (place.x() + window->width() > available.right() ||
                                    place.y() + window->height() > available.bottom()))
            place = available.topLeft() + QPoint(step * (tries % 5), 0);
    }
    window->move(place);
}

void ULAppDelegate::projectWindowWillClose(ULProjectWindowController *controller)
{
    // Never inside the close itself: the controller is still on the stack.
    QPointer<ULProjectWindowController> guard(controller);
    // The controller may be destroyed before the timer fires; the guard is null then and there is
    // nothing left to do.
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard)
            return;
        // Off the list before deletion, so that loops over m_projectWindows never meet a pointer
        // to a deleted controller.
        m_projectWindows.removeAll(guard.data());
        // Once the controller and what it owns (its history among them) are gone.
        connect(guard.data(), &QObject::destroyed, this,
                [this] { QTimer::singleShot(0, this, returnFreedMemory); });
        // `destroyed` is emitted from inside the QObject destructor, before child objects are
        // deleted. That is why the handler above waits for one more turn of the event loop before
        // it gives memory back.
        guard->deleteLater();
        Q_EMIT projectWindowsChanged();
        // When quitting, an empty list is expected and must not bring up the library.
        if (m_projectWindows.isEmpty() && !m_terminating)
            showLibrary();
    });
}

void ULAppDelegate::reopenProjectsAfterRelaunch()
{
    const QString key = QLatin1String(ReopenProjectsKey);
    // The value may be something other than a list. The key is still removed below, and nothing
    // opens.
    const std::optional<QVariantList> stored = ULPreferences::list(key);
    if (!ULPreferences::contains(key))
        return;
    // The list serves once. It is erased and synced before any folder opens, so a start that fails
    // midway does not repeat itself at the next launch.
    ULPreferences::remove(key);
    ULPreferences::sync();
    for (const QVariant &entry : stored.value_or(QVariantList())) {
        if (entry.typeId() != QMetaType::QString)
            continue;
        const QString path = entry.toString();
        // A folder that has gone since the restart is passed over without an alert, unlike one the
        // user asked for.
        if (!path.isEmpty() && ULFileSystem::exists(path))
            openNotebook(path);
    }
}

bool ULAppDelegate::applicationShouldTerminate()
{
    // The first refusal stops the quit at once; pages saved in earlier windows stay saved, and
    // later windows are not asked.
    for (ULProjectWindowController *controller : std::as_const(m_projectWindows)) {
        if (controller->pageEditor()->saveCurrentItem())
            continue;
        ULAlert alert;
        alert.messageText = ULLocalizedString("Quitter sans enregistrer ?");
        alert.informativeText =
            ULFormat(ULLocalizedString("Une page du carnet « %@ » n'a pas pu être "
                                       "enregistrée."),
                     {controller->project()->title()});
        // Staying is the first button, and the test below goes on only for the second, so
        // dismissing the box keeps the program open.
        alert.buttons = {ULLocalizedString("Ne pas quitter"),
                         ULLocalizedString("Quitter quand même")};
        if (alert.run(controller->window()) != ULAlert::SecondButton)
            return false;
    }
    return true;
}

void ULAppDelegate::applicationWillTerminate()
{
    // An ordinary quit stores nothing, so the next start shows no notebooks from this one.
    if (!m_relaunching)
        return;
    QStringList folders;
    for (ULProjectWindowController *controller : std::as_const(m_projectWindows)) {
        const QString folder = controller->project()->folderPath();
        if (!folder.isEmpty())
            folders.append(folder);
    }
    // Stored even when no notebook is open: the new process then removes the key, opens nothing
    // and shows the library.
    ULPreferences::setValue(QLatin1String(ReopenProjectsKey), folders);
    // The new process reads this list, so it has to be written out before this one ends.
    ULPreferences::sync();
    // The script's only place marker, %1, becomes this process's number, which `kill -0` tests
    // without sending a signal.
    const QString script = QString::fromLatin1(RelaunchScript).arg(::getpid());
    // The program's path reaches the script as $0, never as script text.
    m_startProcess(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()});
}

void ULAppDelegate::terminate()
{
    // A second Quit (a stop signal, say) while the first one asks about a page waits for that
    // answer rather than asking again on top of it.
    if (m_terminating || m_askingToTerminate)
        return;
    // Set around the question alone, because the alerts in applicationShouldTerminate run an event
    // loop where another Quit can arrive.
    m_askingToTerminate = true;
    const bool allowed = applicationShouldTerminate();
    m_askingToTerminate = false;
    if (!allowed)
        return;
    // Set before the rest, since from here on there is no way back: it ends the request loop,
    // turns saveAllPages into a no-op and keeps the library closed.
    m_terminating = true;
    applicationWillTerminate();
    // The windows have saved: close them without asking again, then end the loop.
    for (ULProjectWindowController *controller : std::as_const(m_projectWindows))
        controller->window()->hide();
    m_quit();
}

void ULAppDelegate::relaunch()
{
    // Set before terminate, because applicationWillTerminate reads it during that call.
    m_relaunching = true;
    terminate();
    // If the user chose not to quit, the flag is taken back; otherwise a later plain Quit would
    // start the program again.
    if (!m_terminating)
        m_relaunching = false;
}

void ULAppDelegate::showAbout()
{
    ULAlert alert;
    alert.style = ULAlert::About;
    alert.messageText = QStringLiteral("Umberleaf %1").arg(QCoreApplication::applicationVersion());
    alert.informativeText =
        ULLocalizedString("Un carnet d'écriture pour les ordinateurs d'hier.") +
        QStringLiteral("\n\n") +
        ULLocalizedString("© 2025-2026 Les auteurs d'Umberleaf. Tous droits réservés.");
    alert.run(activeWindow());
}

void ULAppDelegate::newProject()
{
    ULPanels::SaveOptions options;
    options.title = ULLocalizedString("Nouveau carnet");
    options.prompt = ULLocalizedString("Créer");
    options.nameFieldLabel = ULLocalizedString("Nom du carnet :");
    options.nameFieldValue = ULLocalizedString("Mon roman");
    options.message =
        ULLocalizedString("Umberleaf va créer un dossier à ce nom. Tout votre projet y sera rangé "
                          "en fichiers Markdown.");
    QWidget *parent = activeWindow();
    // The panel comes back empty when the user cancels, and nothing has been created by then.
    const std::optional<QString> chosen = ULPanels::runSavePanel(options, parent);
    if (!chosen)
        return;
    ULError error;
    // The chosen path is the notebook's folder, and its last name becomes the title: /home/Mon
    // roman gives "Mon roman".
    const QString folder = ULFileSystem::standardizedPath(*chosen);
    std::unique_ptr<ULProject> project =
        ULProject::createNotebook(folder, ULFileSystem::lastComponent(folder), &error);
    if (!project) {
        ULAlert::presentError(error, parent);
        return;
    }
    // A notebook that is already open is shown, not opened twice.
    if (ULProjectWindowController *controller = windowForFolder(project->folderPath())) {
        // The project just made is dropped on return; the open window goes on with its own.
        controller->showWindow();
        return;
    }
    showWindowForProject(std::move(project));
}

void ULAppDelegate::openProject()
{
    ULPanels::OpenOptions options;
    options.title = ULLocalizedString("Ouvrir un carnet");
    options.prompt = ULLocalizedString("Ouvrir");
    options.message =
        ULLocalizedString("Choisissez le dossier d'un carnet, ou son fichier projet.md.");
    // Folders, the project file and single pages can all be picked, because openNotebook tells
    // them apart.
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowedExtensions = {QStringLiteral("md")};
    options.filterName = ULLocalizedString("Carnets et pages Markdown");
    if (const std::optional<QString> chosen = ULPanels::runOpenPanel(options, activeWindow()))
        openNotebook(*chosen);
}

// What one import shares between the worker thread and the GUI thread. The worker fills it while
// the GUI leaves it alone, and manuscriptRead looks at it only once the job has finished, so it
// needs no lock.
struct ULAppDelegate::ReadManuscript
{
    QString path;
    // Stays false unless the reader succeeds; `error` matters only in that case.
    bool read = false;
    ULImportedDocument document;
    ULError error;
};

void ULAppDelegate::importManuscript()
{
    ULPanels::OpenOptions options;
    options.title = ULLocalizedString("Importer un manuscrit");
    options.prompt = ULLocalizedString("Choisir");
    options.message = ULLocalizedString("Choisissez le manuscrit à faire entrer dans un nouveau "
                                        "carnet : Markdown, texte, DOCX, ODT ou EPUB.");
    options.allowedExtensions = {QStringLiteral("docx"),     QStringLiteral("odt"),
                                 QStringLiteral("epub"),     QStringLiteral("md"),
                                 QStringLiteral("markdown"), QStringLiteral("txt")};
    options.filterName = ULLocalizedString("Manuscrits (DOCX, ODT, EPUB, Markdown, texte)");
    // Guarded, since the window can be closed while the panel is open or the file is being read.
    QPointer<QWidget> parent = activeWindow();
    const std::optional<QString> chosen = ULPanels::runOpenPanel(options, parent);
    if (!chosen)
        return;
    // Both lambdas below hold a share, so the data lives until the later of them is gone.
    auto read = std::make_shared<ReadManuscript>();
    read->path = *chosen;
    // A long manuscript takes a moment to read: never on the GUI thread.
    auto *watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so that a very short job's end is not missed. With
    // `this` as context the lambda runs on the GUI thread, where dialogs are allowed.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, read, parent] {
        watcher->deleteLater();
        manuscriptRead(read, parent);
    });
    // The job captures only the shared data, neither this object nor a widget.
    watcher->setFuture(QtConcurrent::run([read] {
        read->read = ULManuscriptReader::read(read->path, &read->document, &read->error);
    }));
}

void ULAppDelegate::manuscriptRead(const std::shared_ptr<ReadManuscript> &read,
                                   QPointer<QWidget> parent)
{
    if (!read->read) {
        ULAlert::presentError(read->error, parent);
        return;
    }
    ULImportPreviewDialog preview(read->document, parent);
    // From a notebook's window, the chapters may follow its Book instead.
    QPointer<ULProjectWindowController> into;
    // `into` is set only when the import began in a notebook's window that is still there and
    // whose backups are not read-only. From the library it stays null, and a new notebook is the
    // one choice.
    for (ULProjectWindowController *controller : std::as_const(m_projectWindows)) {
        if (parent && controller->window() == parent &&
            !controller->windowBackups()->backups()->isReadOnly())
            into = controller;
    }
    if (into)
        preview.offerOpenNotebook(into->project()->title());
    if (!preview.run())
        return;
    // Taken after the dialog has run, so that it is the cut as the user left it.
    const QList<ULImportedChapter> chapters = preview.chapters();
    // `into` is tested again because its window may have closed while the dialog was open; the
    // import then goes on to a new notebook.
    if (into && preview.intoOpenNotebook()) {
        importIntoNotebook(read, chapters, into);
        return;
    }

    ULPanels::SaveOptions options;
    options.title = ULLocalizedString("Nouveau carnet");
    options.prompt = ULLocalizedString("Créer");
    options.nameFieldLabel = ULLocalizedString("Nom du carnet :");
    // A manuscript's title may hold characters a folder name cannot, so it is cleaned before it is
    // proposed.
    options.nameFieldValue = ULSanitizedFileName(read->document.title);
    options.message = ULLocalizedString("Umberleaf va créer un dossier à ce nom, avec une page "
                                        "par chapitre du manuscrit.");
    const std::optional<QString> chosen = ULPanels::runSavePanel(options, parent);
    if (!chosen)
        return;
    const QString folder = ULFileSystem::standardizedPath(*chosen);
    auto *watcher = new QFutureWatcher<void>(this);
    // The results live in shared objects because this method returns before the writing starts or
    // ends.
    auto error = std::make_shared<ULError>();
    auto written = std::make_shared<bool>(false);
    connect(watcher, &QFutureWatcher<void>::finished, this,
            [this, watcher, error, written, folder, parent] {
                watcher->deleteLater();
                if (!*written) {
                    ULAlert::presentError(*error, parent);
                    return;
                }
                // The written folder is opened like any other, so the checks and the recent list
                // are those of openNotebook.
                openNotebook(folder);
            });
    // `read` is captured to keep the document alive while it is written. The list of written pages
    // is not asked for, as no page is to be selected afterwards.
    watcher->setFuture(QtConcurrent::run([read, chapters, folder, error, written] {
        *written =
            ULManuscriptImport::write(read->document, chapters, folder, nullptr, error.get());
    }));
}

void ULAppDelegate::importIntoNotebook(const std::shared_ptr<ReadManuscript> &read,
                                       const QList<ULImportedChapter> &chapters,
                                       QPointer<ULProjectWindowController> controller)
{
    // The open page is written first: the import's new pages come after what is on disk.
    if (!controller->pageEditor()->saveCurrentItem())
        return;
    // Copied here on the GUI thread, so that the worker never reaches into the controller or its
    // project.
    const QString folder = controller->project()->folderPath();
    auto *watcher = new QFutureWatcher<void>(this);
    auto error = std::make_shared<ULError>();
    auto written = std::make_shared<QStringList>();
    auto ok = std::make_shared<bool>(false);
    connect(watcher, &QFutureWatcher<void>::finished, this,
            [watcher, error, written, ok, controller] {
                watcher->deleteLater();
                // The window was closed during the writing: the job has run to its end all the
                // same, but there is no sidebar to update and no window to show an error in.
                if (!controller)
                    return;
                if (!*ok) {
                    ULAlert::presentError(*error, controller->window());
                    return;
                }
                // The first new chapter is selected; if nothing was written the path is empty and
                // the sidebar is only reloaded.
                controller->sidebar()->reloadSidebarSelectingPath(
                    written->isEmpty() ? QString() : written->constFirst(), ULSection::Book);
                controller->showWindow();
            });
    watcher->setFuture(QtConcurrent::run([read, chapters, folder, error, written, ok] {
        *ok = ULManuscriptImport::write(read->document, chapters, folder, written.get(),
                                        error.get());
    }));
}

void ULAppDelegate::showLibrary()
{
    // Made on first use and then kept, so the menu and the event filter are installed once.
    if (!m_library) {
        m_library = std::make_unique<ULLibraryWindowController>();
        m_library->setDelegate(this);
        ULInstallMainMenu(m_library->window());
        m_library->window()->installEventFilter(this);
    }
    // Reloaded at each showing, since notebooks may have been opened or removed while it was
    // hidden.
    m_library->reload();
    m_library->showWindow();
}

void ULAppDelegate::showPreferences()
{
    if (!m_preferences) {
        m_preferences = std::make_unique<ULPreferencesWindowController>();
        // Lets the preferences ask for a restart without knowing this class; the controller is
        // owned here, so `this` outlives the handler.
        m_preferences->setRestartHandler([this] { relaunch(); });
    }
    m_preferences->showWindow();
}

void ULAppDelegate::showKeyboardShortcuts()
{
    QWidget *window = activeWindow();
    auto *shortcuts = new ULShortcutsWindow(window);
    // No member keeps this window: it deletes itself when closed, or goes with its parent window
    // if it has one.
    shortcuts->setAttribute(Qt::WA_DeleteOnClose);
    // The menu bar is found by its object name in the active window, so the list is that window's
    // own; null is passed when there is no window.
    shortcuts->showShortcutsOf(window ? window->findChild<QMenuBar *>(QStringLiteral("MainMenu"))
                                      : nullptr);
    shortcuts->show();
    shortcuts->raise();
    shortcuts->activateWindow();
}

void ULAppDelegate::saveAllPages()
{
    // Once quitting is settled, each page has been saved or the user has accepted its loss, so
    // there is nothing more to write.
    if (m_terminating)
        return;
    for (ULProjectWindowController *controller : std::as_const(m_projectWindows))
        controller->pageEditor()->saveCurrentItem();
}

bool ULAppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The event arrives before the window has closed. The zero timer lets the close finish, so
    // that libraryWindowClosed sees the final visibility. The event itself is passed on and not
    // swallowed.
    if (m_library && watched == m_library->window() && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, &ULAppDelegate::libraryWindowClosed);
    return QObject::eventFilter(watched, event);
}

// Linux has no dock to keep a program without windows reachable: closing the library while no
// notebook is open ends the program, as closing the last window of any desktop program does.
void ULAppDelegate::libraryWindowClosed()
{
    // Checked when the timer fires, not at the close: a notebook may have opened or the library
    // come back in between.
    if (!m_projectWindows.isEmpty() || (m_library && m_library->window()->isVisible()))
        return;
    // Open preferences count as a window in use, so the program stays.
    if (m_preferences && m_preferences->window()->isVisible())
        return;
    terminate();
}

ULProjectWindowController *ULAppDelegate::windowForFolder(const QString &folder) const
{
    // By the folder reached, not the path: two windows on one notebook would overwrite each
    // other's pages.
    for (ULProjectWindowController *controller : m_projectWindows) {
        // isSameFolder makes the comparison, so two different spellings of a path can lead to the
        // same window.
        if (ULRecentProjects::isSameFolder(controller->project()->folderPath(), folder))
            return controller;
    }
    return nullptr;
}

QWidget *ULAppDelegate::activeWindow() const
{
    // This may be a dialog and not a notebook's window, which is why manuscriptRead compares it
    // with each controller's. It is null when the program is not in front, as when another launch
    // sends a request; the first visible notebook, then the library, stand in as parent for
    // alerts.
    if (QWidget *w = QApplication::activeWindow())
        return w;
    for (ULProjectWindowController *controller : m_projectWindows) {
        if (controller->window()->isVisible())
            return controller->window();
    }
    if (m_library && m_library->window()->isVisible())
        return m_library->window();
    return nullptr;
}
