#pragma once

#include "ULPagePlaces.h"
#include "ULPageSession.h"
#include "ULProjectItem.h"
#include "ULSidebarObject.h"
#include "ULTokenFieldDelegate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QLabel;
class QTimer;
class ULEditorView;
class ULNoticeBar;
class ULProjectWindowController;
class ULTokenField;
struct ULError;

// The open page of a notebook window, around its ULPageSession: what the paper pane shows for
// the node chosen in the sidebar, reading a page into the editor, and writing it back two
// seconds after the last change and whenever the writer leaves the page, the window or the
// application. It answers the Save command and the text-size commands (its "ulCommands"
// property puts it in the window's responder chain). What it needs of the rest of the window
// goes through the controller's public functions; what the rest must hear of, through its
// signals.
class ULPageEditor : public QObject, public ULTokenFieldDelegate
{
    Q_OBJECT

public:
    // While a save keeps failing (a full disk, a stick pulled out), it is tried again this
    // often, without waiting for the next key.
    static constexpr int SaveRetryInterval = 3000;
    // The caret and the scroll of the open page are kept this long after the writer's last
    // move, at most this long after the first, and at once when the page or the window is left.
    static constexpr int PlaceDelay = 5000;
    static constexpr int LongestPlaceDelay = 30000;

    ULPageEditor(ULProjectWindowController *controller, const QString &notebookFolder,
                 int autosaveDelay);
    ~ULPageEditor() override;

    // The views it shows the page in, made by the window.
    void setViews(ULEditorView *editorView, QLabel *placeholderLabel, ULNoticeBar *noticeBar);
    ULPageSession *session() const { return m_session; }
    QLabel *placeholderLabel() const { return m_placeholderLabel; }
    // What the window met in the background, above the page; it never takes the keyboard.
    ULNoticeBar *noticeBar() const { return m_noticeBar; }

    ULProjectItemPtr currentItem() const;
    bool isDirty() const;
    // A save is under way: nothing may rebuild the tree or question the writer under it.
    bool isSaving() const { return m_saving; }

    // Shows what the sidebar chose: the page (or the page a tag's row names), else the
    // placeholder that says what to do. False when the open page could not be written and
    // stays open: the sidebar selects it again.
    bool showObject(const ULSidebarObject &node);
    void openItem(const ULProjectItemPtr &page);
    // The same file under a newer item: a rebuilt sidebar, or a rename made in the window.
    void setCurrentItem(const ULProjectItemPtr &page);
    void closeCurrentItem();
    void applyReadOnlyState();
    void setDocumentEdited(bool edited);

    // Writes the open page if it has changes. False only when the write failed (the writer
    // has been told), the page's file went missing and the writer chose to keep the text
    // unsaved for now, or another save is under way.
    bool saveCurrentItem();
    // The same without a question: a file gone missing is told above the page (leaving the
    // window for another program, the notebook becoming read-only).
    void saveQuietly();
    // The window closes: no autosave nor retry any more, and the page's place is kept.
    void windowClosing();

    // Each page's caret and scroll, and the page that was open (see ULPagePlaces).
    const ULPagePlaces &places() const { return m_places; }
    // The page open when the notebook was last left; empty when none was.
    QString lastOpenPage() const { return m_places.openPage(); }
    // A page's file took another name or went to another folder: its place follows.
    void pageRenamed(const QString &from, const QString &to);
    // The first character of the open page in view, as its place keeps it.
    int firstVisiblePosition() const;

    // The editing cycle.
    void contentDidChange();
    void tagsDidChange();
    QString composedFileContents() const;
    // The notebook's own spelling of a tag, found ignoring letter case and accents.
    std::optional<QString> knownTagMatching(const QString &tag) const;
    QStringList tokenFieldCompletions(ULTokenField *field, const QString &substring,
                                      int tokenIndex, int *selectedIndex) override;
    QStringList tokenFieldShouldAddTokens(ULTokenField *field, const QStringList &tokens,
                                          int index) override;
    // Puts a version's text in the open page as one step to undo, the text it replaces kept
    // in the history first; false when the page cannot take it (read-only, a failed save).
    bool restorePageVersion(const QByteArray &bytes);

    Q_INVOKABLE bool validateMenuItem(QAction *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void saveDocument();
    // The size of the page text in every window: larger, smaller, back to the editor font's
    // own size.
    void increaseTextSize();
    void decreaseTextSize();
    void resetTextSize();

signals:
    // The open page is about to be left (another page opened, or none): a history takes its
    // snapshot here. Connect directly.
    void pageWillBeLeft();
    // The open page, or its file, is another now.
    void pageChanged();
    // What the window's title shows may have changed.
    void titleChanged();
    // A save or a page followed made the sidebar's tree out of date.
    void notebookChanged();
    // A save wrote the page (or had nothing to write).
    void pageSaved();
    // A save failed: its cause has been told.
    void saveFailed();

private:
    void placeholderForNode(const ULSidebarObject &node);
    void showPlaceholder(bool flag);
    void pageReloaded();
    void pageFollowedRename();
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
    // The open page's place into the places, and the places to their file unless the notebook
    // is read-only.
    void recordPlace();
    void writePlaces();
    void restorePlace();

    ULProjectWindowController *m_controller;
    ULPageSession *m_session = nullptr;
    ULEditorView *m_editorView = nullptr;
    QLabel *m_placeholderLabel = nullptr;
    ULNoticeBar *m_noticeBar = nullptr;
    QTimer *m_saveRetryTimer = nullptr;
    bool m_saving = false;
    // The writer chose "not now" for a page whose file went missing.
    bool m_missingDeferred = false;
    ULPagePlaces m_places;
    QTimer *m_placeTimer = nullptr;
    QElapsedTimer m_placeMoved;
    // The page whose place is kept: the open page, followed through its renames.
    QString m_placePage;
    // The first character to bring back into view once the page has its width (the window
    // may not be shown yet), until the writer moves.
    int m_pendingTop = -1;
};
