#pragma once

#include "ULDividerSplitter.h"
#include "ULFrontMatter.h"
#include "ULNotebookReplace.h"
#include "ULPageSession.h"
#include "ULProject.h"
#include "ULSidebarController.h"
#include "ULSidebarObject.h"
#include "ULTokenFieldDelegate.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QShortcut;
class QSplitter;
class QTimer;
class ULAlert;
class ULConflictComparisonWindow;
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
class ULBookShape;
class ULSidebarController;
class ULSidebarModel;
class ULSidebarView;
class ULTokenField;
class ULWritingDesk;
struct ULError;

// One notebook window: the sidebar of sections, pages and tags on the left, the paper pane with
// the editor on the right. It owns its notebook and the editing state of the open page, which it
// writes two seconds after the last change and whenever the user leaves the page, the window or
// the application. The public slots are the window's commands, named after the menu actions
// that reach them (the window's "ulController" property names this controller).
class ULProjectWindowController : public QObject, public ULTokenFieldDelegate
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
    static constexpr const char *TypewriterScrollingKey = "ULTypewriterScrolling";
    static constexpr const char *DimOtherParagraphsKey = "ULDimOtherParagraphs";
    // While a save keeps failing (a full disk, a stick pulled out), it is tried again this
    // often, without waiting for the next key.
    static constexpr int SaveRetryInterval = 3000;
    static constexpr int FolderChangeDelay = ULSidebarController::FolderChangeDelay;

    explicit ULProjectWindowController(std::unique_ptr<ULProject> project,
                                       QObject *parent = nullptr);
    ~ULProjectWindowController() override;

    // Shows the window in front, at the frame stored for this notebook if there is one.
    void showWindow();
    ULProject *project() const { return m_project.get(); }
    QWidget *window() const;
    QString frameAutosaveName() const;

    // Writes the open page if it has changes. False only when the write failed (the user has
    // been told), the page's file went missing and the user chose to keep the text unsaved for
    // now, or another save is under way.
    bool saveCurrentItem();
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
    QLabel *placeholderLabel() const { return m_placeholderLabel; }
    QMenu *contextMenu() const;
    ULNotebookSearchPanel *searchPanel() const { return m_searchPanel; }
    // What the window met in the background, above the page; it never takes the keyboard.
    ULNoticeBar *noticeBar() const { return m_noticeBar; }

    // The editing state.
    ULProjectItemPtr currentItem() const;
    bool isDirty() const;
    ULPageSession *pageSession() const { return m_session; }
    // The journal of the words written and the goals (see ULWritingDesk).
    ULWritingDesk *writingDesk() const { return m_desk.get(); }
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
    void reloadSidebarSelectingPath(const QString &path, ULSection section);
    void refreshSidebar();
    void selectFirstChapter();
    // Looks, on a worker, whether the Book's pages are hard-wrapped, when the notebook says
    // nothing of its line breaks; if they are, the editor offers once to join them.
    void lookForHardWrappedPages();
    void answerJoinLinesOffer(bool join);

    // The editing cycle.
    void selectionChanged();
    void contentDidChange();
    QString composedFileContents();
    void tagsDidChange();
    // The notebook's own spelling of a tag, found ignoring letter case and accents.
    std::optional<QString> knownTagMatching(const QString &tag) const;
    QStringList tokenFieldCompletions(ULTokenField *field, const QString &substring,
                                      int tokenIndex, int *selectedIndex) override;
    QStringList tokenFieldShouldAddTokens(ULTokenField *field, const QStringList &tokens,
                                          int index) override;

    // The page commands (see ULSidebarController).
    void createItemInSection(ULSection section);
    ULSidebarObject targetObjectForSender(QAction *sender) const;
    ULProjectItemPtr targetItemForSender(QAction *sender) const;
    void trashSelectedItem(QAction *sender = nullptr);
    Q_INVOKABLE bool validateMenuItem(QAction *item);

    // What the window's parts call of the controller and of one another.
    bool isSaving() const { return m_saving; }
    bool isShowingAlert() const { return m_alertDepth > 0; }
    // Every question and error box of the window, so that a refresh never runs under one.
    int runAlert(const ULAlert &alert);
    void presentError(const ULError &error);
    void updateWindowTitle();
    void updateDayProgress();
    void leaveFocusModeForSidebar();
    void setCurrentItem(const ULProjectItemPtr &page);
    void closeCurrentItem();
    void setDocumentEdited(bool edited);
    void keepCurrentPageSelected();
    void recordRenameInHistory(const QString &from, const ULProjectItem &page);
    void recordTrashInHistory(const ULProjectItem &page, bool isOpen);

    // Focus mode: the window full screen with the page alone on it, centred at its column's
    // width; the sidebar, the format and tag bars, the find bar, the preview and the menu bar
    // out of sight (the menu bar keeps its keys: it is only flattened). Typewriter scrolling
    // and the veil over the other paragraphs apply while it lasts, if the writer chose them.
    // Leaving puts back what was: the window's frame and state, every panel and divider, the
    // preview, the keyboard's place, and the scroll when the page was left as it was.
    bool isInFocusMode() const;
    void setFocusMode(bool on);
    // In focus mode, the page's word count, shown at the foot of the screen for a moment when
    // the mouse moves over the page and put away by the next key.
    QLabel *focusWordCount() const { return m_focusWordCount; }

    // The history of the notebook's pages, and its windows while they are shown.
    ULNotebookHistory *history() const { return m_history; }
    ULNotebookBackups *backups() const { return m_backups; }
    ULPageHistoryWindow *pageHistoryWindow() const;
    ULDeletedPagesWindow *deletedPagesWindow() const;
    // Puts a version's text in the open page as one step to undo, the text it replaces kept
    // in the history first; false when the page cannot take it (read-only, a failed save).
    bool restorePageVersion(const QByteArray &bytes);
    // Writes a deleted page back into its folder (under a free name) and opens it.
    bool restoreDeletedPage(const QString &page, const QByteArray &bytes);

    // The statistics window of this notebook while it is shown.
    ULStatisticsWindow *statisticsWindow() const;

    // The notice above the page when another version of it stands beside it (a sync tool's
    // conflict copy, or the page kept when another program changed it), and the comparison
    // of the two while it is shown.
    ULConflictNotice *conflictNotice() const { return m_conflictNotice; }
    ULConflictComparisonWindow *conflictComparisonWindow() const;

