#pragma once

#include "ULLibraryDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class ULLibraryWindowController;
class ULPreferencesWindowController;
class ULProject;
class ULProjectWindowController;
struct ULImportedChapter;

// The hub of the program: the open notebook windows, opening and creating notebooks, the
// library and preferences windows, quitting with every page saved, and restarting.
class ULAppDelegate : public QObject, public ULLibraryDelegate
{
    Q_OBJECT

public:
    static constexpr const char *ReopenProjectsKey = "ULReopenProjects";

    explicit ULAppDelegate(QObject *parent = nullptr);
    ~ULAppDelegate() override;

    // Before the event loop: the window list and the chain's last link.
    void applicationWillFinishLaunching();
    // Paths given at launch, then the notebooks of a restart; the library when nothing opened.
    void applicationDidFinishLaunching(const QStringList &launchPaths = QStringList());
    // Whether the application may quit: every window saves its page; a failure asks the user.
    bool applicationShouldTerminate();
    // The application is about to end; remembers and restarts when a restart was asked for.
    void applicationWillTerminate();
    // Another launch asked to be shown (no paths) or to open paths. Requests are taken one after
    // the other: one that arrives while an alert of an earlier one is open waits for its answer.
    // The missing folders of the requests are told in one alert once the queue is empty.
    void handleOpenRequest(const QStringList &paths);
    void applicationShouldHandleReopen();

    // Opens the notebook of a folder or of its projet.md; whether a notebook window now shows it.
    // A page file (`.../Livre/02 - La tempête.md`) opens its notebook at that page.
    bool openNotebook(const QString &path) override;
    // Opens the notebook of a page file at the page; a page of no notebook offers to make a
    // notebook of its folder.
    bool openPageAtPath(const QString &page);
    void showWindowForProject(std::unique_ptr<ULProject> project);
    void reopenProjectsAfterRelaunch();

    const QList<ULProjectWindowController *> &projectWindows() const { return m_projectWindows; }
    ULLibraryWindowController *library() const { return m_library.get(); }
    ULPreferencesWindowController *preferences() const { return m_preferences.get(); }

    // Tests: what starts the detached shell of a restart (program, arguments).
    using ProcessStarter = std::function<bool(const QString &, const QStringList &)>;
    void setProcessStarter(ProcessStarter starter) { m_startProcess = std::move(starter); }
    // Tests: what actually ends the event loop once quitting is allowed.
    void setQuitter(std::function<void()> quitter) { m_quit = std::move(quitter); }

    // Last chance, when the session ends or the loop stops without the Quit command: every page
    // is written, without questions.
    void saveAllPages();

public Q_SLOTS:
    void showAbout();
    void newProject() override;
    void openProject() override;
    // File > Import a Manuscript: the file, read off the GUI thread; the cut shown; a new
    // notebook made of it and opened.
    void importManuscript();
    void showLibrary();
    void showPreferences();
    void relaunch();
    // The Quit command: asks every window to save, then ends the program.
    void terminate();
    void showKeyboardShortcuts();

Q_SIGNALS:
    void projectWindowsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void projectWindowWillClose(ULProjectWindowController *controller);
    void libraryWindowClosed();
    QWidget *activeWindow() const;
    // Moves a new notebook window off the place of one already open.
    void cascade(QWidget *window) const;
    // The notebook folder a path asks for: the folder itself, or the one of its projet.md.
    static QString folderOfRequest(const QString &path);
    // One alert for folders that cannot be found, offering to take them off the recent list.
    void reportMissingFolders(const QStringList &folders);
    struct ReadManuscript;
    void manuscriptRead(const std::shared_ptr<ReadManuscript> &read, QPointer<QWidget> parent);
    // Writes the chapters at the end of the Book of the controller's notebook, then shows the
    // first of them.
    void importIntoNotebook(const std::shared_ptr<ReadManuscript> &read,
                            const QList<ULImportedChapter> &chapters,
                            QPointer<ULProjectWindowController> controller);
    // The open window of the notebook in `folder`, if any.
    ULProjectWindowController *windowForFolder(const QString &folder) const;

    QList<ULProjectWindowController *> m_projectWindows;
    std::unique_ptr<ULLibraryWindowController> m_library;
    std::unique_ptr<ULPreferencesWindowController> m_preferences;
    bool m_relaunching = false;
    bool m_terminating = false;
    bool m_askingToTerminate = false;
    QQueue<QStringList> m_pendingRequests;
    bool m_handlingRequests = false;
    ProcessStarter m_startProcess;
    std::function<void()> m_quit;
};
