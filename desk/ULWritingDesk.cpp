#include "ULWritingDesk.h"

#include "ULProject.h"
#include "ULProjectItem.h"

ULWritingDesk::ULWritingDesk(const ULProject &project, const QString &computer,
                             ULJournal::Clock clock)
    : m_project(project), m_journal(project.folderURL(), computer, std::move(clock))
{
    ULError error;
    if (!m_journal.load(&error))
        m_error = error;
    recountBook();
}

void ULWritingDesk::pageSaved(const ULProjectItem &page, qint64 wordsBefore, qint64 wordsAfter)
{
    const qint64 written = wordsAfter - wordsBefore;
    const bool inBook = page.section() == ULSectionBook;
    if (inBook)
        m_counts.setWordsOfPage(page.fileURL(), wordsAfter);
    recountBook();
    const qint64 total = m_bookWords;
    const QDate today = m_journal.today();
    if (written == 0 && total == m_journal.bookWords(today) && !m_journal.hasUnsavedChanges())
        return;
    if (written != 0)
        m_journal.addWords(written, inBook ? written : 0);
    if (total != m_journal.bookWords(today))
        m_journal.setBookWords(total);
    saveJournal();
}

bool ULWritingDesk::setGoals(const ULWritingGoals &goals)
{
    m_journal.setGoals(goals);
    saveJournal();
    return m_error.isNull();
}

void ULWritingDesk::recountBook()
{
    m_bookWords = m_counts.sectionTotal(m_project, ULSectionBook);
}

ULGoalProgress ULWritingDesk::progress(qint64 unsavedWords, qint64 unsavedBookWords) const
{
    const QDate today = m_journal.today();
    return ULComputeGoalProgress(m_journal.goals(), m_bookWords + unsavedBookWords,
                                 m_journal.bookWritten(today) + unsavedBookWords,
                                 m_journal.wordsWritten(today) + unsavedWords, today);
}

void ULWritingDesk::saveJournal()
{
    ULError error;
    m_error = m_journal.save(&error) ? ULError() : error;
}
