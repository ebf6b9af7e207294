#include "ULProjectWindowController.h"

#include "ULBookOutline.h"

#include "ULNotebookBackups.h"
#include "ULWindowBackups.h"
#include "ULWindowConflicts.h"
#include "ULWindowDesk.h"
#include "ULWindowExport.h"
#include "ULWindowHistory.h"
#include "ULWindowSearch.h"

#include "ULAlert.h"
#include "ULBookShape.h"
#include "ULConflictNotice.h"
#include "ULDividerSplitter.h"
#include "ULEditorView.h"
#include "ULFormat.h"
#include "ULFrameAutosave.h"
#include "ULLocalization.h"
#include "ULMakeLabel.h"
#include "ULMarkdown.h"
#include "ULMenuAction.h"
#include "ULNotebookHistory.h"
#include "ULNoticeBar.h"
#include "ULPageLinks.h"
#include "ULPageSession.h"
#include "ULPageTagCache.h"
#include "ULPageTextView.h"
#include "ULPaperView.h"
#include "ULPreferences.h"
#include "ULSidebarController.h"
#include "ULSidebarModel.h"
#include "ULSidebarRowDelegate.h"
#include "ULSidebarView.h"
#include "ULTextSettings.h"
#include "ULTheme.h"
#include "ULWritingDesk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int &autosaveDelayForNewWindows()
{
    static int delay = ULProjectWindowController::AutosaveDelay;
    return delay;
}

QTimer *singleShotTimer(QObject *parent, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

} // namespace

ULProjectWindowController::ULProjectWindowController(std::unique_ptr<ULProject> project,
                                                     QObject *parent)
    : QObject(parent), m_project(std::move(project))
{
    ULPageEditor *editor =
        new ULPageEditor(this, m_project->folderPath(), autosaveDelayForNewWindows());
    m_parts.pageEditor = editor;
    m_parts.desk = new ULWindowDesk(this);
    editor->session()->setWritingDesk(m_parts.desk->desk());
    // The history and the conflict copies are made next: the page editor reaches them when it
    // speaks, not before.
    connect(editor, &ULPageEditor::pageWillBeLeft, this,
            [this] { m_parts.history->leaveCurrentPage(); });
    connect(editor, &ULPageEditor::pageChanged, this, [this] {
        if (m_parts.conflicts)
            m_parts.conflicts->update();
    });
    connect(editor, &ULPageEditor::titleChanged, this,
            &ULProjectWindowController::updateWindowTitle);
    connect(editor, &ULPageEditor::pageSaved, m_parts.desk, &ULWindowDesk::updateDayProgress);
    m_parts.history = new ULWindowHistory(this);
    m_parts.search = new ULWindowSearch(this);
    m_parts.conflicts = new ULWindowConflicts(this, m_parts.history);
    m_parts.sidebar = new ULSidebarController(this);
    m_parts.bookShape = new ULBookShape(this);
    connect(m_parts.pageEditor, &ULPageEditor::notebookChanged, m_parts.sidebar,
            &ULSidebarController::refreshSoon);
    m_activationTimer = singleShotTimer(this, 0);
    connect(m_activationTimer, &QTimer::timeout, this,
            &ULProjectWindowController::refreshAfterActivation);

    m_window = new QMainWindow;
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setProperty("ulController", QVariant::fromValue<QObject *>(this));
    m_window->setWindowFilePath(m_project->folderPath());
    m_window->resize(ContentWidth, ContentHeight);

    buildWindow();
    new ULPageLinks(this, [this](const ULAlert &alert) { return runAlert(alert); });
    m_parts.backups = new ULWindowBackups(this, m_window);
    connect(m_parts.backups->backups(), &ULNotebookBackups::becameReadOnly, this, [this]() {
        m_parts.pageEditor->saveQuietly();
        m_parts.pageEditor->applyReadOnlyState();
    });
    m_parts.focusMode = new ULFocusMode({m_window, m_splitView, m_parts.sidebar->sidebarView(),
                                         m_paperView, m_editorView, m_frameAutosave,
                                         [editor] {
                                             const ULProjectItemPtr page = editor->currentItem();
                                             return page ? page->filePath() : QString();
                                         }},
                                        this);
    m_parts.exporter = new ULWindowExport(this);
    new ULBookOutline(this); // Affichage > Plan, in the paper's place while shown
    m_parts.sidebar->reloadSidebarSelectingPath(QString(), std::nullopt);
    // The page that was open when the notebook was left, else the first chapter.
    if (const ULProjectItemPtr last = m_parts.sidebar->sectionItemForPath(editor->lastOpenPage()))
        m_parts.sidebar->selectSidebarObject(ULSidebarObject(last));
    else
        m_parts.sidebar->selectFirstChapter();
    m_parts.desk->updateDayProgress();
    m_parts.sidebar->setUpFolderWatch();
    m_window->installEventFilter(this);
    m_parts.text = new ULTextSettings(this);
}

