#include "ULProjectWindowController.h"

#include "ULNotebookBackups.h"

#include "ULAlert.h"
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
    m_desk = std::make_unique<ULWritingDesk>(*m_project);
    m_tagCache = std::make_unique<ULPageTagCache>();
    m_session = new ULPageSession(m_project->folderPath(), autosaveDelayForNewWindows(), this);
    m_session->setWritingDesk(m_desk.get());
    m_desk->whenJournalChanged([this] { journalChanged(); });
    connect(m_session, &ULPageSession::autosaveDue, this, &ULProjectWindowController::autosaveDue);
    connect(m_session, &ULPageSession::reloaded, this, &ULProjectWindowController::pageReloaded);
    connect(m_session, &ULPageSession::followedRename, this,
            &ULProjectWindowController::pageFollowedRename);
    setUpHistory();
    m_refreshTimer = singleShotTimer(this, 0);
    connect(m_refreshTimer, &QTimer::timeout, this, &ULProjectWindowController::refreshSidebar);
    m_renameTimer = singleShotTimer(this, 0);
    connect(m_renameTimer, &QTimer::timeout, this, &ULProjectWindowController::finishRename);
    m_activationTimer = singleShotTimer(this, 0);
    connect(m_activationTimer, &QTimer::timeout, this,
            &ULProjectWindowController::refreshAfterActivation);
    m_saveRetryTimer = singleShotTimer(this, SaveRetryInterval);
    connect(m_saveRetryTimer, &QTimer::timeout, this, &ULProjectWindowController::retrySave);

    m_window = new QMainWindow;
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setProperty("ulController", QVariant::fromValue<QObject *>(this));
    m_window->setWindowFilePath(m_project->folderPath());
    m_window->resize(ContentWidth, ContentHeight);

    buildWindow();
    new ULPageLinks(this, [this](const ULAlert &alert) { return runAlert(alert); });
    m_backups = new ULNotebookBackups(m_project->folderPath(), m_window, this);
    m_backups->takeLock([this](const ULAlert &alert) { return runAlert(alert); });
    // A backup that fails is a problem found in the background: one notice, above the paper,
    // which stays until a backup succeeds or the writer closes it.
    connect(m_backups, &ULNotebookBackups::backupFinished, this,
            [this](bool, const QString &error) {
                if (error.isEmpty())
                    m_noticeBar->dismiss(QStringLiteral("backup"));
                else
                    m_noticeBar->showNotice(
                        QStringLiteral("backup"),
                        ULLocalizedString("La sauvegarde du carnet a échoué : %1").arg(error));
            });
    connect(m_backups, &ULNotebookBackups::becameReadOnly, this, [this]() {
        savePage(false);
        applyReadOnlyState();
    });
    setUpFocusMode();
    reloadSidebarSelectingPath(QString(), -1);
    selectFirstChapter();
    updateDayProgress();
    setUpFolderWatch();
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
    for (const ULProjectItemPtr &item : m_project->itemsInSection(ULSectionBook))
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
    disconnect(m_session, nullptr, this, nullptr);
    m_session->setWritingDesk(nullptr);
    if (!m_backups->isReadOnly())
        m_history->flush(QStringLiteral("close"));
    m_session->close();
    m_window->removeEventFilter(this);
    if (isInFocusMode()) {
        textView()->removeEventFilter(this);
        textView()->viewport()->removeEventFilter(this);
    }
    // The window's views must not call back into a controller that is going away.
    m_editorView->setTagFieldDelegate(nullptr);
    disconnect(m_editorView, nullptr, this, nullptr);
    disconnect(m_outlineView, nullptr, this, nullptr);
    if (m_outlineView->selectionModel())
        disconnect(m_outlineView->selectionModel(), nullptr, this, nullptr);
    disconnect(m_outlineView->rowDelegate(), nullptr, this, nullptr);
    if (m_window->isVisible())
        m_frameAutosave->save();
    delete m_window;
}

void ULProjectWindowController::setAutosaveDelayForNewWindows(int milliseconds)
{
    autosaveDelayForNewWindows() = milliseconds > 0 ? milliseconds : AutosaveDelay;
}

ULProjectItemPtr ULProjectWindowController::currentItem() const
{
    return m_session->item();
}

