#include "ULFocusMode.h"

#include "ULDividerSplitter.h"
#include "ULEditorView.h"
#include "ULFindBar.h"
#include "ULFormatBarView.h"
#include "ULFrameAutosave.h"
#include "ULMenuAction.h"
#include "ULPageTextView.h"
#include "ULPaperView.h"
#include "ULPreferences.h"
#include "ULTagBarView.h"
#include "ULTheme.h"
#include "ULWritingAids.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>

namespace {

bool preference(const char *key)
{
    return ULPreferences::value(QLatin1String(key)).toBool();
}

// The window's layout gives its menu bar at most that height; the layout is told at once, or it
// would keep the old height until the window is next resized.
void setMenuBarMaximumHeight(QWidget *menuBar, int height)
{
    menuBar->setMaximumHeight(height);
    if (QLayout *layout = menuBar->parentWidget()->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

// How long after leaving the window system may still be resizing the window back to its frame.
constexpr int FocusRestoreSettling = 1000;
// How long the word count stays once the mouse is still, and how far above the screen's foot.
constexpr int WordCountShowing = 2000;
constexpr int WordCountMargin = 18;

QTimer *singleShotTimer(QObject *parent, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

} // namespace

ULFocusMode::ULFocusMode(const Window &window, QObject *parent) : QObject(parent), m_parts(window)
{
    setProperty("ulCommands", true);
    // Escape leaves focus mode, and only there: elsewhere it belongs to the widgets (the find
    // bar, the tag field, a title being edited). An open menu takes it before the window does.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_parts.window);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &ULFocusMode::escape);

    m_wordCount = new QLabel(m_parts.paperView);
    m_wordCount->setObjectName(QStringLiteral("focusWordCount"));
    m_wordCount->setFont(ULTheme::systemFont(12));
    m_wordCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    // In the faint ink of the paper it stands on, whichever appearance is chosen meanwhile.
    const auto colourWordCount = [label = m_wordCount] {
        QPalette faint = label->palette();
        faint.setColor(QPalette::WindowText, ULTheme::faintInkColor());
        label->setPalette(faint);
    };
    colourWordCount();
    ULTheme::whenChanged(m_wordCount, colourWordCount);
    m_wordCount->hide();
    m_wordCountTimer = singleShotTimer(this, WordCountShowing);
    connect(m_wordCountTimer, &QTimer::timeout, m_wordCount, &QWidget::hide);

    m_restoreTimer = singleShotTimer(this, 0);
    connect(m_restoreTimer, &QTimer::timeout, this, &ULFocusMode::restoreLayout);
    m_restoreEnd = singleShotTimer(this, FocusRestoreSettling);
    connect(m_restoreEnd, &QTimer::timeout, this, [this] {
        m_restoreTimer->stop();
        m_restore.reset();
        // The frame is the window's own again; store it as it settled.
        m_parts.frameAutosave->holdFrame(QByteArray());
        if (m_parts.window->isVisible())
            m_parts.frameAutosave->save();
    });
    m_parts.window->installEventFilter(this);
}

ULFocusMode::~ULFocusMode()
{
    // Going before the window: nothing of it may call back into what is left of this object.
    stopWatchingPage();
    m_parts.window->removeEventFilter(this);
}

void ULFocusMode::stopWatchingPage()
{
    if (ULPageTextView *text = m_parts.editorView->textView()) {
        text->viewport()->removeEventFilter(this);
        text->removeEventFilter(this);
    }
}

void ULFocusMode::setActive(bool on)
{
    if (on == isActive())
        return;
    if (on)
        enter();
    else
        leave();
}

void ULFocusMode::enter()
{
    QMainWindow *window = m_parts.window;
    ULEditorView *editor = m_parts.editorView;
    ULPageTextView *text = editor->textView();
    // A return still settling is over: what it would put back is what is on screen now.
    m_restoreTimer->stop();
    m_restoreEnd->stop();
    m_restore.reset();

    auto state = std::make_unique<State>();
    state->windowStates = window->windowState();
    state->frame = window->saveGeometry();
    state->geometry = window->geometry();
    state->sidebarShown = !m_parts.sidebar->isHidden();
    state->formatBarShown = !editor->formatBar()->isHidden();
    state->tagBarShown = !editor->tagBar()->isHidden();
    state->findBarShown = !editor->findBar()->isHidden();
    state->previewShown = editor->isPreviewVisible();
    state->splitSizes = m_parts.splitView->sizes();
    state->editorSplitSizes = editor->splitView()->sizes();
    state->focusWidget = window->focusWidget();
    state->pageTracksMouse = text->viewport()->hasMouseTracking();
    const QString page = m_parts.openPage();
    state->page = page;
    state->revision = text->document()->revision();
    state->anchor = text->textCursor().anchor();
    state->position = text->textCursor().position();
    state->scroll = text->verticalScrollBar()->value();
    QWidget *menuBar = window->menuWidget();
    if (menuBar)
        state->menuBarMaximumHeight = menuBar->maximumHeight();
    m_state = std::move(state);

    // The stored frame stays the one the window will come back to, even if the window is
    // closed full screen.
    m_parts.frameAutosave->holdFrame(m_state->frame);
    m_parts.sidebar->hide();
    // Now, not on the next pass: the divider goes with the sidebar.
    m_parts.splitView->refresh();
    editor->formatBar()->hide();
    editor->tagBar()->hide();
    editor->findBar()->hide();
    if (m_state->previewShown) {
        editor->setPreviewVisible(false);
        // Hidden for the while, not by the writer's choice: the next window shows it.
        ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), true);
    }
    // Flattened, not hidden: a hidden menu bar's items would lose their keys.
    if (menuBar)
        setMenuBarMaximumHeight(menuBar, 0);
    window->showFullScreen();
    applyAids();
    // The mouse over the page shows the word count for a moment.
    text->viewport()->setMouseTracking(true);
    text->viewport()->installEventFilter(this);
    text->installEventFilter(this);
    m_escape->setEnabled(true);
    if (!page.isEmpty())
        text->setFocus(Qt::OtherFocusReason);
}

void ULFocusMode::leave()
{
    QMainWindow *window = m_parts.window;
    ULEditorView *editor = m_parts.editorView;
    ULPageTextView *text = editor->textView();
    std::unique_ptr<State> state = std::move(m_state);
    m_escape->setEnabled(false);
    stopWatchingPage();
    text->viewport()->setMouseTracking(state->pageTracksMouse);
    m_wordCountTimer->stop();
    m_wordCount->hide();
    text->writingAids()->setTypewriterScrolling(false);
    text->writingAids()->setDimsOtherParagraphs(false);
    // The frame first, so that the panels come back into the width they were laid out in.
    if (state->windowStates & Qt::WindowFullScreen) {
        // The window was full screen before: it stays so.
    } else if (state->windowStates & Qt::WindowMaximized) {
        window->showMaximized();
    } else {
        // Where it was, even partly off the screen (which restoring a stored frame would undo),
        // given as the window's inside: its frame is the window system's.
        window->showNormal();
        window->setGeometry(state->geometry);
    }
    if (QWidget *menuBar = window->menuWidget())
        setMenuBarMaximumHeight(menuBar, state->menuBarMaximumHeight);
    m_parts.sidebar->setVisible(state->sidebarShown);
    m_parts.splitView->refresh();
    editor->formatBar()->setVisible(state->formatBarShown);
    editor->tagBar()->setVisible(state->tagBarShown);
    // A find bar or a preview opened while focus mode lasted goes, as it was not there before.
    ULFindBar *find = editor->findBar();
    if (!state->findBarShown && find->isVisible())
        find->dismiss();
    else
        find->setVisible(state->findBarShown);
    if (editor->isPreviewVisible() != state->previewShown)
        editor->setPreviewVisible(state->previewShown);
    if (state->focusWidget && state->focusWidget->isVisibleTo(window))
        state->focusWidget->setFocus(Qt::OtherFocusReason);
    m_restore = std::move(state);
    restoreLayout();
    // Again as the window system gives the window its frame back (see eventFilter).
    m_restoreEnd->start();
}

void ULFocusMode::restoreLayout()
{
    if (!m_restore)
        return;
    const State &state = *m_restore;
    QMainWindow *window = m_parts.window;
    // The window system may settle the frame after the window left full screen, at the place
    // and size it chooses: the window goes back to its own once more.
    if (!(state.windowStates & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        window->geometry() != state.geometry)
        window->setGeometry(state.geometry);
    if (state.sidebarShown)
        m_parts.splitView->setSizes(state.splitSizes);
    if (state.previewShown && m_parts.editorView->isPreviewVisible())
        m_parts.editorView->splitView()->setSizes(state.editorSplitSizes);
    ULPageTextView *text = m_parts.editorView->textView();
    const QString page = m_parts.openPage();
    const bool untouched = !page.isEmpty() && page == state.page &&
                           text->document()->revision() == state.revision &&
                           text->textCursor().anchor() == state.anchor &&
                           text->textCursor().position() == state.position;
    if (untouched)
        text->verticalScrollBar()->setValue(state.scroll);
    else
        text->ensureCursorVisible();
}

bool ULFocusMode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_parts.window) {
        if (isActive())
            pageInput(watched, event);
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // Coming back from focus mode: the dividers and the scroll once the frame is back.
        if (m_restore)
            m_restoreTimer->start();
        break;
    case QEvent::WindowStateChange:
        // Full screen ended from elsewhere (the Window menu, the window manager): the panels
        // come back with it.
        if (isActive() &&
            !(m_parts.window->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized)))
            setActive(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ULFocusMode::pageInput(QObject *watched, QEvent *event)
{
    ULPageTextView *text = m_parts.editorView->textView();
    if (watched == text->viewport() && event->type() == QEvent::MouseMove) {
        const QWidget *paper = m_parts.paperView;
        m_wordCount->setText(m_parts.editorView->wordCountLabel()->text());
        m_wordCount->adjustSize();
        m_wordCount->move((paper->width() - m_wordCount->width()) / 2,
                          paper->height() - m_wordCount->height() - WordCountMargin);
        m_wordCount->raise();
        m_wordCount->show();
        m_wordCountTimer->start();
    } else if (watched == text && event->type() == QEvent::KeyPress) {
        m_wordCountTimer->stop();
        m_wordCount->hide();
    }
}

void ULFocusMode::applyAids()
{
    if (!isActive())
        return;
    ULPageTextView *text = m_parts.editorView->textView();
    text->writingAids()->setTypewriterScrolling(preference(TypewriterScrollingKey));
    text->writingAids()->setDimsOtherParagraphs(preference(DimOtherParagraphsKey));
}

void ULFocusMode::escape()
{
    // A find bar opened in focus mode closes first, as Escape closes it anywhere else.
    ULFindBar *find = m_parts.editorView->findBar();
    if (find->isVisible()) {
        find->dismiss();
        return;
    }
    setActive(false);
}

void ULFocusMode::leaveForSidebar()
{
    setActive(false);
}

void ULFocusMode::toggleFocusMode()
{
    setActive(!isActive());
}

void ULFocusMode::toggleTypewriterScrolling()
{
    ULPreferences::setValue(QLatin1String(TypewriterScrollingKey),
                            !preference(TypewriterScrollingKey));
    applyAids();
}

void ULFocusMode::toggleDimOtherParagraphs()
{
    ULPreferences::setValue(QLatin1String(DimOtherParagraphsKey),
                            !preference(DimOtherParagraphsKey));
    applyAids();
}

bool ULFocusMode::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    item->setCheckable(true);
    if (action == "toggleFocusMode")
        item->setChecked(isActive());
    else if (action == "toggleTypewriterScrolling")
        item->setChecked(preference(TypewriterScrollingKey));
    else if (action == "toggleDimOtherParagraphs")
        item->setChecked(preference(DimOtherParagraphsKey));
    return true;
}
