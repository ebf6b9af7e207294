#pragma once

#include "ULHistory.h"
#include "ULWordDiff.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTextDocument;

// What the Page History window reads of the history, each on a thread of its own so that the
// window never waits on the repository: the page's versions, in batches as the walk finds them,
// then each version's words (kept in ULHistoryWords once counted), and the words added and
// removed between neighbours for the rows in view only; and, apart, the comparison of one
// version with the text now. Starting a task again cancels the one before; a task cancelled
// or whose loader is gone stops soon after and reports nothing. Nothing waits for a task to
// end: the threads are left to finish on their own.
class ULPageHistoryLoader : public QObject
{
    Q_OBJECT

public:
    ULPageHistoryLoader(const QString &notebookFolder, const QString &page,
                        QObject *parent = nullptr);
    ~ULPageHistoryLoader() override;

    // Reads the versions again. `currentText` picks the version first chosen: the newest whose
    // text differs from it.
    void load(const QString &currentText);
    // The rows the window shows: their changes are counted before any other's.
    void setRowsInView(int first, int last);
    // Compares the version with the text now, in place of any comparison under way.
    // `font` is the document's, the comparison view's own.
    void compare(const ULHistory::Version &version, const QString &currentText, const QFont &font);
    void cancelComparison();
    // How the comparison reads the line breaks: the notebook's choice (Kept until told). The
    // counts of the list stay those of the lines as saved, the ones kept for every window.
    void setLineBreaks(ULWordDiff::LineBreaks lineBreaks) { m_lineBreaks = lineBreaks; }

    struct Counts
    {
        int row = 0;
        qint64 words = -1;   // -1 when not counted by this report
        qint64 added = -1;   // since the version of the next row; -1 when not counted
        qint64 removed = -1; // idem
    };
    struct Comparison
    {
        QString fullId;
        QByteArray bytes; // the version's
        bool found = false;
        QList<ULWordDiff::Segment> segments;
        ULWordDiff::WordCounts counts;
        // Laid out as HTML on the comparison's thread: a long page's is no work for the
        // window's. Handed to the window's thread; it goes with the last copy of the result.
        std::shared_ptr<QTextDocument> document;
    };

    // For tests: the blobs read (their bytes inflated) by every loader of the process.
    static qint64 blobsRead();

signals:
    // The next versions, in order, newest first.
    void versionsFound(const QList<ULHistory::Version> &versions);
    // The walk is over; `chosen` is the row to select first (-1 when none).
    void versionsListed(int chosen);
    void countsFound(const QList<ULPageHistoryLoader::Counts> &counts);
    void compared(const ULPageHistoryLoader::Comparison &comparison);

private:
    struct Task;
    struct Listing;
    struct Comparing;
    class Counter;
    static void runListing(std::shared_ptr<Listing> task, QString notebook, QString page,
                           QString currentText);
    static void runComparison(std::shared_ptr<Comparing> task, QString notebook,
                              ULHistory::Version version, QString currentText, QFont font,
                              ULWordDiff::LineBreaks lineBreaks);

    QString m_notebook;
    QString m_page;
    std::shared_ptr<Listing> m_listing;
    std::shared_ptr<Comparing> m_comparing;
    ULWordDiff::LineBreaks m_lineBreaks = ULWordDiff::LineBreaks::Kept;
};
