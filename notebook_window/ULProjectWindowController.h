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
class QLabel;
class QMainWindow;
class QMenu;
class QSplitter;
class QTimer;
class ULAlert;
class ULConflictComparisonWindow;
class ULWindowBackups;
class ULWindowConflicts;
class ULWindowDesk;
class ULWindowExport;
class ULWindowHistory;
class ULWindowSearch;
class ULConflictNotice;
class ULDeletedPagesWindow;
class ULNoticeBar;
class ULNotebookBackups;
class ULNotebookHistory;
class ULPageHistoryWindow;
class ULStatisticsWindow;
class ULEditorView;
class ULNotebookSearchPanel;
class ULFrameAutosave;
class ULPageTextView;
class ULPaperView;
class ULSidebarModel;
class ULSidebarView;
class ULTokenField;
class ULWritingDesk;
class ULBookShape;
class ULSidebarController;
struct ULError;

// One notebook window: the sidebar of sections, pages and tags on the left, the paper pane with
// the editor on the right. It owns its notebook and builds the window from parts, children marked
// "ulCommands" that answer their own commands after it in the responder chain: the open page
// (ULPageEditor, which writes it two seconds after the last change and whenever the user leaves
// the page, the window or the application), focus mode, the history, the conflict copies, the
// writing desk, the export, the backups and the search. Its public slots are the window's other
// commands, named after the menu actions that reach them (the window's "ulController" property
// names this controller).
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
    // The two aids of focus mode, kept in the preferences for every window.
    static constexpr const char *TypewriterScrollingKey = ULFocusMode::TypewriterScrollingKey;
    static constexpr const char *DimOtherParagraphsKey = ULFocusMode::DimOtherParagraphsKey;
    static constexpr int SaveRetryInterval = ULPageEditor::SaveRetryInterval;
    static constexpr int FolderChangeDelay = ULSidebarController::FolderChangeDelay;

    explicit ULProjectWindowController(std::unique_ptr<ULProject> project,
                                       QObject *parent = nullptr);
    ~ULProjectWindowController() override;

    // Shows the window in front, at the frame stored for this notebook if there is one.
    void showWindow();
    ULProject *project() const { return m_project.get(); }
    QWidget *window() const;
    QString frameAutosaveName() const;

    // Writes the open page if it has changes (see ULPageEditor::saveCurrentItem).
    bool saveCurrentItem() { return m_pageEditor->saveCurrentItem(); }
    // The autosave delay of the windows made afterwards (AutosaveDelay unless a test asks for
    // a shorter one); zero or less restores it.
    static void setAutosaveDelayForNewWindows(int milliseconds);

    // The parts of the window.
    QSplitter *splitView() const { return m_splitView; }
    // The sidebar: its tree, its selection, its page commands, the watch of the folders.
    ULSidebarController *sidebar() const { return m_sidebar; }
    // Chapters moved, pages moved between sections, split and joined, and the undo of it.
    ULBookShape *bookShape() const { return m_bookShape; }
    QWidget *sidebarView() const;
    ULSidebarView *outlineView() const;
    ULSidebarModel *sidebarModel() const;
    ULPaperView *paperView() const { return m_paperView; }
    ULEditorView *editorView() const { return m_editorView; }
    ULPageTextView *textView() const;
    QLabel *placeholderLabel() const { return m_pageEditor->placeholderLabel(); }
    QMenu *contextMenu() const;
    ULNotebookSearchPanel *searchPanel() const;
    // What the window met in the background, above the page; it never takes the keyboard.
    ULNoticeBar *noticeBar() const { return m_pageEditor->noticeBar(); }

    // The open page, its session and its saves.
    ULPageEditor *pageEditor() const { return m_pageEditor; }
    ULProjectItemPtr currentItem() const { return m_pageEditor->currentItem(); }
    bool isDirty() const { return m_pageEditor->isDirty(); }
    ULPageSession *pageSession() const { return m_pageEditor->session(); }
    // The journal of the words written and the goals (see ULWritingDesk).
    ULWritingDesk *writingDesk() const;
    const QStringList &allTags() const;
    const QSet<QString> &expandedTags() const;
    bool isEditingName() const;

    // The sidebar tree (see ULSidebarController).
    const QList<ULSidebarSectionPtr> &sections() const;
    void reloadSidebarData();
    ULSidebarSectionPtr buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &sections);
    ULSidebarSectionPtr tagSection() const;
    ULSidebarTagPtr sidebarTagNamed(const QString &name) const;
    ULProjectItemPtr sectionItemForPath(const QString &path) const;
    ULSidebarObject selectedObject() const;
    void selectSidebarObject(const ULSidebarObject &object);
    void reloadSidebarSelectingPath(const QString &path, std::optional<ULSection> section);
    void refreshSidebar();
    void selectFirstChapter();
    // Looks, on a worker, whether the Book's pages are hard-wrapped, when the notebook says
    // nothing of its line breaks; if they are, the editor offers once to join them.
    void lookForHardWrappedPages();
    void answerJoinLinesOffer(bool join);

    // The editing cycle: the sidebar's choice shown in the paper pane, the rest in the page
    // editor.
    void selectionChanged();
    void contentDidChange() { m_pageEditor->contentDidChange(); }
    QString composedFileContents() { return m_pageEditor->composedFileContents(); }
    void tagsDidChange() { m_pageEditor->tagsDidChange(); }
    std::optional<QString> knownTagMatching(const QString &tag) const
    {
        return m_pageEditor->knownTagMatching(tag);
    }
    QStringList tokenFieldCompletions(ULTokenField *field, const QString &substring,
                                      int tokenIndex, int *selectedIndex)
    {
        return m_pageEditor->tokenFieldCompletions(field, substring, tokenIndex, selectedIndex);
    }
    QStringList tokenFieldShouldAddTokens(ULTokenField *field, const QStringList &tokens,
                                          int index)
    {
        return m_pageEditor->tokenFieldShouldAddTokens(field, tokens, index);
    }
    // The Save command (see ULPageEditor).
    void saveDocument() { m_pageEditor->saveDocument(); }

    // The page commands (see ULSidebarController).
    void createItemInSection(ULSection section);
    ULSidebarObject targetObjectForSender(QAction *sender) const;
    ULProjectItemPtr targetItemForSender(QAction *sender) const;
    void trashSelectedItem(QAction *sender = nullptr);
    // The controller's own items; an item one of its parts answers gets that part's answer
    // (the sidebar's context menu asks here for all of its items).
    Q_INVOKABLE bool validateMenuItem(QAction *item);

    // The window's parts, each answering its own commands (see ULFocusMode and the classes of
    // the feature folders).
    ULFocusMode *focusMode() const { return m_focusMode; }
    ULWindowHistory *windowHistory() const { return m_windowHistory; }
    ULWindowConflicts *windowConflicts() const { return m_windowConflicts; }
    ULWindowDesk *windowDesk() const { return m_windowDesk; }
    ULWindowExport *windowExport() const { return m_windowExport; }
    ULWindowBackups *windowBackups() const { return m_windowBackups; }
    ULWindowSearch *windowSearch() const { return m_windowSearch; }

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

    // Forwarders to the parts, for the callers from before the parts.
    bool isInFocusMode() const { return m_focusMode->isActive(); }
    void setFocusMode(bool on) { m_focusMode->setActive(on); }
    QLabel *focusWordCount() const { return m_focusMode->wordCount(); }
    ULNotebookHistory *history() const;
    ULNotebookBackups *backups() const;
    ULPageHistoryWindow *pageHistoryWindow() const;
    ULDeletedPagesWindow *deletedPagesWindow() const;
    // Puts a version's text in the open page (see ULPageEditor::restorePageVersion).
    bool restorePageVersion(const QByteArray &bytes)
    {
        return m_pageEditor->restorePageVersion(bytes);
    }
    bool restoreDeletedPage(const QString &page, const QByteArray &bytes);
    ULStatisticsWindow *statisticsWindow() const;
    ULConflictNotice *conflictNotice() const;
    ULConflictComparisonWindow *conflictComparisonWindow() const;
    void findInNotebook();
    void replaceAllInNotebook();
    void undoReplaceInNotebook();
    void renameTagEverywhere(QAction *sender = nullptr);
    void exportBook();
    void showPageHistory();
    void showDeletedPages();
    void editWritingGoals();
    void showStatistics();
    void backUpNotebook();
    void restoreBackup();
    void toggleFocusMode() { m_focusMode->toggleFocusMode(); }
    void toggleTypewriterScrolling() { m_focusMode->toggleTypewriterScrolling(); }
    void toggleDimOtherParagraphs() { m_focusMode->toggleDimOtherParagraphs(); }
    // What the page editor and the sidebar tell the parts.
    void leaveCurrentPageInHistory();
    void updateConflictNotice();
    void updateDayProgress();
    // What the window's parts call of the controller and of one another.
    bool isSaving() const { return m_pageEditor->isSaving(); }
    void updateWindowTitle();
    void leaveFocusModeForSidebar() { m_focusMode->leaveForSidebar(); }
    void setCurrentItem(const ULProjectItemPtr &page) { m_pageEditor->setCurrentItem(page); }
    void closeCurrentItem() { m_pageEditor->closeCurrentItem(); }
    void setDocumentEdited(bool edited) { m_pageEditor->setDocumentEdited(edited); }
    // Leaving a page that could not be written: its row selected again.
    void keepCurrentPageSelected();
    void recordRenameInHistory(const QString &from, const ULProjectItem &page);
    void recordTrashInHistory(const ULProjectItem &page, bool isOpen);

