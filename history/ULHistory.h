#pragma once

#include "ULError.h"
#include "ULFileSystem.h"
#include "ULHistoryGuard.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

struct git_commit;
struct git_oid;
struct git_repository;
struct git_tree;

// The versions of a notebook's text files, kept as commits of a bare git repository of the
// notebook's own in NOTEBOOK/.umberleaf/history (a writer's own .git is never looked at). Pages
// are named by their path relative to the notebook folder, in the bytes the file system holds.
// Used from one thread at a time; every call that can fail fills `error` and leaves the pages
// alone.
//
// A notebook in a sync folder is written on several computers, and the sync tool copies the
// repository's files both ways. So each computer commits only to a branch of its own,
// refs/heads/<its id> (the id the writing journal knows it by), and writes no file that another
// computer writes: objects are named by their content, and the only other files (HEAD, config)
// never change after the set-up. The history read is the union of every branch, by date. The
// `main` of a history kept before computers had branches is read as one more branch and never
// written again; a computer's own branch goes on from it (its first snapshot has main's newest
// as parent), so that the versions from before are listed once and no page is taken as new.
// Where there is no main, a computer's branch starts as a root of its own: another computer's
// branch may not have reached this disk whole yet.
class ULHistory
{
public:
    // Milliseconds since the epoch; tests hand in a clock of their own.
    using Clock = std::function<qint64()>;
    // What libgit2 may keep of the objects it parsed, for every history of the process.
    static constexpr qint64 ObjectCacheBytes = 4 * 1024 * 1024;

    static QString repositoryPathForNotebook(const QString &notebookFolder);
    // The notebook's text files: projet.md and the section folders' pages, relative paths.
    static QStringList textFilesOfNotebook(const QString &notebookFolder);

    // `computer` names the branch written; empty, it is this computer's journal id.
    explicit ULHistory(const QString &notebookFolder, Clock clock = Clock(),
                       const QString &computer = QString());
    ~ULHistory();
    ULHistory(const ULHistory &) = delete;
    ULHistory &operator=(const ULHistory &) = delete;

    // Opens the repository, creating it when `create` is set and there is none. A repository
    // that cannot be read (a damaged object among them, found before libgit2 reads it) or that
    // takes objects from elsewhere is set aside under a new name (never deleted) and a new one
    // started; setAsidePath() then says where the old one went. A configuration that is not
    // the program's own is written anew; a set-up cut short, which holds no version yet, is
    // made again. Called again on an open history (every snapshot does), it looks again: a
    // history removed or replaced since, or damaged since, is opened anew the same way.
    // Without `create` nothing is written, and such a history is refused.
    bool open(bool create, ULError *error = nullptr);
    bool isOpen() const { return m_repository != nullptr; }
    // The reference this computer's snapshots go to ("refs/heads/<id>").
    QString branch() const { return QString::fromLatin1(m_branch); }
    // The branch name for a computer id: the id itself when git takes it as one, else a name
    // made from it.
    static QByteArray branchForComputer(const QString &computer);
    QString setAsidePath() const { return m_setAside; }
    void setAuthor(const QString &author) { m_author = author; }

    // One change of a snapshot: the file's bytes, or its removal.
    struct Change
    {
        QString path;
        QByteArray bytes;
        bool removed = false;
    };
    // Commits the changes on top of the newest snapshot ("what happened: page"). The first
    // snapshot of a notebook takes every text file as found on disk first. A snapshot that
    // changes nothing is not made; `made` says whether one was.
    bool snapshot(const QList<Change> &changes, const QString &what, bool *made = nullptr,
                  ULError *error = nullptr);
    // Records the page's bytes unless the newest snapshot holds them already.
    bool recordIfMissing(const QString &path, const QByteArray &bytes, const QString &what,
                         bool *made = nullptr, ULError *error = nullptr);
    // Records the notebook as it is on disk: pages changed, added or removed by another
    // program since the newest snapshot (a removed page is then among the deleted pages).
    bool recordNotebook(const QString &what, bool *made = nullptr, ULError *error = nullptr);

    // The notebook's text files as found at one moment, each by the id of its bytes as a git
    // blob: taken without the repository (nor libgit2), and recorded later by
    // recordNotebookAsFound() without keeping the text meanwhile.
    using Found = QHash<QString, QByteArray>;
    // Cut short (what it found so far) once `stop` is set.
    static Found findNotebook(const QString &notebookFolder,
                              const std::atomic<bool> *stop = nullptr);
    static QByteArray blobId(const QByteArray &bytes);
    // recordNotebook() for the notebook as it was found. A page whose file changed since is
    // recorded with the bytes `read` holds for it when they are the ones found (the window read
    // the page before writing it), else with its bytes now; a page gone since is left to the
    // snapshot that removes it.
    bool recordNotebookAsFound(const Found &found, const QHash<QString, QByteArray> &read,
                               const QString &what, bool *made = nullptr,
                               ULError *error = nullptr);
    // Moves the page in the newest snapshot, then records its bytes at the new path.
    bool recordRename(const QString &from, const QString &to, const QByteArray &bytes,
                      ULError *error = nullptr);

