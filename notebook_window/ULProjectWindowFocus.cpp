// Focus mode of the notebook window, and the size of the page text.
#include "ULProjectWindowController.h"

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

#include <QAction>
#include <QApplication>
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

} // namespace

void ULProjectWindowController::setUpFocusMode()
{
    // Escape leaves focus mode, and only there: elsewhere it belongs to the widgets (the find
    // bar, the tag field, a title being edited). An open menu takes it before the window does.
    m_focusEscape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    m_focusEscape->setContext(Qt::WindowShortcut);
    m_focusEscape->setEnabled(false);
    connect(m_focusEscape, &QShortcut::activated, this,
            &ULProjectWindowController::escapeInFocusMode);

    m_focusWordCount = new QLabel(m_paperView);
    m_focusWordCount->setObjectName(QStringLiteral("focusWordCount"));
    m_focusWordCount->setFont(ULTheme::systemFont(12));
    m_focusWordCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    // In the faint ink of the paper it stands on, whichever appearance is chosen meanwhile.
    const auto colourWordCount = [label = m_focusWordCount] {
        QPalette faint = label->palette();
        faint.setColor(QPalette::WindowText, ULTheme::faintInkColor());
        label->setPalette(faint);
    };
    colourWordCount();
    ULTheme::whenChanged(m_focusWordCount, colourWordCount);
    m_focusWordCount->hide();
    m_focusWordCountTimer = new QTimer(this);
    m_focusWordCountTimer->setSingleShot(true);
    m_focusWordCountTimer->setInterval(WordCountShowing);
    connect(m_focusWordCountTimer, &QTimer::timeout, m_focusWordCount, &QWidget::hide);

    m_focusRestoreTimer = new QTimer(this);
    m_focusRestoreTimer->setSingleShot(true);
    m_focusRestoreTimer->setInterval(0);
    connect(m_focusRestoreTimer, &QTimer::timeout, this,
            &ULProjectWindowController::restoreFocusLayout);
    m_focusRestoreEnd = new QTimer(this);
    m_focusRestoreEnd->setSingleShot(true);
    m_focusRestoreEnd->setInterval(FocusRestoreSettling);
    connect(m_focusRestoreEnd, &QTimer::timeout, this, [this] {
        m_focusRestoreTimer->stop();
        m_focusRestore.reset();
        // The frame is the window's own again; store it as it settled.
        m_frameAutosave->holdFrame(QByteArray());
        if (m_window->isVisible())
            m_frameAutosave->save();
    });
}

bool ULProjectWindowController::isInFocusMode() const
{
    return m_focusState != nullptr;
}

void ULProjectWindowController::setFocusMode(bool on)
{
    if (on == isInFocusMode())
        return;
    ULPageTextView *text = textView();
    QSplitter *editorSplit = m_editorView->splitView();
    if (on) {
        // A return still settling is over: what it would put back is what is on screen now.
        m_focusRestoreTimer->stop();
        m_focusRestoreEnd->stop();
        m_focusRestore.reset();

        auto state = std::make_unique<FocusModeState>();
        state->windowStates = m_window->windowState();
        state->frame = m_window->saveGeometry();
        state->geometry = m_window->geometry();
        state->sidebarShown = !sidebarView()->isHidden();
        state->formatBarShown = !m_editorView->formatBar()->isHidden();
        state->tagBarShown = !m_editorView->tagBar()->isHidden();
        state->findBarShown = !m_editorView->findBar()->isHidden();
        state->previewShown = m_editorView->isPreviewVisible();
        state->splitSizes = m_splitView->sizes();
        state->editorSplitSizes = editorSplit->sizes();
        state->focusWidget = m_window->focusWidget();
        state->pageTracksMouse = text->viewport()->hasMouseTracking();
        if (const ULProjectItemPtr page = currentItem())
            state->page = page->filePath();
        state->revision = text->document()->revision();
        state->anchor = text->textCursor().anchor();
        state->position = text->textCursor().position();
        state->scroll = text->verticalScrollBar()->value();
        QWidget *menuBar = m_window->menuWidget();
        if (menuBar)
            state->menuBarMaximumHeight = menuBar->maximumHeight();
        m_focusState = std::move(state);

        // The stored frame stays the one the window will come back to, even if the window is
        // closed full screen.
        m_frameAutosave->holdFrame(m_focusState->frame);
        sidebarView()->hide();
        // Now, not on the next pass: the divider goes with the sidebar.
        m_splitView->refresh();
        m_editorView->formatBar()->hide();
        m_editorView->tagBar()->hide();
        m_editorView->findBar()->hide();
        if (m_focusState->previewShown) {
            m_editorView->setPreviewVisible(false);
            // Hidden for the while, not by the writer's choice: the next window shows it.
            ULPreferences::setValue(QLatin1String(ULEditorView::PreviewVisibleKey), true);
        }
        // Flattened, not hidden: a hidden menu bar's items would lose their keys.
        if (menuBar)
            setMenuBarMaximumHeight(menuBar, 0);
        m_window->showFullScreen();
        applyFocusAids();
        // The mouse over the page shows the word count for a moment.
        text->viewport()->setMouseTracking(true);
        text->viewport()->installEventFilter(this);
        text->installEventFilter(this);
        m_focusEscape->setEnabled(true);
        if (currentItem())
            text->setFocus(Qt::OtherFocusReason);
        return;
    }

    std::unique_ptr<FocusModeState> state = std::move(m_focusState);
    m_focusEscape->setEnabled(false);
    text->viewport()->removeEventFilter(this);
    text->viewport()->setMouseTracking(state->pageTracksMouse);
    text->removeEventFilter(this);
    m_focusWordCountTimer->stop();
    m_focusWordCount->hide();
    text->setTypewriterScrolling(false);
    text->setDimsOtherParagraphs(false);
    // The frame first, so that the panels come back into the width they were laid out in.
    if (state->windowStates & Qt::WindowFullScreen) {
        // The window was full screen before: it stays so.
    } else if (state->windowStates & Qt::WindowMaximized) {
        m_window->showMaximized();
    } else {
        // Where it was, even partly off the screen (which restoring a stored frame would undo),
        // given as the window's inside: its frame is the window system's.
        m_window->showNormal();
        m_window->setGeometry(state->geometry);
    }
    if (QWidget *menuBar = m_window->menuWidget())
        setMenuBarMaximumHeight(menuBar, state->menuBarMaximumHeight);
    sidebarView()->setVisible(state->sidebarShown);
    m_splitView->refresh();
    m_editorView->formatBar()->setVisible(state->formatBarShown);
    m_editorView->tagBar()->setVisible(state->tagBarShown);
    // A find bar or a preview opened while focus mode lasted goes, as it was not there before.
    ULFindBar *find = m_editorView->findBar();
    if (!state->findBarShown && find->isVisible())
        find->dismiss();
    else
        find->setVisible(state->findBarShown);
    if (m_editorView->isPreviewVisible() != state->previewShown)
        m_editorView->setPreviewVisible(state->previewShown);
    if (state->focusWidget && state->focusWidget->isVisibleTo(m_window))
        state->focusWidget->setFocus(Qt::OtherFocusReason);
    m_focusRestore = std::move(state);
    restoreFocusLayout();
    // Again as the window system gives the window its frame back (see eventFilter).
    m_focusRestoreEnd->start();
}

