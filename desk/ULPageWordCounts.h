#pragma once

#include "ULFileSystem.h"
#include "ULSection.h"

#include <QHash>
#include <QString>

#include <optional>

class ULProject;

// The words of a notebook's pages (their bodies, front matter left out), each page read again
// only when its file changed since it was counted: a section's total after a save costs a
// listing of its folder and one look at each file, not a reading of the whole book.
class ULPageWordCounts
{
public:
    // The page's words; 0 when it cannot be read.
    qint64 wordsOfPage(const QString &path);
    // The page's words as the caller just wrote or read them: no reading, if the file is still
    // what it was when they were counted.
    void setWordsOfPage(const QString &path, qint64 words);
    // The words counted for the page, without a look at its file; nullopt when never counted.
    std::optional<qint64> countedWordsOfPage(const QString &path) const;
    // The total of the section's pages; pages that left the section are forgotten.
    qint64 sectionTotal(const ULProject &project, ULSection section);
    // The same over the pages of `folder` as just listed.
    qint64 total(const QString &folder, const QStringList &pages);

    // The words of a page file's bytes.
    static qint64 wordsOfBytes(const QByteArray &bytes);

    // Below this many pages, one thread reads those changed.
    static constexpr int ParallelFrom = 512;

private:
    // Reads and counts the pages changed since they were counted, several at once.
    void countChangedPages(const QStringList &pages);

    struct Counted
    {
        ULFileSystem::Stamp stamp;
        qint64 words = 0;
    };
    QHash<QString, Counted> m_counted;
};