bool ULProjectWindowController::isDirty() const
{
    return m_session->isDirty();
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
    m_sidebarView = new QWidget;
    m_sidebarView->setObjectName(QStringLiteral("sidebarView"));
    auto *layout = new QVBoxLayout(m_sidebarView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The divider stops at 170 and 420 points; the editor side keeps at least 320.
    m_sidebarView->setMinimumWidth(MinimumSidebarWidth);
    m_sidebarView->setMaximumWidth(MaximumSidebarWidth);

    m_outlineView = new ULSidebarView(m_sidebarView);
    m_model = new ULSidebarModel(this);
    m_outlineView->setModel(m_model);
    layout->addWidget(buildSearchPanel());
    layout->addWidget(m_outlineView, 1);
    m_contextMenu = buildContextMenu();

    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading)
            selectionChanged();
    });
    connect(m_outlineView, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { outlineExpansionChanged(index, true); });
    connect(m_outlineView, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { outlineExpansionChanged(index, false); });
    connect(m_outlineView, &QAbstractItemView::doubleClicked, this,
            &ULProjectWindowController::outlineDoubleClicked);
    connect(m_outlineView, &ULSidebarView::contextMenuRequested, this,
            &ULProjectWindowController::showContextMenu);
    // Delete in the sidebar throws the chosen page away, after its question; only there, as in
    // the text and in a title being renamed the key deletes characters.
    auto *trashKey = new QAction(m_outlineView);
    trashKey->setShortcut(QKeySequence::Delete);
    trashKey->setShortcutContext(Qt::WidgetShortcut);
    m_outlineView->addAction(trashKey);
    connect(trashKey, &QAction::triggered, this, [this] { trashSelectedItem(); });
    ULSidebarRowDelegate *rows = m_outlineView->rowDelegate();
    connect(rows, &ULSidebarRowDelegate::addButtonClicked, this,
            &ULProjectWindowController::addItemInSection);
    connect(rows, &ULSidebarRowDelegate::titleEditingStarted, this,
            &ULProjectWindowController::titleEditingStarted);
    connect(rows, &ULSidebarRowDelegate::titleEditingEnded, this,
            &ULProjectWindowController::titleEditingEnded);
    return m_sidebarView;
}

QMenu *ULProjectWindowController::buildContextMenu()
{
    auto *menu = new QMenu(ULLocalizedString(QStringLiteral("Élément")), m_outlineView);
    const auto addItem = [this, menu](const char *title, const char *action,
                                      void (ULProjectWindowController::*slot)(QAction *)) {
        QAction *item = menu->addAction(ULLocalizedString(QString::fromUtf8(title)));
        item->setProperty("ulAction", QByteArray(action));
        connect(item, &QAction::triggered, this, [this, item, slot] { (this->*slot)(item); });
    };
    addItem("Renommer", "renameSelectedItem", &ULProjectWindowController::renameSelectedItem);
    addItem("Afficher dans le gestionnaire de fichiers", "showInFileManager",
            &ULProjectWindowController::showInFileManager);
    addItem("Renommer le tag partout…", "renameTagEverywhere",
            &ULProjectWindowController::renameTagEverywhere);
    menu->addSeparator();
    addItem("Mettre à la corbeille", "trashSelectedItem",
            &ULProjectWindowController::trashSelectedItem);
    return menu;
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
    m_editorView->setTagFieldDelegate(this);
    connect(m_editorView, &ULEditorView::textDidChange, this,
            &ULProjectWindowController::contentDidChange);
    connect(m_editorView, &ULEditorView::tagsDidChange, this,
            &ULProjectWindowController::contentDidChange);
    connect(m_editorView, &ULEditorView::tagsDidEndEditing, this,
            &ULProjectWindowController::tagsDidChange);
    connect(m_editorView, &ULEditorView::wordCountDidChange, this,
            &ULProjectWindowController::updateDayProgress);

    m_placeholderLabel = ULMakeLabel(QRect(), m_paperView);
    m_placeholderLabel->setObjectName(QStringLiteral("placeholderLabel"));
    m_placeholderLabel->setAlignment(Qt::AlignCenter);
    m_placeholderLabel->setFont(ULTheme::sidebarFont());
    m_placeholderLabel->setWordWrap(true);
    const auto colourPlaceholder = [label = m_placeholderLabel, paper = m_paperView] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ULTheme::faintInkColor());
        label->setPalette(palette);
        paper->update();
    };
    colourPlaceholder();
    ULTheme::whenChanged(m_placeholderLabel, colourPlaceholder);
    // The notice of another version stands above the editor, the editor under it.
    auto *pageColumn = new QWidget(m_paperView);
    auto *pageLayout = new QVBoxLayout(pageColumn);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_conflictNotice = new ULConflictNotice(pageColumn);
    pageLayout->addWidget(m_conflictNotice);
    pageLayout->addWidget(m_editorView, 1);
    connect(m_conflictNotice, &ULConflictNotice::compareRequested, this,
            &ULProjectWindowController::compareVersions);
    connect(m_conflictNotice, &ULConflictNotice::keepThisRequested, this,
            &ULProjectWindowController::keepThisVersion);
    connect(m_conflictNotice, &ULConflictNotice::keepOtherRequested, this,
            &ULProjectWindowController::keepOtherVersion);
    connect(m_conflictNotice, &ULConflictNotice::keepBothRequested, this,
            &ULProjectWindowController::keepBothVersions);
    m_paperView->setContent(pageColumn, m_placeholderLabel);
    pageColumn->lower();

    // The notices of problems found in the background go above the paper, whatever it shows:
    // a page, or no page at all.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("paperColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_noticeBar = new ULNoticeBar(column);
    layout->addWidget(m_noticeBar);
    layout->addWidget(m_paperView, 1);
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

