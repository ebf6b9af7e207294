// The writing desk of a notebook window: today's progress beside the word count, and the
// goals' box.
#include "ULProjectWindowController.h"

#include "ULDayProgressView.h"
#include "ULEditorView.h"
#include "ULFormat.h"
#include "ULGoalsDialog.h"
#include "ULLocalization.h"
#include "ULNoticeBar.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULWritingDesk.h"

#include <QLabel>
#include <QLocale>
#include <QMainWindow>

void ULProjectWindowController::updateDayProgress()
{
    if (!m_editorView)
        return;
    // Words typed count before their save: the bar follows the writer, the journal the disk.
    qint64 unsaved = 0;
    if (currentItem() && !pageSession()->isReadOnly() && pageSession()->isDirty())
        unsaved = qint64(textView()->wordCount()) - pageSession()->wordsOnDisk();
    const qint64 unsavedBook =
        currentItem() && currentItem()->section() == ULSectionBook ? unsaved : 0;
    const ULWritingGoals goals = m_desk->goals();
    const ULGoalProgress progress = m_desk->progress(unsaved, unsavedBook);

    ULDayProgressView *bar = m_editorView->dayProgressView();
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
    m_editorView->wordCountLabel()->setToolTip(text);
}

void ULProjectWindowController::editWritingGoals()
{
    const std::optional<ULWritingGoals> goals =
        ULGoalsDialog::ask(m_desk->goals(), m_desk->journal().today(), m_window);
    if (!goals || *goals == m_desk->goals())
        return;
    // A journal that cannot be written keeps them in memory and says so beside the count.
    (void)m_desk->setGoals(*goals);
    updateDayProgress();
}

// Told once for each new cause, above the page; gone when the journal is written again.
void ULProjectWindowController::tellOfJournal()
{
    const ULError error = m_desk->journalError();
    if (error.isNull()) {
        if (!m_journalToldError.isEmpty())
            noticeBar()->dismiss(QStringLiteral("journal"));
        m_journalToldError.clear();
        return;
    }
    if (error.description == m_journalToldError)
        return;
    m_journalToldError = error.description;
    noticeBar()->showNotice(
        QStringLiteral("journal"),
        ULFormat(ULLocalizedString(QStringLiteral(
                     "Le journal d'écriture de ce carnet ne peut pas être enregistré : %@\n"
                     "Vos pages, elles, sont bien enregistrées ; les mots écrits sont gardés "
                     "en attendant.")),
                 {error.description}));
}