ULProjectWindowController::~ULProjectWindowController()
{
    m_parts.pageEditor->windowClosing();
    m_parts.pageEditor->session()->setWritingDesk(nullptr);
    if (!m_parts.backups->backups()->isReadOnly())
        m_parts.history->history()->flush(QStringLiteral("close"));
    m_parts.pageEditor->session()->close();
    m_window->removeEventFilter(this);
    m_editorView->setTagFieldDelegate(nullptr);
    if (m_window->isVisible()) {
        m_frameAutosave->save();
        // Out of sight while everything is whole: what the widgets say as they are hidden and
        // lose the keyboard reaches a controller with its page closed, and a window being
        // destroyed has nothing left to say.
        m_window->hide();
    }
    // The window's widgets have nothing left to tell a controller that is going: what they
    // would say as they are taken apart (a selection emptied, a text cleared) never reaches it
    // or its parts. The parts then go before the window they work on, newest first, and their
    // connections with them.
    m_window->blockSignals(true);
    for (QObject *object : m_window->findChildren<QObject *>())
        object->blockSignals(true);
    const QObjectList children = this->children();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if ((*child)->property("ulCommands").toBool())
            delete *child;
    }
    delete m_window;
}

void ULProjectWindowController::setAutosaveDelayForNewWindows(int milliseconds)
{
    autosaveDelayForNewWindows() = milliseconds > 0 ? milliseconds : AutosaveDelay;
}

QWidget *ULProjectWindowController::window() const
{
    return m_window;
}

QString ULProjectWindowController::frameAutosaveName() const
{
    return QString::fromLatin1(FrameAutosavePrefix) + m_project->folderPath();
}
void ULProjectWindowController::buildWindow()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content->setMinimumSize(MinimumContentWidth, MinimumContentHeight);

    // A thin divider a shade darker than the sidebar (lighter on dark paper).
    m_splitView = new ULDividerSplitter(Qt::Horizontal, ULTheme::edgeColor(0.2), content);
    m_splitView->setChildrenCollapsible(false);
    m_splitView->setHandleWidth(1);
    m_splitView->setOpaqueResize(true);
    layout->addWidget(m_splitView);

    QWidget *sidebar = m_parts.sidebar->buildSidebar();
    qobject_cast<QVBoxLayout *>(sidebar->layout())
        ->insertWidget(0, m_parts.search->buildPanel(m_parts.sidebar->sidebarView(),
                                                     m_parts.sidebar->outlineView()));
    m_splitView->addWidget(sidebar);
    m_splitView->addWidget(buildEditor());
    ULTheme::whenChanged(m_splitView, [splitter = m_splitView] {
        splitter->setDividerColor(ULTheme::edgeColor(0.2));
    });
    // When the window is resized the sidebar keeps its width; the editor side takes the change.
    m_splitView->setStretchFactor(0, 0);
    m_splitView->setStretchFactor(1, 1);
    m_splitView->setSizes({SidebarWidth, ContentWidth - SidebarWidth - 1});
    m_window->setCentralWidget(content);

    m_frameAutosave = new ULFrameAutosave(m_window, frameAutosaveName());
    m_frameRestored = m_frameAutosave->restore();
    if (!m_frameRestored) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    updateWindowTitle();
}
QWidget *ULProjectWindowController::buildEditor()
{
    m_paperView = new ULPaperView;
    m_paperView->setObjectName(QStringLiteral("paperView"));
    m_paperView->setMinimumWidth(MinimumEditorSideWidth - m_splitView->handleWidth());
    m_editorView = new ULEditorView(m_paperView);
    m_editorView->setTextLanguage(m_project->language());
    m_editorView->setJoinsLines(ULMarkdown::lineBreaksOfField(m_project->lineBreaks()) ==
                                ULMarkdown::LineBreaks::Joined);
    connect(m_editorView, &ULEditorView::wordCountDidChange, m_parts.desk,
            &ULWindowDesk::updateDayProgress);

    QLabel *placeholder = ULMakeLabel(QRect(), m_paperView);
    placeholder->setObjectName(QStringLiteral("placeholderLabel"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setFont(ULTheme::sidebarFont());
    placeholder->setWordWrap(true);
    const auto colourPlaceholder = [label = placeholder, paper = m_paperView] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ULTheme::faintInkColor());
        label->setPalette(palette);
        paper->update();
    };
    colourPlaceholder();
    ULTheme::whenChanged(placeholder, colourPlaceholder);
    // The notice of another version stands above the editor, the editor under it.
    auto *pageColumn = new QWidget(m_paperView);
    auto *pageLayout = new QVBoxLayout(pageColumn);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(m_parts.conflicts->buildNotice(pageColumn));
    pageLayout->addWidget(m_editorView, 1);
    m_paperView->setContent(pageColumn, placeholder);
    pageColumn->lower();

    // The notices of problems found in the background go above the paper, whatever it shows:
    // a page, or no page at all.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("paperColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *notices = new ULNoticeBar(column);
    layout->addWidget(notices);
    layout->addWidget(m_paperView, 1);
    m_parts.pageEditor->setViews(m_editorView, placeholder, notices);
    return column;
}

