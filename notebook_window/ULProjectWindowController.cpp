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
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrameAutosave.h"
#include "ULHardWrap.h"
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
#include "ULTheme.h"
#include "ULWritingDesk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QThreadPool>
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
    m_pageEditor = new ULPageEditor(this, m_project->folderPath(), autosaveDelayForNewWindows());
    m_windowDesk = new ULWindowDesk(this);
    pageSession()->setWritingDesk(m_windowDesk->desk());
    connect(m_pageEditor, &ULPageEditor::pageWillBeLeft, this,
            &ULProjectWindowController::leaveCurrentPageInHistory);
    connect(m_pageEditor, &ULPageEditor::pageChanged, this,
            &ULProjectWindowController::updateConflictNotice);
    connect(m_pageEditor, &ULPageEditor::titleChanged, this,
            &ULProjectWindowController::updateWindowTitle);
    connect(m_pageEditor, &ULPageEditor::pageSaved, this,
            &ULProjectWindowController::updateDayProgress);
    m_windowHistory = new ULWindowHistory(this);
    m_windowSearch = new ULWindowSearch(this);
    m_windowConflicts = new ULWindowConflicts(this, m_windowHistory);
    m_sidebar = new ULSidebarController(this);
    m_bookShape = new ULBookShape(this);
    connect(m_pageEditor, &ULPageEditor::notebookChanged, m_sidebar,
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
    m_windowBackups = new ULWindowBackups(this, m_window);
    connect(backups(), &ULNotebookBackups::becameReadOnly, this, [this]() {
        m_pageEditor->saveQuietly();
        m_pageEditor->applyReadOnlyState();
    });
    m_focusMode = new ULFocusMode({m_window, m_splitView, sidebarView(), m_paperView, m_editorView,
                                   m_frameAutosave,
                                   [this] {
                                       const ULProjectItemPtr page = currentItem();
                                       return page ? page->filePath() : QString();
                                   }},
                                  this);
    m_windowExport = new ULWindowExport(this);
    new ULBookOutline(this); // Affichage > Plan, in the paper's place while shown
    m_sidebar->reloadSidebarSelectingPath(QString(), std::nullopt);
    // The page that was open when the notebook was left, else the first chapter.
    if (const ULProjectItemPtr last = sectionItemForPath(m_pageEditor->lastOpenPage()))
        selectSidebarObject(ULSidebarObject(last));
    else
        m_sidebar->selectFirstChapter();
    updateDayProgress();
    m_sidebar->setUpFolderWatch();
    m_window->installEventFilter(this);
    lookForHardWrappedPages();
}

void ULProjectWindowController::lookForHardWrappedPages()
{
    if (!m_project->lineBreaks().isEmpty())
        return;
    connect(m_editorView, &ULEditorView::joinLinesOfferAnswered, this,
            &ULProjectWindowController::answerJoinLinesOffer, Qt::UniqueConnection);
    QStringList paths;
    for (const ULProjectItemPtr &item : m_project->itemsInSection(ULSection::Book))
        paths << item->filePath();
    const QString folder = m_project->folderPath();
    QPointer<ULProjectWindowController> guard(this);
    QThreadPool::globalInstance()->start([paths, folder, guard] {
        // A few chapters' beginnings tell how the book was written; no more is read.
        constexpr qsizetype PageBytes = 64 * 1024;
        constexpr qsizetype BookBytes = 1024 * 1024;
        QStringList bodies;
        qsizetype total = 0;
        for (const QString &path : paths) {
            if (total >= BookBytes)
                break;
            // Never a page whose real place is outside the notebook.
            if (!ULFileSystem::resolvesInside(path, folder))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.read(PageBytes);
            total += bytes.size();
            bodies << QString::fromUtf8(bytes);
        }
        const int width = ULHardWrap::wrapWidth(bodies);
        if (width <= 0)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [guard, width] {
                if (guard && guard->m_project->lineBreaks().isEmpty())
                    guard->m_editorView->offerToJoinLines(width);
            },
            Qt::QueuedConnection);
    });
}

void ULProjectWindowController::answerJoinLinesOffer(bool join)
{
    // The answer is the notebook's, written into projet.md, so that it is asked only once; the
    // pages' bytes are never changed for it.
    QAction choice;
    choice.setProperty("ulLineBreaks", join ? QStringLiteral("joints") : QStringLiteral("gardés"));
    chooseLineBreaks(&choice);
}

