#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMainWindow;
class QShortcut;
class QTimer;
class ULDividerSplitter;
class ULEditorView;
class ULFrameAutosave;
class ULPaperView;

// Focus mode of a notebook window: the window full screen with the page alone on it, centred at
// its column's width; the sidebar, the format and tag bars, the find bar, the preview and the
// menu bar out of sight (the menu bar keeps its keys: it is only flattened). Typewriter
// scrolling and the veil over the other paragraphs apply while it lasts, if the writer chose
// them. Leaving puts back what was: the window's frame and state, every panel and divider, the
// preview, the keyboard's place, and the scroll when the page was left as it was.
// It answers its three View menu items itself (the "ulCommands" part of the window).
class ULFocusMode : public QObject
{
    Q_OBJECT

public:
    // The two aids of focus mode, kept in the preferences for every window.
    static constexpr const char *TypewriterScrollingKey = "ULTypewriterScrolling";
    static constexpr const char *DimOtherParagraphsKey = "ULDimOtherParagraphs";

    // The window's pieces it hides and puts back; `openPage` gives the file of the open page
    // (empty when none), `hasPage` whether a page is open to take the keyboard.
    struct Window
    {
        QMainWindow *window = nullptr;
        ULDividerSplitter *splitView = nullptr;
        QWidget *sidebar = nullptr;
        ULPaperView *paperView = nullptr;
        ULEditorView *editorView = nullptr;
        ULFrameAutosave *frameAutosave = nullptr;
        std::function<QString()> openPage;
    };

    ULFocusMode(const Window &window, QObject *parent);
    ~ULFocusMode() override;

    bool isActive() const { return m_state != nullptr; }
    void setActive(bool on);
    // A command that works in the sidebar (a new page named in place, the notebook's search)
    // brings the sidebar back.
    void leaveForSidebar();
    // In focus mode, the page's word count, shown at the foot of the screen for a moment when
    // the mouse moves over the page and put away by the next key.
    QLabel *wordCount() const { return m_wordCount; }

    Q_INVOKABLE bool validateMenuItem(QAction *item);

public slots:
    void toggleFocusMode();
    void toggleTypewriterScrolling();
    void toggleDimOtherParagraphs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State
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

    void enter();
    void leave();
    void applyAids();
    void restoreLayout();
    void escape();
    void pageInput(QObject *watched, QEvent *event);
    void stopWatchingPage();

    Window m_parts;
    // What focus mode hid and will put back; null outside it.
    std::unique_ptr<State> m_state;
    // After leaving: the dividers and the scroll, applied again as the window settles back to
    // its frame (the window system resizes it in its own time).
    std::unique_ptr<State> m_restore;
    QShortcut *m_escape = nullptr;
    QTimer *m_restoreTimer = nullptr;
    QTimer *m_restoreEnd = nullptr;
    QLabel *m_wordCount = nullptr;
    QTimer *m_wordCountTimer = nullptr;
};