void ULProjectWindowController::updateWindowTitle()
{
    QString title = m_project->title();
    if (const ULProjectItemPtr page = m_parts.pageEditor->currentItem())
        title = ULFormat(QStringLiteral("%@ \u2014 %@"), {title, page->title()});
    // "[*]" is where the edited mark goes; a literal one in a title is written twice.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    m_window->setWindowTitle(QStringLiteral("[*]") + title);
}

void ULProjectWindowController::showWindow()
{
    if (!m_frameRestored && !m_shownOnce) {
        // The content is 1100 x 720; a menu bar added since the window was built goes on top.
        QWidget *bar = m_window->menuWidget();
        const int barHeight = bar && !bar->isHidden() ? bar->sizeHint().height() : 0;
        m_window->resize(ContentWidth, ContentHeight + barHeight);
    }
    const bool first = !m_shownOnce;
    m_shownOnce = true;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (first) {
        // The selection was scrolled to while the sidebar had no size yet: it opens at its top,
        // the Book heading in view, unless the selected row is further down than that shows.
        ULSidebarView *outline = m_parts.sidebar->outlineView();
        outline->scrollToTop();
        const QModelIndex selected = outline->selectedIndex();
        if (selected.isValid() &&
            !outline->viewport()->rect().contains(outline->visualRect(selected)))
            outline->scrollTo(selected);
        // The writer opened the notebook to write: the first key goes into the open page, and
        // the Format items answer at once.
        ULPageTextView *text = m_editorView->textView();
        if (m_parts.pageEditor->currentItem() && text && text->isVisible())
            text->setFocus(Qt::ActiveWindowFocusReason);
    }
}
// Leaving a page whose changes could not be written would throw them away: the page stays open,
// with its row selected again when it still has one.
bool ULProjectWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        windowActivated();
        break;
    case QEvent::WindowDeactivate:
        windowDeactivated();
        break;
    case QEvent::Close:
        if (!windowShouldClose()) {
            event->ignore();
            return true;
        }
        windowWillClose();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ULProjectWindowController::windowActivated()
{
    const bool returnFromOwnBox = m_deactivatedByOwnBox;
    m_deactivatedByOwnBox = false;
    // Closing one of the window's own boxes brings nobody back from another program.
    if (returnFromOwnBox)
        return;
    // The tree and the page were read a moment ago, and the folders are watched since.
    if (!std::exchange(m_activatedOnce, true))
        return;
    // Not under the event that activates: a rebuild must never run inside a selection change
    // or an alert that is still unwinding.
    m_activationTimer->start();
}

void ULProjectWindowController::refreshAfterActivation()
{
    if (m_parts.sidebar->isEditingName() || m_parts.sidebar->sections().isEmpty() ||
        m_parts.pageEditor->isSaving() || m_alertDepth > 0)
        return;
    // Another program may have written the open page while the window was away.
    m_parts.pageEditor->session()->checkOutside();
    // The folders are watched: what came, went or was renamed meanwhile is known already, and
    // a page changed in place shows in its file's stamp. A notebook of 100,000 pages is not
    // rebuilt for nothing at every return to the front.
    if (m_parts.sidebar->sidebarMayBeStale())
        m_parts.sidebar->refreshSidebar();
}

void ULProjectWindowController::windowDeactivated()
{
    QWidget *active = QApplication::activeWindow();
    m_deactivatedByOwnBox =
        m_alertDepth > 0 || (active && active != m_window && active->parentWidget() &&
                             active->parentWidget()->window() == m_window);
    m_parts.pageEditor->saveQuietly();
}

bool ULProjectWindowController::windowShouldClose()
{
    if (m_parts.pageEditor->saveCurrentItem())
        return true;
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText = ULLocalizedString(QStringLiteral("Fermer sans enregistrer ?"));
    alert.informativeText = ULLocalizedString(QStringLiteral(
        "Les dernières modifications de cette page n'ont pas pu être enregistrées."));
    alert.buttons = {ULLocalizedString(QStringLiteral("Ne pas fermer")),
                     ULLocalizedString(QStringLiteral("Fermer quand même"))};
    return runAlert(alert) == ULAlert::SecondButton;
}

void ULProjectWindowController::windowWillClose()
{
    m_parts.pageEditor->windowClosing();
    if (!m_parts.backups->backups()->isReadOnly())
        m_parts.history->history()->flush(QStringLiteral("close"));
    m_parts.backups->backups()->windowClosing();
    emit projectWindowWillClose(this);
}

int ULProjectWindowController::runAlert(const ULAlert &alert)
{
    ++m_alertDepth;
    const int answer = alert.run(m_window);
    --m_alertDepth;
    return answer;
}

void ULProjectWindowController::presentError(const ULError &error)
{
    ++m_alertDepth;
    ULAlert::presentError(error, m_window);
    --m_alertDepth;
}
