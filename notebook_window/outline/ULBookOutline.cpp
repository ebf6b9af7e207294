/*
 * Shows a section's pages as a table in the paper's place and carries out what is edited or
 * dragged in it. Rows come from the sidebar's lists through reload; a field edited in the model
 * comes back to writeField, and a dragged chapter goes by moveRequested to moveChapter. Beside
 * this, the statuses shown in the sidebar are read on a pool thread and handed over on the GUI
 * thread, where alone m_knownStatuses is replaced. A cancel flag and a generation number keep an
 * overtaken reading from being applied.
 */
#include "ULBookOutline.h"
#include "ULEditorView.h"

#include "ULAlert.h"
#include "ULBookShape.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULOutlineModel.h"
#include "ULOutlineView.h"
#include "ULPageFields.h"
#include "ULPageMoves.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULPaperView.h"
#include "ULProjectWindowController.h"
#include "ULSidebarModel.h"
#include "ULSidebarSection.h"
#include "ULSidebarView.h"
#include "ULStatusesDialog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>

namespace {

// What a field edit is named in the page's history.
const QString HistoryEvent = QStringLiteral("outline");

} // namespace

// The controller's sidebar, page editor and paper must exist already, as all are used here.
ULBookOutline::ULBookOutline(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller)
{
    setObjectName(QStringLiteral("bookOutline"));
    setProperty("ulCommands", true);
    m_model = new ULOutlineModel(this);
    m_model->setStatuses(ULPageStatuses::ofNotebook(controller->project()->folderPath()));
    // The model writes nothing itself: it passes each edit here and learns from the result whether
    // it was written.
    m_model->setFieldEditor([this](const ULProjectItemPtr &page, const QString &key,
                                   const QString &value) { return writeField(page, key, value); });

    // In the paper's column, in the paper's place: the notices above stay in sight.
    QWidget *paper = controller->paperView();
    QWidget *column = paper->parentWidget();
    // The column owns the view, so it goes with the window's widgets and not with this object.
    m_view = new ULOutlineView(m_model, column);
    m_view->hide();
    if (auto *layout = qobject_cast<QBoxLayout *>(column->layout()))
        layout->insertWidget(layout->indexOf(paper) + 1, m_view, 1);

    // Each call of scheduleReload starts the 200 ms again: changes at 0, 150 and 300 ms give one
    // reload, at 500 ms.
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(200);
    connect(m_reloadTimer, &QTimer::timeout, this, &ULBookOutline::reload);
    // The sidebar is rebuilt at every change of the folders (a page added, renamed, moved):
    // the outline follows it, as it does the open page's saves.
    connect(controller->sidebar()->model(), &QAbstractItemModel::modelReset, this,
            &ULBookOutline::scheduleReload);
    // Connected apart from the reload because the sidebar's marks are wanted even while the
    // outline is hidden, when scheduleReload does nothing.
    connect(controller->sidebar()->model(), &QAbstractItemModel::modelReset, this,
            &ULBookOutline::readSidebarStatuses);
    connect(controller->pageEditor()->session(), &ULPageSession::contentsWritten, this,
            &ULBookOutline::scheduleReload);
    connect(m_view, &ULOutlineView::sectionChosen, this, [this] {
        m_view->showBookOrder();
        reload();
    });
    connect(m_view, &ULOutlineView::openRequested, this, &ULBookOutline::openPage);
    // A page clicked in the sidebar is a page to read: the outline gives it the place.
    connect(controller->sidebar()->outlineView(), &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) {
                // Only a click is listened to, not a change of selection, so a selection made by
                // code does not close the outline; a click on another kind of row leaves it open
                // too.
                const auto kind =
                    ULSidebarObject::Kind(index.data(ULSidebarModel::KindRole).toInt());
                if (kind == ULSidebarObject::Page || kind == ULSidebarObject::Reference)
                    setShown(false);
            });
    connect(m_view, &ULOutlineView::leaveRequested, this, [this] { setShown(false); });
    connect(m_model, &ULOutlineModel::moveRequested, this, &ULBookOutline::moveRequested);
    controller->window()->installEventFilter(this);
    // The model's request is relayed through this object's own signal, so others can hear of it as
    // well; the move itself is done here.
    connect(this, &ULBookOutline::moveRequested, this, &ULBookOutline::moveChapter);
}

bool ULBookOutline::eventFilter(QObject *watched, QEvent *event)
{
    // Focus mode is the page alone on the screen: the outline gives it back its place.
    if (watched == m_controller->window() && event->type() == QEvent::WindowStateChange &&
        isShown() && m_controller->focusMode()->isActive())
        setShown(false);
    // The event is only watched, never consumed, so the window still handles its own state change.
    return QObject::eventFilter(watched, event);
}