void ULProjectWindowController::setDocumentEdited(bool edited)
{
    m_window->setWindowModified(edited);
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
        m_outlineView->scrollToTop();
        const QModelIndex selected = m_outlineView->selectedIndex();
        if (selected.isValid() &&
            !m_outlineView->viewport()->rect().contains(m_outlineView->visualRect(selected)))
            m_outlineView->scrollTo(selected);
        // The writer opened the notebook to write: the first key goes into the open page, and
        // the Format items answer at once.
        if (currentItem() && textView() && textView()->isVisible())
            textView()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void ULProjectWindowController::showContextMenu(const QModelIndex &, const QPoint &position)
{
    for (QAction *item : m_contextMenu->actions()) {
        if (!item->isSeparator())
            item->setEnabled(validateMenuItem(item));
    }
    m_outlineView->setContextMenuOpen(true);
    m_contextMenu->exec(position);
    m_outlineView->setContextMenuOpen(false);
}

void ULProjectWindowController::outlineDoubleClicked(const QModelIndex &index)
{
    const ULSidebarObject::Kind kind = m_model->objectAtIndex(index).kind();
    if (kind == ULSidebarObject::Page || kind == ULSidebarObject::Reference)
        textView()->setFocus(Qt::OtherFocusReason);
}

void ULProjectWindowController::togglePreview()
{
    m_editorView->togglePreview();
}

bool ULProjectWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (isInFocusMode() && watched != m_window) {
        focusModeInput(watched, event);
        return QObject::eventFilter(watched, event);
    }
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        windowDidBecomeKey();
        break;
    case QEvent::WindowDeactivate:
        windowDidResignKey();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Coming back from focus mode: the dividers and the scroll once the frame is back.
        if (m_focusRestore)
            m_focusRestoreTimer->start();
        break;
    case QEvent::WindowStateChange:
        // Full screen ended from elsewhere (the Window menu, the window manager): the panels
        // come back with it.
        if (isInFocusMode() &&
            !(m_window->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized)))
            setFocusMode(false);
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
    if (m_editingName || sections().isEmpty() || m_saving || m_alertDepth > 0)
        return;
    // Another program may have written the open page while the window was away.
    m_session->checkOutside();
    // The folders are watched: what came, went or was renamed meanwhile is known already, and
    // a page changed in place shows in its file's stamp. A notebook of 100,000 pages is not
    // rebuilt for nothing at every return to the front.
    if (sidebarMayBeStale())
        refreshSidebar();
}

void ULProjectWindowController::windowDidResignKey()
{
    QWidget *active = QApplication::activeWindow();
    m_deactivatedByOwnBox =
        m_alertDepth > 0 || (active && active != m_window && active->parentWidget() &&
                             active->parentWidget()->window() == m_window);
    savePage(false);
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
    m_session->stopAutosave();
    m_saveRetryTimer->stop();
    if (!m_backups->isReadOnly())
        m_history->flush(QStringLiteral("close"));
    m_backups->windowClosing();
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
