#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// What the page history lists of each version, counted once and kept in
// NOTEBOOK/.umberleaf/history-words: the words of a version's bytes, and the words added and
// removed between two versions. Both are keyed on the ids of the bytes counted (git blob ids),
// so that an entry can never go stale: other bytes have another id. The file is a cache: one
// that cannot be read, is too long or fails its checksum counts as empty and is written again;
// losing an entry only costs counting it again. Each user holds its own copy (one a thread).
class ULHistoryWords
{
public:
    // A file past this size is not read; the entries kept are bounded below it.
    static constexpr qint64 MaximumFileBytes = 8 * 1024 * 1024;
    static constexpr qsizetype MaximumEntries = 150'000;

    struct Changes
    {
        quint32 added = 0;
        quint32 removed = 0;
    };

    static QString pathForNotebook(const QString &notebookFolder);

    explicit ULHistoryWords(const QString &notebookFolder);

    // Reads the file (again). Blob ids are given as the forty hexadecimal digits.
    void load();
    std::optional<quint64> words(const QString &blob) const;
    std::optional<Changes> changes(const QString &before, const QString &after) const;
    void setWords(const QString &blob, quint64 words);
    void setChanges(const QString &before, const QString &after, Changes changes);
    // Whether something was set since the last save.
    bool isModified() const { return !m_added.isEmpty(); }
    // Writes the entries set since the last save together with those the file holds now (another
    // program may have added some), in one atomic replacement. False when it could not be
    // written, which costs nothing but counting again.
    bool save();

private:
    using Key = QByteArray; // 40 bytes: the two binary ids, the second zero for a word count
    struct Value
    {
        quint32 first = 0;
        quint32 second = 0;
    };
    static Key keyOf(const QString &first, const QString &second);
    static QHash<Key, Value> read(const QString &path);

    QString m_notebook;
    QString m_path;
    QHash<Key, Value> m_entries;
    QHash<Key, Value> m_added;
};