ULProjectWindowController::~ULProjectWindowController()
{
    m_pageEditor->windowClosing();
    pageSession()->setWritingDesk(nullptr);
    if (!backups()->isReadOnly())
        history()->flush(QStringLiteral("close"));
    pageSession()->close();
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

ULPageTextView *ULProjectWindowController::textView() const
{
    return m_editorView ? m_editorView->textView() : nullptr;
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

    m_splitView->addWidget(buildSidebar());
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

QWidget *ULProjectWindowController::buildSidebar()
{
    QWidget *column = m_sidebar->buildSidebar();
    qobject_cast<QVBoxLayout *>(column->layout())->insertWidget(0, buildSearchPanel());
    return column;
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
    connect(m_editorView, &ULEditorView::wordCountDidChange, this,
            &ULProjectWindowController::updateDayProgress);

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
    pageLayout->addWidget(m_windowConflicts->buildNotice(pageColumn));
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
    m_pageEditor->setViews(m_editorView, placeholder, notices);
    return column;
}

void ULProjectWindowController::updateWindowTitle()
{
    QString title = m_project->title();
    if (const ULProjectItemPtr page = currentItem())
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
        ULSidebarView *outline = m_sidebar->outlineView();
        outline->scrollToTop();
        const QModelIndex selected = outline->selectedIndex();
        if (selected.isValid() &&
            !outline->viewport()->rect().contains(outline->visualRect(selected)))
            outline->scrollTo(selected);
        // The writer opened the notebook to write: the first key goes into the open page, and
        // the Format items answer at once.
        if (currentItem() && textView() && textView()->isVisible())
            textView()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void ULProjectWindowController::selectionChanged()
{
    const ULSidebarObject node = selectedObject();
    if (!m_pageEditor->showObject(node)) {
        keepCurrentPageSelected();
        return;
    }
    if (node.kind() == ULSidebarObject::Tag)
        outlineView()->expand(sidebarModel()->indexForObject(node));
}

// Leaving a page whose changes could not be written would throw them away: the page stays open,
// with its row selected again when it still has one.
void ULProjectWindowController::keepCurrentPageSelected()
{
    const ULProjectItemPtr row =
        currentItem() ? sectionItemForPath(currentItem()->filePath()) : nullptr;
    if (row)
        m_pageEditor->setCurrentItem(row);
    m_sidebar->selectRowQuietly(row);
    updateWindowTitle();
}
void ULProjectWindowController::togglePreview()
{
    m_editorView->togglePreview();
}

bool ULProjectWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        windowDidBecomeKey();
        break;
    case QEvent::WindowDeactivate:
        windowDidResignKey();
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

void ULProjectWindowController::windowDidBecomeKey()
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
    if (m_sidebar->isEditingName() || sections().isEmpty() || m_pageEditor->isSaving() ||
        m_alertDepth > 0)
        return;
    // Another program may have written the open page while the window was away.
    pageSession()->checkOutside();
    // The folders are watched: what came, went or was renamed meanwhile is known already, and
    // a page changed in place shows in its file's stamp. A notebook of 100,000 pages is not
    // rebuilt for nothing at every return to the front.
    if (m_sidebar->sidebarMayBeStale())
        m_sidebar->refreshSidebar();
}

void ULProjectWindowController::windowDidResignKey()
{
    QWidget *active = QApplication::activeWindow();
    m_deactivatedByOwnBox =
        m_alertDepth > 0 || (active && active != m_window && active->parentWidget() &&
                             active->parentWidget()->window() == m_window);
    m_pageEditor->saveQuietly();
}

bool ULProjectWindowController::windowShouldClose()
{
    if (saveCurrentItem())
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
    m_pageEditor->windowClosing();
    if (!backups()->isReadOnly())
        history()->flush(QStringLiteral("close"));
    backups()->windowClosing();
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

// Forwarders to the parts.

ULWritingDesk *ULProjectWindowController::writingDesk() const
{
    return m_windowDesk->desk();
}

ULNotebookSearchPanel *ULProjectWindowController::searchPanel() const
{
    return m_windowSearch->panel();
}

QWidget *ULProjectWindowController::buildSearchPanel()
{
    return m_windowSearch->buildPanel(sidebarView(), outlineView());
}

ULNotebookHistory *ULProjectWindowController::history() const
{
    return m_windowHistory->history();
}

ULNotebookBackups *ULProjectWindowController::backups() const
{
    return m_windowBackups ? m_windowBackups->backups() : nullptr;
}

ULPageHistoryWindow *ULProjectWindowController::pageHistoryWindow() const
{
    return m_windowHistory->pageHistoryWindow();
}

ULDeletedPagesWindow *ULProjectWindowController::deletedPagesWindow() const
{
    return m_windowHistory->deletedPagesWindow();
}

bool ULProjectWindowController::restoreDeletedPage(const QString &page, const QByteArray &bytes)
{
    return m_windowHistory->restoreDeletedPage(page, bytes);
}

ULStatisticsWindow *ULProjectWindowController::statisticsWindow() const
{
    return m_windowDesk->statisticsWindow();
}

ULConflictNotice *ULProjectWindowController::conflictNotice() const
{
    return m_windowConflicts->notice();
}

ULConflictComparisonWindow *ULProjectWindowController::conflictComparisonWindow() const
{
    return m_windowConflicts->comparisonWindow();
}

void ULProjectWindowController::findInNotebook()
{
    m_windowSearch->findInNotebook();
}

void ULProjectWindowController::replaceAllInNotebook()
{
    m_windowSearch->replaceAllInNotebook();
}

void ULProjectWindowController::undoReplaceInNotebook()
{
    m_windowSearch->undoReplaceInNotebook();
}

void ULProjectWindowController::renameTagEverywhere(QAction *sender)
{
    m_windowSearch->renameTagEverywhere(sender);
}

void ULProjectWindowController::exportBook()
{
    m_windowExport->exportBook();
}

void ULProjectWindowController::showPageHistory()
{
    m_windowHistory->showPageHistory();
}

void ULProjectWindowController::showDeletedPages()
{
    m_windowHistory->showDeletedPages();
}

void ULProjectWindowController::editWritingGoals()
{
    m_windowDesk->editWritingGoals();
}

void ULProjectWindowController::showStatistics()
{
    m_windowDesk->showStatistics();
}

void ULProjectWindowController::backUpNotebook()
{
    m_windowBackups->backUpNotebook();
}

void ULProjectWindowController::restoreBackup()
{
    m_windowBackups->restoreBackup();
}

void ULProjectWindowController::leaveCurrentPageInHistory()
{
    m_windowHistory->leaveCurrentPage();
}

void ULProjectWindowController::updateConflictNotice()
{
    if (m_windowConflicts)
        m_windowConflicts->update();
}

void ULProjectWindowController::updateDayProgress()
{
    m_windowDesk->updateDayProgress();
}

void ULProjectWindowController::recordRenameInHistory(const QString &from,
                                                      const ULProjectItem &page)
{
    m_windowHistory->recordRename(from, page);
}

void ULProjectWindowController::recordTrashInHistory(const ULProjectItem &page, bool isOpen)
{
    m_windowHistory->recordTrash(page, isOpen);
}

// The sidebar's, kept here for their callers while the window's parts settle.
QWidget *ULProjectWindowController::sidebarView() const
{
    return m_sidebar->sidebarView();
}
ULSidebarView *ULProjectWindowController::outlineView() const
{
    return m_sidebar->outlineView();
}
ULSidebarModel *ULProjectWindowController::sidebarModel() const
{
    return m_sidebar->model();
}
QMenu *ULProjectWindowController::contextMenu() const
{
    return m_sidebar->contextMenu();
}
const QStringList &ULProjectWindowController::allTags() const
{
    return m_sidebar->allTags();
}
const QSet<QString> &ULProjectWindowController::expandedTags() const
{
    return m_sidebar->expandedTags();
}
bool ULProjectWindowController::isEditingName() const
{
    return m_sidebar->isEditingName();
}
const QList<ULSidebarSectionPtr> &ULProjectWindowController::sections() const
{
    return m_sidebar->sections();
}
void ULProjectWindowController::reloadSidebarData()
{
    m_sidebar->reloadSidebarData();
}
ULSidebarSectionPtr
ULProjectWindowController::buildTagSectionFromSections(const QList<ULSidebarSectionPtr> &nodes)
{
    return m_sidebar->buildTagSectionFromSections(nodes);
}
ULSidebarSectionPtr ULProjectWindowController::tagSection() const
{
    return m_sidebar->tagSection();
}
ULSidebarTagPtr ULProjectWindowController::sidebarTagNamed(const QString &name) const
{
    return m_sidebar->sidebarTagNamed(name);
}
ULProjectItemPtr ULProjectWindowController::sectionItemForPath(const QString &path) const
{
    return m_sidebar->sectionItemForPath(path);
}
ULSidebarObject ULProjectWindowController::selectedObject() const
{
    return m_sidebar->selectedObject();
}
void ULProjectWindowController::selectSidebarObject(const ULSidebarObject &object)
{
    m_sidebar->selectSidebarObject(object);
}
void ULProjectWindowController::reloadSidebarSelectingPath(const QString &path,
                                                           std::optional<ULSection> section)
{
    m_sidebar->reloadSidebarSelectingPath(path, section);
}
void ULProjectWindowController::refreshSidebar()
{
    m_sidebar->refreshSidebar();
}
void ULProjectWindowController::selectFirstChapter()
{
    m_sidebar->selectFirstChapter();
}
void ULProjectWindowController::createItemInSection(ULSection section)
{
    m_sidebar->createItemInSection(section);
}
ULSidebarObject ULProjectWindowController::targetObjectForSender(QAction *sender) const
{
    return m_sidebar->targetObjectForSender(sender);
}
ULProjectItemPtr ULProjectWindowController::targetItemForSender(QAction *sender) const
{
    return m_sidebar->targetItemForSender(sender);
}
void ULProjectWindowController::trashSelectedItem(QAction *sender)
{
    m_sidebar->trashSelectedItem(sender);
}
