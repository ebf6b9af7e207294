#include "ULWindowDesk.h"
#include "ULWindowBackups.h"

#include "ULDayProgressView.h"
#include "ULDeskStatistics.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULGoalsDialog.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookBackups.h"
#include "ULNoticeBar.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULProjectWindowController.h"
#include "ULStatisticsWindow.h"
#include "ULWritingDesk.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include <memory>

ULWindowDesk::ULWindowDesk(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller),
      m_desk(std::make_unique<ULWritingDesk>(*controller->project()))
{
    setProperty("ulCommands", true);
    m_desk->whenJournalChanged([this] { journalChanged(); });
}

// The statistics window asks for its figures while it lives; it does not outlive the desk.
ULWindowDesk::~ULWindowDesk()
{
    delete m_statisticsWindow;
}

ULStatisticsWindow *ULWindowDesk::statisticsWindow() const
{
    return m_statisticsWindow;
}

bool ULWindowDesk::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    return !(m_controller->windowBackups()->backups()->isReadOnly() &&
             ULNotebookBackups::writesNotebook(action));
}

void ULWindowDesk::updateDayProgress()
{
    ULEditorView *editor = m_controller->editorView();
    if (!editor)
        return;
    // Words typed count before their save: the bar follows the writer, the journal the disk.
    qint64 unsaved = 0;
    if (m_controller->pageEditor()->currentItem() &&
        !m_controller->pageEditor()->session()->isReadOnly() &&
        m_controller->pageEditor()->session()->isDirty())
        unsaved = qint64(m_controller->editorView()->textView()->wordCount()) -
                  m_controller->pageEditor()->session()->wordsOnDisk();
    const qint64 unsavedBook =
        m_controller->pageEditor()->currentItem() &&
                m_controller->pageEditor()->currentItem()->section() == ULSection::Book
            ? unsaved
            : 0;
    const ULWritingGoals goals = m_desk->goals();
    const ULGoalProgress progress = m_desk->progress(unsaved, unsavedBook);

    ULDayProgressView *bar = editor->dayProgressView();
    bar->setHasGoal(goals.dailyWords > 0 || goals.bookWords > 0);
    bar->setProgress(progress.fraction,
                     goals.dailyWords > 0 ? progress.dailyGoalMet : progress.bookGoalMet);
    bar->setWarning(!m_desk->journalError().isNull());

    QString text = ULGoalProgressText(goals, progress);
    if (goals.dailyWords <= 0) {
        const QString today = ULFormat(
            ULLocalizedString(QStringLiteral("Écrits aujourd'hui : %@")),
            {QLocale(ULLocalization::localeIdentifier()).toString(progress.writtenToday)});
        text = text.isEmpty() ? today : text + u'\n' + today;
    }
    if (!m_desk->journalError().isNull())
        text += ULFormat(ULLocalizedString(QStringLiteral(
                             "\n\nLe journal d'écriture de ce carnet ne peut pas être "
                             "enregistré : %@\nVos pages, elles, sont bien enregistrées.")),
                         {m_desk->journalError().description});
    bar->setToolTip(text);
    tellOfJournal();
    editor->wordCountLabel()->setToolTip(text);
}

void ULWindowDesk::editWritingGoals()
{
    const std::optional<ULWritingGoals> goals =
        ULGoalsDialog::ask(m_desk->goals(), m_desk->journal().today(), m_controller->window());
    if (!goals || *goals == m_desk->goals())
        return;
    // A journal that cannot be written keeps them in memory and says so beside the count.
    (void)m_desk->setGoals(*goals);
    updateDayProgress();
}

// Told once for each new cause, above the page; gone when the journal is written again.
void ULWindowDesk::tellOfJournal()
{
    const ULError error = m_desk->journalError();
    if (error.isNull()) {
        if (!m_journalToldError.isEmpty())
            m_controller->pageEditor()->noticeBar()->dismiss(QStringLiteral("journal"));
        m_journalToldError.clear();
        return;
    }
    if (error.description == m_journalToldError)
        return;
    m_journalToldError = error.description;
    m_controller->pageEditor()->noticeBar()->showNotice(
        QStringLiteral("journal"),
        ULFormat(ULLocalizedString(QStringLiteral(
                     "Le journal d'écriture de ce carnet ne peut pas être enregistré : %@\n"
                     "Vos pages, elles, sont bien enregistrées ; les mots écrits sont gardés "
                     "en attendant.")),
                 {error.description}));
}

void ULWindowDesk::journalChanged()
{
    updateDayProgress();
    if (m_statisticsWindow)
        m_statisticsWindow->refresh();
}

void ULWindowDesk::showStatistics()
{
    // Today's words include the open page as the writer sees it: it is written first. A page
    // that cannot be written has been told of, and the statistics are shown all the same.
    (void)m_controller->pageEditor()->saveCurrentItem();
    // What other computers wrote since the journal was last read comes in on its own pass.
    m_desk->reloadJournal();
    if (m_statisticsWindow) {
        m_statisticsWindow->refresh();
        m_statisticsWindow->raise();
        m_statisticsWindow->activateWindow();
        return;
    }
    QString title = m_controller->project()->title().trimmed();
    if (title.isEmpty())
        title = ULFileSystem::lastComponent(m_controller->project()->folderPath());
    // A journal that cannot be read is told once for this window, on the next pass rather
    // than under the refresh that met it; the window shows what could be computed.
    auto told = std::make_shared<bool>(false);
    // The window's own journal holds the counts its file may not have taken yet (a journal
    // that could not be written): the statistics are computed over it, on the desk's clock.
    auto provider = [this, told](int days) {
        if (!m_desk) {
            ULError error;
            ULWritingStatistics statistics = ULComputeWritingStatistics(
                *m_controller->project(), days, QDate::currentDate(), &error);
            if (!error.isNull() && !*told) {
                *told = true;
                QTimer::singleShot(0, this, [this, error] { m_controller->presentError(error); });
            }
            return statistics;
        }
        const ULJournal &journal = m_desk->journal();
        return ULComputeWritingStatistics(*m_controller->project(), journal.data(), days,
                                          journal.today());
    };
    auto *window = new ULStatisticsWindow(title, provider, m_controller->window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // While it is open it follows the writing: each save of the page is counted on the next
    // pass, once the save has finished with the journal.
    connect(m_controller->pageEditor()->session(), &ULPageSession::contentsWritten, window,
            &ULStatisticsWindow::refresh, Qt::QueuedConnection);
    m_statisticsWindow = window;
    window->show();
}