// The controller's own destructor has deleted the window (and the view with it) by the time
// its children go: nothing of it is touched here.
ULBookOutline::~ULBookOutline()
{
    // A reading still under way stops at its next page. The worker shares ownership of the flag,
    // so it can look at it after this object is gone.
    if (m_statusCancel)
        *m_statusCancel = true;
}

void ULBookOutline::readSidebarStatuses()
{
    // Gathered here, on the GUI thread, because the sidebar's lists must not be walked from the
    // worker.
    QList<ULProjectItemPtr> pages;
    for (const ULSidebarSectionPtr &section : m_controller->sidebar()->sections()) {
        if (section && !section->isTagSection)
            pages += section->items;
    }
    if (m_statusCancel)
        *m_statusCancel = true;
    // A new flag for each reading: putting the old one back to false would set the cancelled
    // worker going again.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_statusCancel = cancel;
    // The flag alone is not enough, since a worker may have queued its result before being
    // cancelled. If reading 5 is queued when reading 6 starts, 5 no longer equals
    // m_statusGeneration and is dropped.
    const quint64 generation = ++m_statusGeneration;
    QPointer<ULBookOutline> guard(this);
    // The worker gets its own copies of the pages' list and of the known statuses, and touches no
    // member of this object.
    QThreadPool::globalInstance()->start([pages, known = m_knownStatuses, cancel, guard,
                                          generation] {
        QHash<QString, KnownStatus> found;
        found.reserve(pages.size());
        for (const ULProjectItemPtr &page : pages) {
            if (*cancel)
                return;
            const QString path = page->filePath();
            // The stamp is taken before the file is read: a change in between leaves the older
            // stamp here, so the next reading sees a difference and reads the file again.
            KnownStatus status{ULFileSystem::stampOf(path), QString()};
            const auto there = known.constFind(path);
            if (there != known.constEnd() && there->stamp == status.stamp && status.stamp.exists)
                status.status = there->status;
            else if (status.stamp.exists)
                status.status = page->readFrontMatter().value(QLatin1String(ULPageFields::Status));
            // Pages without a status are kept too, so that an unchanged one is not read again next
            // time.
            found.insert(path, status);
        }
        QMetaObject::invokeMethod(
            // The guard is looked at on the GUI thread alone: the outline may go meanwhile.
            qApp,
            [guard, generation, found] {
                if (!guard || generation != guard->m_statusGeneration)
                    return;
                // Replaced whole, so pages that have left the sidebar drop out.
                guard->m_knownStatuses = found;
                QHash<QString, QString> statusOfPath;
                for (auto it = found.cbegin(); it != found.cend(); ++it) {
                    if (!it->status.isEmpty())
                        statusOfPath.insert(it.key(), it->status);
                }
                guard->m_controller->sidebar()->model()->setPageStatuses(
                    statusOfPath, guard->m_model->statuses());
            },
            Qt::QueuedConnection);
    });
}

bool ULBookOutline::isShown() const
{
    // Asks whether the view was hidden by itself, not whether it can be seen: the answer stays
    // true while the window is minimized.
    return !m_view->isHidden();
}

void ULBookOutline::setShown(bool shown)
{
    if (shown == isShown())
        return;
    QWidget *paper = m_controller->paperView();
    if (shown) {
        // Changes are not followed while the outline is hidden, so the rows must be made again
        // before it appears.
        reload();
        paper->hide();
        m_view->show();
        const ULProjectItemPtr open = m_controller->pageEditor()->currentItem();
        m_view->focusRow(open ? open->filePath() : QString());
        return;
    }
    m_view->hide();
    paper->show();
    if (m_controller->editorView()->textView() && m_controller->pageEditor()->currentItem())
        m_controller->editorView()->textView()->setFocus(Qt::OtherFocusReason);
}

void ULBookOutline::scheduleReload()
{
    if (isShown())
        m_reloadTimer->start();
}

void ULBookOutline::reload()
{
    // A reload made directly also answers for the one still waiting on the timer.
    m_reloadTimer->stop();
    const ULSection section = m_view->section();
    QList<ULProjectItemPtr> pages;
    // The sidebar's pages, already listed: nothing is read from the folder here.
    const auto &sections = m_controller->sidebar()->sections();
    // A section the sidebar does not have, or has as null, gives an empty table.
    if (ULSectionIndex(section) < sections.size() && sections.at(ULSectionIndex(section)))
        pages = sections.at(ULSectionIndex(section))->items;
    m_model->setPages(section, pages, m_controller->project()->folderPath());
}