    struct Version
    {
        QString id;     // the commit, as `show` and `restore` take it
        QString fullId; // all forty digits
        QString blob;   // the file's bytes in that commit
        QDateTime time;
        QString what; // "autosave", "rename"…
        QString path; // the page's path then (renames are followed)
    };
    // The versions of the page, newest first: each commit in which its bytes changed. `each`,
    // when given, sees each version as it is found, and stops the walk by returning false.
    using EachVersion = std::function<bool(const Version &)>;
    QList<Version> versions(const QString &path, ULError *error = nullptr,
                            const EachVersion &each = EachVersion()) const;
    // Every snapshot, newest first (`path` and `blob` empty).
    QList<Version> snapshots(ULError *error = nullptr) const;
    // The page's bytes in a version given by its id (or any unique prefix of it).
    std::optional<QByteArray> bytesAt(const QString &path, const QString &versionId,
                                      ULError *error = nullptr) const;
    std::optional<QByteArray> blobBytes(const QString &blobId) const;

    // Pages that some snapshot held and the newest one does not, newest removal first, each
    // with its last version (a page renamed away is no deleted page).
    QList<Version> deletedPages(ULError *error = nullptr) const;

    // Packs the objects written since the last pack into one pack file, each version stored
    // as its difference from a similar one, and drops the loose files, as `git gc` would.
    bool pack(ULError *error = nullptr);

    // The loose objects on disk, which pack() gathers.
    int looseObjectCount() const;

    // A page's bytes past this size are not counted when committed, but when first listed.
    static constexpr qsizetype MaximumCountedBytes = 4 * 1024 * 1024;
    // The word count of a page's bytes (front matter left out).
    static quint64 wordsOfBytes(const QByteArray &bytes);

    // Once `stop` is set (a window closing), the passes over the whole notebook (the notebook as
    // found, a first snapshot) give up and fail; the snapshots of a few pages still run. What
    // was not recorded is found again when the notebook is next opened.
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }

private:
    bool stopped() const { return m_stop && m_stop->load(); }
    // Whether a pass of this many files is one that `stop` cuts short.
    static constexpr qsizetype StoppableFrom = 64;
    bool startNew(ULError *error);
    bool setAside(ULError *error);
    // Whether the open repository is still the one opened, whole and with its own settings.
    bool stillSound(ULError *error);
    // snapshot(); the first snapshot of a notebook takes `asFound` as the notebook found, when
    // given, instead of the files on disk.
    bool snapshot(const QList<Change> &changes, const QString &what, bool *made, ULError *error,
                  const QList<Change> *asFound);
    // Records `found` (the pages found, with their bytes) and the removal of every page of the
    // newest snapshot that `present` lacks; with `asFound`, `found` is also the notebook of a
    // first snapshot.
    bool recordFound(const QList<Change> &found, const QSet<QString> &present, const QString &what,
                     bool *made, ULError *error, bool asFound);
    // Every branch's newest commit whose objects are on disk, newest first: a branch copied
    // here before its objects (a sync half-way) is left out until they come.
    QList<git_commit *> tips() const;
    // This computer's newest snapshot's commit and tree (main's newest before this computer's
    // first); both null for a repository without one.
    bool head(git_commit **commit, git_tree **tree, ULError *error) const;
    bool commitTree(const git_oid &treeId, git_commit *parent, const QString &message,
                    ULError *error);
    bool applyChanges(const QList<Change> &changes, const QString &what, git_commit *parent,
                      git_tree *base, bool *made, ULError *error);
    bool lockForWriting(int *descriptor, ULError *error) const;
    // Puts the words of a page's bytes just committed in the notebook's ULHistoryWords.
    void keepWords(const QByteArray &bytes) const;
    bool fillFromDisk(QList<Change> *changes, ULError *error) const;
    ULError lastError(const QString &what) const;
    // The same for a history that could not be read.
    ULError readError() const;

    QString m_notebook;
    QString m_path;
    QString m_setAside;
    QString m_author;
    Clock m_clock;
    QByteArray m_branch;
    git_repository *m_repository = nullptr;
    ULFileSystem::Stamp m_folder; // the repository's folder when opened
    ULHistoryGuard::Checked m_checked;
    const std::atomic<bool> *m_stop = nullptr;
};