public slots:
    void saveDocument();
    // The item's property "ulLanguage" becomes the language of the notebook's text.
    void chooseTextLanguage(QAction *sender);
    // The item's property "ulLineBreaks" ("gardés" or "joints") becomes the notebook's line
    // breaks, in projet.md, the preview and the export.
    void chooseLineBreaks(QAction *sender);
    void togglePreview();
    // The search across the notebook.
    void findInNotebook();
    void replaceAllInNotebook();
    // Writes back the texts of the pages the last Replace All (or tag rename) changed.
    void undoReplaceInNotebook();
    void renameTagEverywhere(QAction *sender = nullptr);
    // File > Export…: the export window over this notebook, after the open page is saved.
    void exportBook();
    void showPageHistory();
    void showDeletedPages();
    // Carnet > Objectifs…: the book's and the day's goals.
    void editWritingGoals();
    // Carnet > Statistiques…: the window of this notebook's statistics, raised when open.
    void showStatistics();
    // Carnet > Sauvegarder une copie… and Fichier > Restaurer une sauvegarde…
    void backUpNotebook();
    void restoreBackup();
    // The View menu: focus mode and its two aids, and the size of the page text in every
    // window (larger, smaller, back to the editor font's own size).
    void toggleFocusMode();
    void toggleTypewriterScrolling();
    void toggleDimOtherParagraphs();
    void increaseTextSize();
    void decreaseTextSize();
    void resetTextSize();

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

    // Editing.
    void showPlaceholder(bool flag);
    void openItem(const ULProjectItemPtr &page);
    void applyReadOnlyState();
    void pageReloaded();
    void pageFollowedRename();
    void autosaveDue();
    // `ask`: whether a page whose file went missing asks again after "not now" (leaving the
    // page, closing, the Save command), or keeps its text quietly (autosave, another window).
    bool savePage(bool ask);
    // What follows a write (or a failed one); `ask`: the writer asked for it.
    bool finishSave(ULPageSession::SaveResult result, const QString &title, const ULError &error,
                    bool ask);
    bool askToSaveMissingPage();
    void tellOfMissingPage();
    void saveMissingPageAgain();
    void tellOfOtherVersion(const QString &title, const QString &otherTitle);
    void tellOfFailedSave(const QString &title, const ULError &error);
    void retrySave();
    void placeholderForNode(const ULSidebarObject &node);

    // Search.
    QWidget *buildSearchPanel();
    // The sidebar's pages in order; the open page as the editor holds it, when asked.
    QList<ULSearchPage> pagesToSearch(bool withUnsavedText);
    void openSearchResult(const QString &path, qsizetype start, qsizetype length);
    void rewritePages(const QList<ULNotebookReplace::PlanEntry> &plan);
    void finishRewrite(const ULNotebookReplace::Outcome &outcome, const QString &what);

    // Window events.
    void windowDidBecomeKey();
    void windowDidResignKey();
    void refreshAfterActivation();
    bool windowShouldClose();
    void windowWillClose();

    // History.
    void setUpHistory();
    void leaveCurrentPageInHistory();
    void tellOfHistoryProblem(const ULError &error);
    QByteArray currentPageBytes();

    // The other versions of the open page (ULProjectWindowConflicts.cpp).
    void updateConflictNotice();
    QString pendingConflictCopy() const;
    QString originalOfOtherVersion() const;
    void compareVersions();
    void keepThisVersion();
    void keepOtherVersion();
    void keepBothVersions();
    bool trashConflictCopy(const QString &path);
    void conflictCopyResolved(const QString &path);

    // The writing desk: today's progress beside the word count.
    void tellOfJournal();
    // What another computer wrote reached the journal, or the journal's state changed.
    void journalChanged();
    // Focus mode.
    struct FocusModeState
    {
        Qt::WindowStates windowStates;
        QByteArray frame;
        QRect geometry;
        bool sidebarShown = true;
        bool formatBarShown = true;
        bool tagBarShown = true;
        bool findBarShown = false;
        bool previewShown = false;
        int menuBarMaximumHeight = QWIDGETSIZE_MAX;
        QList<int> splitSizes;
        QList<int> editorSplitSizes;
        QPointer<QWidget> focusWidget;
        bool pageTracksMouse = false;
        // The page as it was: its scroll is put back only if nothing in it moved.
        QString page;
        int revision = -1;
        int anchor = -1;
        int position = -1;
        int scroll = 0;
    };
    void setUpFocusMode();
    void applyFocusAids();
    void restoreFocusLayout();
    void escapeInFocusMode();
    void focusModeInput(QObject *watched, QEvent *event);

    std::unique_ptr<ULProject> m_project;
    std::unique_ptr<ULWritingDesk> m_desk;
    ULPageSession *m_session = nullptr;
    ULNotebookHistory *m_history = nullptr;
    // The backups and the lock of the notebook (read-only when another program holds it).
    ULNotebookBackups *m_backups = nullptr;
    QPointer<ULPageHistoryWindow> m_pageHistoryWindow;
    QPointer<ULDeletedPagesWindow> m_deletedPagesWindow;
    QPointer<ULStatisticsWindow> m_statisticsWindow;
    ULConflictNotice *m_conflictNotice = nullptr;
    QPointer<ULConflictComparisonWindow> m_conflictComparison;
    // The writer hears of a history that cannot be written once, when it failed at two
    // different saves while the pages themselves were saved: a passing fault that the next
    // snapshot gets over is no news, and a failed save has told of the same cause already.
    bool m_historyTold = false;
    int m_pageSaves = 0;
    int m_historyFailedAtSave = -1;
    bool m_lastSaveFailed = false;
    // The writer chose "not now" for a page whose file went missing.
    bool m_missingDeferred = false;
    bool m_saving = false;

    QMainWindow *m_window = nullptr;
    ULDividerSplitter *m_splitView = nullptr;
    ULSidebarController *m_sidebar = nullptr;
    ULBookShape *m_bookShape = nullptr;
    ULPaperView *m_paperView = nullptr;
    ULEditorView *m_editorView = nullptr;
    QLabel *m_placeholderLabel = nullptr;
    ULNotebookSearchPanel *m_searchPanel = nullptr;
    ULNoticeBar *m_noticeBar = nullptr;
    QTimer *m_saveRetryTimer = nullptr;
    // The journal's failure last told in the notice bar.
    QString m_journalToldError;
    QList<ULNotebookReplace::Written> m_lastRewrite;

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

    // What focus mode hid and will put back; null outside it.
    std::unique_ptr<FocusModeState> m_focusState;
    // After leaving: the dividers and the scroll, applied again as the window settles back to
    // its frame (the window system resizes it in its own time).
    std::unique_ptr<FocusModeState> m_focusRestore;
    QShortcut *m_focusEscape = nullptr;
    QTimer *m_focusRestoreTimer = nullptr;
    QTimer *m_focusRestoreEnd = nullptr;
    QLabel *m_focusWordCount = nullptr;
    QTimer *m_focusWordCountTimer = nullptr;
};
