#pragma once

#include "ULError.h"
#include "ULFileSystem.h"
#include "ULWritingStatistics.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// A notebook's writing journal, NOTEBOOK/.umberleaf/journal.json: the words written each day and
// the writer's goals.
//
// A notebook may be written on several computers through a sync folder, each with its own copy
// of the file. So every computer keeps its own entry for each day (under a random id kept in
// its preferences) and only ever changes its own: a day's words are the sum of the computers'
// entries. Before every write the file is read again and merged with what is in memory, so an
// entry that another computer added meanwhile is kept: this computer's entries come from
// memory, another's from whichever copy changed it last. The goals carry the time they were
// set and the later setting wins.
//
// A file that cannot be parsed (or something other than a file in its place, or a file larger
// than LargestFile, which no count of a writer's days comes near) is never written over: it is
// renamed beside itself ("journal-YYYYMMDD-HHMMSS.damaged.json") and a new journal starts from
// what is in memory. A file that cannot be read at the moment (an I/O error, a permission), or one
// of a later format, written by a newer version of the program, is left alone: nothing is written
// over it, and the counts stay in memory.
class ULJournal
{
public:
    using Clock = std::function<QDateTime()>;

    // One computer's counts for one day.
    struct Entry
    {
        qint64 words = 0;       // net words written in every section
        qint64 bookWritten = 0; // the share of `words` written in the Book section
        qint64 bookWords = -1;  // the Book section's total when last seen that day, -1 unknown
        QDateTime at;           // when this entry last changed (UTC)

        bool operator==(const Entry &other) const
        {
            return words == other.words && bookWritten == other.bookWritten &&
                   bookWords == other.bookWords && at == other.at;
        }
    };

    // What the file holds: for each day, each computer's entry; the goals and when they changed.
    struct Data
    {
        QMap<QDate, QMap<QString, Entry>> days;
        ULWritingGoals goals;
        QDateTime goalsChanged; // invalid while the goals were never set

        bool operator==(const Data &other) const
        {
            return days == other.days && goals == other.goals &&
                   goalsChanged == other.goalsChanged;
        }
    };

    static QString journalPathOfNotebook(const QString &notebook);
    // This computer's id in every journal: made at random once and kept in the preferences.
    static QString computerId();

    // The file's data; nullopt when the bytes are not a journal. `format` gets the version of
    // the program's file format that wrote it (1 for this one).
    static std::optional<Data> parse(const QByteArray &bytes, int *format = nullptr);
    static constexpr int FormatVersion = 1;
    // A journal holds a few hundred bytes a day and computer: ten years of three computers is
    // about a megabyte. A larger file is set aside like a damaged one, unread: reading and
    // merging it would cost seconds and gigabytes at every save.
    static constexpr qint64 LargestFile = qint64(4) << 20;
    static QByteArray serialize(const Data &data);
    // `mine` (this computer's memory, with `computer` its id) merged with `theirs` (the file as
    // read now): this computer's entries from `mine` when it has them, every other entry from
    // whichever side changed it last, the goals set last.
    static Data merged(const Data &mine, const Data &theirs, const QString &computer);

    // Reads the notebook's journal without changing anything: empty data when there is none,
    // nullopt with the error when it cannot be read or is damaged.
    static std::optional<Data> read(const QString &notebook, ULError *error = nullptr);

    explicit ULJournal(const QString &notebook, const QString &computer = computerId(),
                       Clock clock = Clock());

    QString notebook() const { return m_notebook; }
    QString computer() const { return m_computer; }
    // The clock that says which day a count belongs to; null restores the system's.
    void setClock(Clock clock);
    QDateTime now() const;
    QDate today() const { return now().date(); }

    // Reads the file into memory. Missing, the journal starts empty; damaged, it is kept aside
    // (see keptAsidePath()) and the journal starts empty. False when the file cannot be read
    // now, is of a later format, or is damaged and could not be moved aside: it is left as it
    // is then, and save() fails until it can be read.
    [[nodiscard]] bool load(ULError *error = nullptr);

    // Adds to today's entry of this computer: `words` written, `bookWritten` of them in the
    // Book section. Memory only: save() writes.
    void addWords(qint64 words, qint64 bookWritten);
    // The Book section's total as seen now, kept in today's entry.
    void setBookWords(qint64 total);
    void setGoals(const ULWritingGoals &goals);

    // Reads the file again, merges it with memory and writes the result atomically inside the
    // notebook. After a failure, memory keeps everything for the next attempt.
    [[nodiscard]] bool save(ULError *error = nullptr);
    bool hasUnsavedChanges() const { return m_unsaved; }

    // The work of load() and save() in two halves, for a caller that runs the file's part on
    // another thread: request() copies what it needs from memory (on the journal's thread),
    // sync() reads the file, merges and (for a save) writes it, touching nothing of the
    // journal, and take() brings its result back into memory, where what was added meanwhile
    // stays.
    struct Request
    {
        QString notebook;
        QString computer;
        Data memory;
        ULFileSystem::Stamp onDisk;
        bool write = false;
        QString asideStamp; // the time in the name of a file set aside
        quint64 revision = 0;
    };
    struct Result
    {
        bool ok = false;
        Data data; // what the file holds now (read, or written)
        ULFileSystem::Stamp stamp;
        bool stampKnown = false;
        ULError error;
        QString keptAside;
    };
    Request request(bool write) const;
    static Result sync(const Request &request);
    // False with the error when the file could not be read (a load) or written (a save);
    // `changed` tells whether memory took anything from the file.
    bool take(const Request &request, const Result &result, ULError *error = nullptr,
              bool *changed = nullptr);
    // Whether the file is other than the one this journal last read or wrote.
    bool fileChanged() const;

    const Data &data() const { return m_data; }
    ULWritingGoals goals() const { return m_data.goals; }
    // The day's sums over every computer.
    qint64 wordsWritten(const QDate &day) const;
    qint64 bookWritten(const QDate &day) const;
    // The Book's total at the end of the day: the entry seen last, -1 when none says.
    qint64 bookWords(const QDate &day) const;
    // Where the last load() or save() put a damaged file; empty when none was.
    QString keptAsidePath() const { return m_keptAside; }

    // The same sums over data read elsewhere.
    static qint64 wordsWritten(const Data &data, const QDate &day);
    static qint64 bookWritten(const Data &data, const QDate &day);
    static qint64 bookWords(const Data &data, const QDate &day);

private:
    Entry &todaysEntry();
    // Reads the file at `path`: true with `data` (empty when missing), or false when it must
    // be kept aside (`damaged`) or could not be read now.
    static bool readFile(const QString &path, std::optional<Data> *data, bool *damaged,
                         ULError *error, ULFileSystem::Stamp *stamp = nullptr);
    static bool keepAside(const QString &path, const QString &notebook, const QString &stamp,
                          QString *aside, ULError *error);

    QString m_notebook;
    QString m_path;
    QString m_computer;
    Clock m_clock;
    Data m_data;
    bool m_unsaved = false;
    // Counts every change of memory: a save taken back leaves memory unsaved when it changed
    // after the request.
    quint64 m_revision = 0;
    QString m_keptAside;
    // The file as this journal last read or wrote it.
    ULFileSystem::Stamp m_onDisk;
};
