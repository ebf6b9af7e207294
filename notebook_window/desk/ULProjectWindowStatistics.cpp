#include "ULDeskStatistics.h"
#include "ULFileSystem.h"
#include "ULPageSession.h"
#include "ULProjectWindowController.h"
#include "ULStatisticsWindow.h"
#include "ULWritingDesk.h"

#include <QDate>
#include <QMainWindow>
#include <QTimer>

#include <memory>

ULStatisticsWindow *ULProjectWindowController::statisticsWindow() const
{
    return m_statisticsWindow;
}

void ULProjectWindowController::journalChanged()
{
    updateDayProgress();
    if (m_statisticsWindow)
        m_statisticsWindow->refresh();
}

void ULProjectWindowController::showStatistics()
{
    // Today's words include the open page as the writer sees it: it is written first. A page
    // that cannot be written has been told of, and the statistics are shown all the same.
    (void)saveCurrentItem();
    // What other computers wrote since the journal was last read comes in on its own pass.
    m_desk->reloadJournal();
    if (m_statisticsWindow) {
        m_statisticsWindow->refresh();
        m_statisticsWindow->raise();
        m_statisticsWindow->activateWindow();
        return;
    }
    QString title = m_project->title().trimmed();
    if (title.isEmpty())
        title = ULFileSystem::lastComponent(m_project->folderPath());
    // A journal that cannot be read is told once for this window, on the next pass rather
    // than under the refresh that met it; the window shows what could be computed.
    auto told = std::make_shared<bool>(false);
    // The window's own journal holds the counts its file may not have taken yet (a journal
    // that could not be written): the statistics are computed over it, on the desk's clock.
    auto provider = [this, told](int days) {
        if (!m_desk) {
            ULError error;
            ULWritingStatistics statistics =
                ULComputeWritingStatistics(*m_project, days, QDate::currentDate(), &error);
            if (!error.isNull() && !*told) {
                *told = true;
                QTimer::singleShot(0, this, [this, error] { presentError(error); });
            }
            return statistics;
        }
        const ULJournal &journal = m_desk->journal();
        return ULComputeWritingStatistics(*m_project, journal.data(), days, journal.today());
    };
    auto *window = new ULStatisticsWindow(title, provider, m_window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // While it is open it follows the writing: each save of the page is counted on the next
    // pass, once the save has finished with the journal.
    connect(pageSession(), &ULPageSession::contentsWritten, window, &ULStatisticsWindow::refresh,
            Qt::QueuedConnection);
    m_statisticsWindow = window;
    window->show();
}