void ULProjectWindowController::restoreFocusLayout()
{
    if (!m_focusRestore)
        return;
    const FocusModeState &state = *m_focusRestore;
    // The window system may settle the frame after the window left full screen, at the place
    // and size it chooses: the window goes back to its own once more.
    if (!(state.windowStates & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        m_window->geometry() != state.geometry)
        m_window->setGeometry(state.geometry);
    if (state.sidebarShown)
        m_splitView->setSizes(state.splitSizes);
    if (state.previewShown && m_editorView->isPreviewVisible())
        m_editorView->splitView()->setSizes(state.editorSplitSizes);
    ULPageTextView *text = textView();
    const ULProjectItemPtr page = currentItem();
    const bool untouched = page && page->filePath() == state.page &&
                           text->document()->revision() == state.revision &&
                           text->textCursor().anchor() == state.anchor &&
                           text->textCursor().position() == state.position;
    if (untouched)
        text->verticalScrollBar()->setValue(state.scroll);
    else
        text->ensureCursorVisible();
}

void ULProjectWindowController::focusModeInput(QObject *watched, QEvent *event)
{
    ULPageTextView *text = textView();
    if (watched == text->viewport() && event->type() == QEvent::MouseMove) {
        m_focusWordCount->setText(m_editorView->wordCountLabel()->text());
        m_focusWordCount->adjustSize();
        m_focusWordCount->move((m_paperView->width() - m_focusWordCount->width()) / 2,
                               m_paperView->height() - m_focusWordCount->height() -
                                   WordCountMargin);
        m_focusWordCount->raise();
        m_focusWordCount->show();
        m_focusWordCountTimer->start();
    } else if (watched == text && event->type() == QEvent::KeyPress) {
        m_focusWordCountTimer->stop();
        m_focusWordCount->hide();
    }
}

void ULProjectWindowController::applyFocusAids()
{
    if (!isInFocusMode())
        return;
    textView()->setTypewriterScrolling(preference(TypewriterScrollingKey));
    textView()->setDimsOtherParagraphs(preference(DimOtherParagraphsKey));
}

void ULProjectWindowController::escapeInFocusMode()
{
    // A find bar opened in focus mode closes first, as Escape closes it anywhere else.
    ULFindBar *find = m_editorView->findBar();
    if (find->isVisible()) {
        find->dismiss();
        return;
    }
    setFocusMode(false);
}

void ULProjectWindowController::leaveFocusModeForSidebar()
{
    // A command that works in the sidebar (a new page named in place, the notebook's search)
    // brings the sidebar back.
    setFocusMode(false);
}

void ULProjectWindowController::toggleFocusMode()
{
    setFocusMode(!isInFocusMode());
}

void ULProjectWindowController::toggleTypewriterScrolling()
{
    ULPreferences::setValue(QLatin1String(TypewriterScrollingKey),
                            !preference(TypewriterScrollingKey));
    applyFocusAids();
}

void ULProjectWindowController::toggleDimOtherParagraphs()
{
    ULPreferences::setValue(QLatin1String(DimOtherParagraphsKey),
                            !preference(DimOtherParagraphsKey));
    applyFocusAids();
}

void ULProjectWindowController::increaseTextSize()
{
    ULPageTextView::setPreferredTextSize(ULPageTextView::largerTextSize(textView()->textSize()));
}

void ULProjectWindowController::decreaseTextSize()
{
    ULPageTextView::setPreferredTextSize(ULPageTextView::smallerTextSize(textView()->textSize()));
}

void ULProjectWindowController::resetTextSize()
{
    ULPageTextView::setPreferredTextSize(ULPageTextView::standardTextSize());
}
