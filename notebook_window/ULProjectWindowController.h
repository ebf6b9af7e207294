#pragma once

#include "ULDividerSplitter.h"
#include "ULFocusMode.h"
#include "ULFrontMatter.h"
#include "ULNotebookReplace.h"
#include "ULPageEditor.h"
#include "ULPageSession.h"
#include "ULProject.h"
#include "ULSidebarController.h"
#include "ULSidebarObject.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QMainWindow;
class QSplitter;
class QTimer;
class ULAlert;
class ULWindowBackups;
class ULWindowConflicts;
class ULWindowDesk;
class ULWindowExport;
class ULWindowHistory;
class ULWindowSearch;
class ULEditorView;
class ULFrameAutosave;
class ULPaperView;
class ULBookShape;
class ULSidebarController;
class ULTextSettings;
struct ULError;

// One notebook window: the sidebar of sections, pages and tags on the left, the paper pane with
// the editor on the right. It owns its notebook and builds the window from parts, children marked
// "ulCommands" that answer their own commands after it in the responder chain: the open page
// (ULPageEditor, which writes it two seconds after the last change and whenever the user leaves
// the page, the window or the application), focus mode, the history, the conflict copies, the
// writing desk, the export, the backups, the search and the notebook's text settings. It takes
// no command of its own: it builds the window, wires the parts, follows the window's activation
// and closing and runs its alerts (the window's "ulController" property names this controller).
class ULProjectWindowController : public QObject
{
    Q_OBJECT

public:
    // The frame of each notebook's window is kept under this prefix and the folder's path.
    static constexpr const char *FrameAutosavePrefix = "ULProject ";
    static constexpr int AutosaveDelay = ULPageSession::DefaultAutosaveDelay;
    static constexpr int ContentWidth = 1100;
    static constexpr int ContentHeight = 720;
    static constexpr int MinimumContentWidth = 780;
    static constexpr int MinimumContentHeight = 440;
    static constexpr int SidebarWidth = 240;
    static constexpr int MinimumSidebarWidth = 170;
    static constexpr int MaximumSidebarWidth = 420;
    static constexpr int MinimumEditorSideWidth = 320; // what the divider leaves to the right

    explicit ULProjectWindowController(std::unique_ptr<ULProject> project,
                                       QObject *parent = nullptr);
    ~ULProjectWindowController() override;

    // Shows the window in front, at the frame stored for this notebook if there is one.
    void showWindow();
    ULProject *project() const { return m_project.get(); }
    QWidget *window() const;
    QString frameAutosaveName() const;
    // The autosave delay of the windows made afterwards (AutosaveDelay unless a test asks for
    // a shorter one); zero or less restores it.
    static void setAutosaveDelayForNewWindows(int milliseconds);

    // The window's own widgets: the divider between the sidebar and the paper, the paper and
    // the editor on it.
    QSplitter *splitView() const { return m_splitView; }
    ULPaperView *paperView() const { return m_paperView; }
    ULEditorView *editorView() const { return m_editorView; }

    // The window's parts, each answering its own commands; a part that needs another asks here.
    // The open page, its session, its saves and the notice bar.
    ULPageEditor *pageEditor() const { return m_parts.pageEditor; }
    // The sidebar: its tree, its selection, its page commands, the watch of the folders.
    ULSidebarController *sidebar() const { return m_parts.sidebar; }
    // Chapters moved, pages moved between sections, split and joined, and the undo of it.
    ULBookShape *bookShape() const { return m_parts.bookShape; }
    ULFocusMode *focusMode() const { return m_parts.focusMode; }
    ULWindowHistory *windowHistory() const { return m_parts.history; }
    ULWindowConflicts *windowConflicts() const { return m_parts.conflicts; }
    // The journal of the words written, the goals and the statistics.
    ULWindowDesk *windowDesk() const { return m_parts.desk; }
    ULWindowExport *windowExport() const { return m_parts.exporter; }
    ULWindowBackups *windowBackups() const { return m_parts.backups; }
    ULWindowSearch *windowSearch() const { return m_parts.search; }
    // The notebook's language, line breaks and preview.
    ULTextSettings *textSettings() const { return m_parts.text; }

    // The controller's own items; an item one of its parts answers gets that part's answer
    // (the sidebar's context menu asks here for all of its items).
    Q_INVOKABLE bool validateMenuItem(QAction *item);

    // Every question and error box of the window, so that a refresh never runs under one; the
    // parts' boxes go through here too.
    int runAlert(const ULAlert &alert);
    void presentError(const ULError &error);
    template <typename Box> auto runBox(Box &&box)
    {
        ++m_alertDepth;
        auto answer = box();
        --m_alertDepth;
        return answer;
    }
    bool isShowingAlert() const { return m_alertDepth > 0; }

    // The notebook's title and the open page's.
    void updateWindowTitle();

signals:
    // Emitted before a command rewrites pages of the notebook (Replace All, its undo, a tag
    // renamed), while the files still hold their old texts: a history takes its snapshot here.
    // Connect directly: the writes follow as soon as the receivers return.
    void pagesWillBeRewritten(const QStringList &paths);
    // After it: the pages it did write, and what wrote them ("replace", "undo replace"), as the
    // history names its snapshots.
    void pagesRewritten(const QStringList &paths, const QString &what);

    // The window is about to close; it is hidden afterwards and the controller may be deleted.
    void projectWindowWillClose(ULProjectWindowController *controller);
    // A copy restored from a backup, to be opened as a notebook of its own.
    void openNotebookRequested(const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildEditor();

    // Window events.
    void windowActivated();
    void windowDeactivated();
    void refreshAfterActivation();
    bool windowShouldClose();
    void windowWillClose();

    // The parts, children of the controller made in the order of the constructor (the responder
    // chain asks them so), and deleted before the window they work on.
    struct Parts
    {
        ULPageEditor *pageEditor = nullptr;
        ULWindowDesk *desk = nullptr;
        ULWindowHistory *history = nullptr;
        ULWindowSearch *search = nullptr;
        ULWindowConflicts *conflicts = nullptr;
        ULSidebarController *sidebar = nullptr;
        ULBookShape *bookShape = nullptr;
        ULWindowBackups *backups = nullptr;
        ULFocusMode *focusMode = nullptr;
        ULWindowExport *exporter = nullptr;
        ULTextSettings *text = nullptr;
    };

    std::unique_ptr<ULProject> m_project;
    Parts m_parts;
    QMainWindow *m_window = nullptr;
    ULDividerSplitter *m_splitView = nullptr;
    ULPaperView *m_paperView = nullptr;
    ULEditorView *m_editorView = nullptr;

    // Requests for the next pass of the event loop; restarting one cancels the pending one.
    QTimer *m_activationTimer = nullptr;
    ULFrameAutosave *m_frameAutosave = nullptr;
    bool m_frameRestored = false;
    bool m_shownOnce = false;
    // The first activation follows the building of the tree: nothing to refresh yet.
    bool m_activatedOnce = false;
    int m_alertDepth = 0;
    // The window handed the focus to one of its own boxes: its return is no return to the front.
    bool m_deactivatedByOwnBox = false;
};
