#include "ULPageWordCounts.h"

#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULTextEncoding.h"

#include <QSet>

qint64 ULPageWordCounts::wordsOfBytes(const QByteArray &bytes)
{
    return qint64(ULMarkdown::wordCountOfMarkdown(ULTextEncoding::decodePage(bytes)));
}

qint64 ULPageWordCounts::wordsOfPage(const QString &path)
{
    const ULFileSystem::Stamp stamp = ULFileSystem::stampOf(path);
    const auto found = m_counted.constFind(path);
    if (found != m_counted.constEnd() && found->stamp == stamp && stamp.exists)
        return found->words;
    QByteArray bytes;
    if (!stamp.exists || !ULFileSystem::readFile(path, &bytes)) {
        m_counted.remove(path);
        return 0;
    }
    const qint64 words = wordsOfBytes(bytes);
    // The stamp taken before reading: a write in between shows as a change the next time.
    m_counted.insert(path, Counted{stamp, words});
    return words;
}

void ULPageWordCounts::setWordsOfPage(const QString &path, qint64 words)
{
    m_counted.insert(path, Counted{ULFileSystem::stampOf(path), words});
}

qint64 ULPageWordCounts::sectionTotal(const ULProject &project, ULSection section)
{
    QStringList pages;
    for (const ULProjectItemPtr &item : project.itemsInSection(section))
        pages.append(item->fileURL());
    return total(project.URLForSection(section), pages);
}

qint64 ULPageWordCounts::total(const QString &sectionFolder, const QStringList &pages)
{
    const QString folder = sectionFolder + u'/';
    QSet<QString> present;
    present.reserve(pages.size());
    qint64 total = 0;
    for (const QString &page : pages) {
        present.insert(page);
        total += wordsOfPage(page);
    }
    for (auto it = m_counted.begin(); it != m_counted.end();) {
        if (it.key().startsWith(folder) && !present.contains(it.key()))
            it = m_counted.erase(it);
        else
            ++it;
    }
    return total;
}