void ULBookOutline::toggleOutline()
{
    setShown(!isShown());
}

bool ULBookOutline::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    if (action == "toggleOutline") {
        // The check mark is set whenever the menu asks, so it follows the outline however it was
        // opened or closed.
        item->setCheckable(true);
        item->setChecked(isShown());
        return !m_controller->focusMode()->isActive();
    }
    return true;
}

bool ULBookOutline::writeField(const ULProjectItemPtr &page, const QString &key,
                               const QString &value)
{
    const QString folder = m_controller->project()->folderPath();
    ULError error;
    const ULProjectItemPtr open = m_controller->pageEditor()->currentItem();
    // Compared as files, since the row and the editor may hold different objects for the same
    // page.
    if (open && open->isSameFileAsItem(page.get())) {
        // The open page: its unsaved text written first, then the field through its session,
        // which takes the file so changed as its own.
        ULPageSession *session = m_controller->pageEditor()->session();
        if (session->isDirty() && !m_controller->pageEditor()->saveCurrentItem())
            return false;
        if (!session->writeField(key, value, &error)) {
            ULAlert::presentError(error, m_view->window());
            return false;
        }
    } else {
        const QStringList paths{page->filePath()};
        // The order matters: the first signal lets the history read the page's old text, the
        // second records the new one. When the write fails the second is not sent.
        emit m_controller->pagesWillBeRewritten(paths);
        if (!ULPageFields::writeField(page->filePath(), folder, key, value, &error)) {
            ULAlert::presentError(error, m_view->window());
            return false;
        }
        emit m_controller->pagesRewritten(paths, HistoryEvent);
    }
    // The sidebar's marks show the statuses.
    if (key == QLatin1String(ULPageFields::Status))
        readSidebarStatuses();
    return true;
}

bool ULBookOutline::moveChapter(const ULProjectItemPtr &page, qsizetype index)
{
    // The sidebar's move: one plan, one snapshot, one step to undo, the open page kept.
    const bool moved = page && m_controller->bookShape()->movePageInBook(page, index);
    // Done whether or not the move succeeded, so that the table shows the sidebar's order again
    // after a refusal.
    reload();
    return moved;
}

void ULBookOutline::openPage(const ULProjectItemPtr &page)
{
    if (!page)
        return;
    const QString path = page->filePath();
    // The paper must be back before the focus is given to its text view below.
    setShown(false);
    // Looked up by path, so that the object selected is the one the sidebar holds now.
    const ULProjectItemPtr row = m_controller->sidebar()->sectionItemForPath(path);
    if (row)
        m_controller->sidebar()->selectSidebarObject(row);
    if (m_controller->editorView()->textView())
        m_controller->editorView()->textView()->setFocus(Qt::OtherFocusReason);
}

void ULBookOutline::editStatuses()
{
    const QString folder = m_controller->project()->folderPath();
    ULStatusesDialog dialog(ULPageStatuses::ofNotebook(folder), m_view->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList statuses = dialog.statuses();
    ULError error;
    // The list is written before any page is touched: if it fails, the pages keep their statuses.
    if (!ULPageStatuses::write(folder, statuses, &error)) {
        ULAlert::presentError(error, m_view->window());
        return;
    }
    // Read back from the notebook, so that the model holds what the file now gives.
    m_model->setStatuses(ULPageStatuses::ofNotebook(folder));
    // The pages of a status renamed take the new name (those the sidebar's marks know of).
    const QHash<QString, QString> renamed = dialog.renames();
    if (!renamed.isEmpty()) {
        for (const ULSidebarSectionPtr &section : m_controller->sidebar()->sections()) {
            if (!section || section->isTagSection)
                continue;
            for (const ULProjectItemPtr &page : section->items) {
                // Taken once, before the renames are tried, so that they do not chain. With Draft
                // to Revised and Revised to Final, a Draft page becomes Revised and stops there.
                const QString status = m_knownStatuses.value(page->filePath()).status;
                for (auto it = renamed.cbegin(); it != renamed.cend(); ++it) {
                    if (status.compare(it.key(), Qt::CaseInsensitive) == 0 &&
                        !writeField(page, QLatin1String(ULPageFields::Status), it.value()))
                        return;
                }
            }
        }
        scheduleReload();
    }
    m_view->update();
    m_view->table()->viewport()->update();
    // Needed even when no status was renamed, because this is also how the sidebar's model
    // receives the new list.
    readSidebarStatuses();
    emit statusesChanged(m_model->statuses());
}