public slots:
    // The item's property "ulLanguage" becomes the language of the notebook's text.
    void chooseTextLanguage(QAction *sender);
    // The item's property "ulLineBreaks" ("gardés" or "joints") becomes the notebook's line
    // breaks, in projet.md, the preview and the export.
    void chooseLineBreaks(QAction *sender);
    void togglePreview();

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
    // Layout.
    void buildWindow();
    QWidget *buildSidebar();
    QWidget *buildEditor();

    QWidget *buildSearchPanel();

    // Window events.
    void windowDidBecomeKey();
    void windowDidResignKey();
    void refreshAfterActivation();
    bool windowShouldClose();
    void windowWillClose();

    std::unique_ptr<ULProject> m_project;
    ULPageEditor *m_pageEditor = nullptr;
    // The parts, children of the controller made in this order (the responder chain asks them
    // so), and deleted before the window they work on.
    ULWindowDesk *m_windowDesk = nullptr;
    ULWindowHistory *m_windowHistory = nullptr;
    ULWindowSearch *m_windowSearch = nullptr;
    ULWindowConflicts *m_windowConflicts = nullptr;
    ULWindowBackups *m_windowBackups = nullptr;
    ULFocusMode *m_focusMode = nullptr;
    ULWindowExport *m_windowExport = nullptr;

    QMainWindow *m_window = nullptr;
    ULDividerSplitter *m_splitView = nullptr;
    ULSidebarController *m_sidebar = nullptr;
    ULBookShape *m_bookShape = nullptr;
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
