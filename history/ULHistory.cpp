// The repository side of the history: opening, setting a damaged one aside, snapshots.
#include "ULHistory.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULGitOwned.h"
#include "ULHistoryWords.h"
#include "ULJournal.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULTextEncoding.h"

#include <git2.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// libgit2's global state (its TLS set-up, the certificates it reads) lives while a history
// does: the library counts its users, and the last one to go frees it.
void useLibrary()
{
    git_libgit2_init();
    // A stick pulled out right after a snapshot must not leave a reference to objects that
    // never reached it.
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
    // The parsed commits and trees the library keeps are bounded well below its default
    // (256 MB): a long history read once by the page's history window stays small.
    git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, ssize_t(ULHistory::ObjectCacheBytes));
}

using OwnedTree = ULGitOwned<git_tree, git_tree_free>;
using OwnedCommit = ULGitOwned<git_commit, git_commit_free>;
using OwnedSignature = ULGitOwned<git_signature, git_signature_free>;

QString folderOfSection(ULSection section)
{
    return ULProject::folderNameForSection(section);
}

} // namespace

QString ULHistory::repositoryPathForNotebook(const QString &notebookFolder)
{
    return notebookFolder + QStringLiteral("/.umberleaf/history");
}

QStringList ULHistory::textFilesOfNotebook(const QString &notebookFolder)
{
    QStringList paths;
    if (ULFileSystem::kindOfEntry(notebookFolder + u'/' + QLatin1String(ULProjectFileName)) ==
        ULFileSystem::EntryKind::File)
        paths.append(QLatin1String(ULProjectFileName));
    for (const ULSection section : ULAllSections) {
        const QString folder = folderOfSection(section);
        QList<ULFileSystem::Entry> entries;
        if (!ULFileSystem::listDirectory(notebookFolder + u'/' + folder, &entries))
            continue;
        for (const ULFileSystem::Entry &entry : entries) {
            if (entry.isDirectory || entry.name.startsWith(u'.') ||
                !entry.name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
                continue;
            const QString path = folder + u'/' + entry.name;
            // A link is followed only when it stays inside the notebook, as the pages do.
            if (ULFileSystem::resolvesInside(notebookFolder + u'/' + path, notebookFolder))
                paths.append(path);
        }
    }
    return paths;
}

QByteArray ULHistory::branchForComputer(const QString &computer)
{
    // The journal's ids are sixteen hex digits; one edited by hand into something git refuses
    // (or into "main", the history of before) still gets a branch of its own.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    QByteArray name = computer.toUtf8();
    if (!plain.match(computer).hasMatch() || computer == u"main")
        name =
            "computer-" +
            QCryptographicHash::hash(computer.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return "refs/heads/" + name;
}

ULHistory::ULHistory(const QString &notebookFolder, Clock clock, const QString &computer)
    : m_notebook(notebookFolder), m_path(repositoryPathForNotebook(notebookFolder)),
      m_clock(std::move(clock)),
      m_branch(branchForComputer(computer.isEmpty() ? ULJournal::computerId() : computer))
{
    useLibrary();
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

ULHistory::~ULHistory()
{
    if (m_repository)
        git_repository_free(m_repository);
    git_libgit2_shutdown();
}

namespace {

// libgit2's own texts are English; of a file-system failure the system's message is kept, in
// the interface language where the program has one for it.
QString systemMessageOfLastError()
{
    const git_error *failure = git_error_last();
    if (!failure || failure->klass != GIT_ERROR_OS || !failure->message)
        return QString();
    const QString message = QString::fromUtf8(failure->message);
    const qsizetype colon = message.lastIndexOf(QStringLiteral(": "));
    const QString system = colon < 0 ? message : message.mid(colon + 2);
    for (int value = 1; value < 256; ++value) {
        if (system == QString::fromLocal8Bit(std::strerror(value)))
            return ULError::system(value).description;
    }
    return system;
}

ULError historyError(const QString &text)
{
    const QString system = systemMessageOfLastError();
    return ULError::program(ULErrorCode::HistoryUnavailable,
                            system.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, system));
}

ULError historyNotice(const char *text)
{
    return ULError::program(ULErrorCode::HistoryUnavailable, ULLocalizedString(text));
}

} // namespace

ULError ULHistory::lastError(const QString &what) const
{
    QString text =
        ULLocalizedString(QStringLiteral("L'historique du carnet n'a pas pu être enregistré."));
    if (!what.isEmpty())
        text += u' ' + what;
    return historyError(text);
}

ULError ULHistory::readError() const
{
    return historyError(
        ULLocalizedString(QStringLiteral("L'historique du carnet n'a pas pu être lu.")));
}

bool ULHistory::stillSound(ULError *error)
{
    const ULFileSystem::Stamp now = ULFileSystem::stampOf(m_path);
    if (!now.exists || now.inode != m_folder.inode || now.device != m_folder.device)
        return false;
    int err = 0;
    const ULHistoryGuard::Verdict verdict =
        ULHistoryGuard::checkLooseObjects(m_path, &m_checked, nullptr, &err);
    if (verdict == ULHistoryGuard::Verdict::Unreadable) {
        ULSetError(error, ULError::system(err, ULFileSystem::readablePath(m_path)));
        return true; // as it was: the next snapshot looks again
    }
    return verdict == ULHistoryGuard::Verdict::Sound && ULHistoryGuard::configIsOwn(m_path);
}

namespace {

// Whether a reference found (`result` of its lookup, 0 when found) leads to a tree; a
// reference not there is whole when `absentIsWhole` says so.
bool reachesTree(git_reference *reference, int result, bool absentIsWhole)
{
    if (result != 0)
        return absentIsWhole;
    git_object *tree = nullptr;
    const bool whole = git_reference_peel(&tree, reference, GIT_OBJECT_TREE) == 0;
    git_object_free(tree);
    git_reference_free(reference);
    return whole;
}

// The head and this computer's own branch lead to their trees. The own branch was written
// here: objects of its missing are damage, where another computer's may simply not have been
// copied yet.
bool headsReachTheirTrees(git_repository *repository, const QByteArray &branch)
{
    git_reference *head = nullptr;
    const int headResult = git_repository_head(&head, repository);
    if (!reachesTree(head, headResult,
                     headResult == GIT_EUNBORNBRANCH || headResult == GIT_ENOTFOUND))
        return false;
    git_reference *own = nullptr;
    const int ownResult = git_reference_lookup(&own, repository, branch.constData());
    return reachesTree(own, ownResult, ownResult == GIT_ENOTFOUND);
}

} // namespace

bool ULHistory::open(bool create, ULError *error)
{
    if (m_repository) {
        ULError unreadable;
        if (stillSound(&unreadable)) {
            if (!unreadable.isNull()) {
                ULSetError(error, unreadable);
                return false;
            }
            return true;
        }
        git_repository_free(m_repository);
        m_repository = nullptr;
    }
    m_checked.clear();
    m_setAside.clear();
    const ULFileSystem::EntryKind kind = ULFileSystem::kindOfEntry(m_path);
    if (kind == ULFileSystem::EntryKind::Missing) {
        if (!create) {
            ULSetError(error, historyNotice("Ce carnet n'a pas encore d'historique."));
            return false;
        }
        return startNew(error);
    }
    // What libgit2 would read is looked at first: a loose object cut short would have it spin
    // for good, and settings or alternates of another's making would be acted on.
    bool outside = ULHistoryGuard::reachesOutside(m_path, m_notebook);
    bool damaged = false;
    if (!outside && kind == ULFileSystem::EntryKind::Directory) {
        int err = 0;
        const ULHistoryGuard::Verdict verdict =
            ULHistoryGuard::checkLooseObjects(m_path, &m_checked, nullptr, &err);
        if (verdict == ULHistoryGuard::Verdict::Unreadable) {
            // A disk that failed to read says nothing of the repository: it stays.
            ULSetError(error, ULError::system(err, ULFileSystem::readablePath(m_path)));
            return false;
        }
        damaged = verdict == ULHistoryGuard::Verdict::Damaged;
    }
    if (!outside && !damaged && !ULHistoryGuard::configIsOwn(m_path)) {
        if (!create) {
            ULSetError(error, historyNotice("L'historique de ce carnet porte des réglages qui ne "
                                            "sont pas les siens ; il sera remis en ordre à la "
                                            "prochaine version gardée."));
            return false;
        }
        // The program writes its repository's settings itself; one it cannot rewrite (a link
        // out of the notebook) is not used.
        outside = !ULFileSystem::writeFileAtomicallyWithin(
            m_path + QStringLiteral("/config"), ULHistoryGuard::ownConfig(), m_notebook);
    }
    bool unreadable = false;
    if (!outside && !damaged) {
        damaged =
            git_repository_open_bare(&m_repository, ULFileSystem::encodedPath(m_path)) != 0 ||
            !headsReachTheirTrees(m_repository, m_branch);
        if (!damaged) {
            m_folder = ULFileSystem::stampOf(m_path);
            return true;
        }
        // A disk that failed to read (a stick pulled out, an I/O error) says nothing of the
        // repository: it stays where it is, and the next snapshot tries again.
        const git_error *failure = git_error_last();
        unreadable = failure && failure->klass == GIT_ERROR_OS;
        if (unreadable)
            ULSetError(error, readError());
        if (m_repository) {
            git_repository_free(m_repository);
            m_repository = nullptr;
        }
    }
    if (unreadable)
        return false;
    // A set-up cut short (a disk fault in the middle) left no version: it is simply made again.
    if (ULHistoryGuard::holdsNoVersion(m_path)) {
        if (!create) {
            ULSetError(error, historyNotice("Ce carnet n'a pas encore d'historique."));
            return false;
        }
        if (!QDir(m_path).removeRecursively()) {
            ULSetError(error, ULError::system(EACCES, ULFileSystem::readablePath(m_path)));
            return false;
        }
        return startNew(error);
    }
    if (!create) {
        ULSetError(error, outside ? historyNotice("L'historique de ce carnet porte des réglages "
                                                  "qui ne sont pas les siens ; il sera remis en "
                                                  "ordre à la prochaine version gardée.")
                                  : historyNotice("L'historique de ce carnet est endommagé."));
        return false;
    }
    return setAside(error) && startNew(error);
}

bool ULHistory::setAside(ULError *error)
{
    // Set aside, never deleted: what it still holds may be read back by hand.
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(m_clock()).toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = m_path + QStringLiteral("-damaged-") + stamp;
    for (int n = 2; ULFileSystem::kindOfEntry(aside) != ULFileSystem::EntryKind::Missing; ++n)
        aside = m_path + QStringLiteral("-damaged-%1-%2").arg(stamp).arg(n);
    if (!ULFileSystem::moveItem(m_path, aside, error))
        return false;
    m_setAside = aside;
    return true;
}

bool ULHistory::startNew(ULError *error)
{
    // A notebook its owner protected (a locked folder, a stick set read-only) gets no hidden
    // folder written into it, as it gets no page written.
    if (ULFileSystem::kindOfEntry(ULFileSystem::directoryOf(m_path)) ==
            ULFileSystem::EntryKind::Missing &&
        !ULFileSystem::isWritable(m_notebook)) {
        ULSetError(error, ULError::system(EACCES, ULFileSystem::readablePath(m_notebook)));
        return false;
    }
    // A hidden folder that is a link out of the notebook (a received notebook) is not written.
    if (!ULFileSystem::staysWithin(m_path, m_notebook, error) ||
        !ULFileSystem::makePath(ULFileSystem::directoryOf(m_path), error))
        return false;
    git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_MKPATH;
    options.initial_head = "main";
    options.description = "The versions of this notebook's pages, kept by Umberleaf.";
    if (git_repository_init_ext(&m_repository, ULFileSystem::encodedPath(m_path), &options) != 0) {
        m_repository = nullptr;
        ULSetError(error, lastError(QString()));
        return false;
    }
    // The settings are the program's own, whatever a template or a global setting added.
    if (!ULFileSystem::writeFileAtomicallyWithin(m_path + QStringLiteral("/config"),
                                                 ULHistoryGuard::ownConfig(), m_notebook, error)) {
        git_repository_free(m_repository);
        m_repository = nullptr;
        return false;
    }
    m_folder = ULFileSystem::stampOf(m_path);
    m_checked.clear();
    return true;
}

bool ULHistory::head(git_commit **commit, git_tree **tree, ULError *error) const
{
    *commit = nullptr;
    *tree = nullptr;
    git_oid id;
    int result = git_reference_name_to_id(&id, m_repository, m_branch.constData());
    if (result == GIT_ENOTFOUND)
        result = git_reference_name_to_id(&id, m_repository, "refs/heads/main");
    if (result == GIT_ENOTFOUND || result == GIT_EUNBORNBRANCH)
        return true;
    if (result != 0 || git_commit_lookup(commit, m_repository, &id) != 0 ||
        git_commit_tree(tree, *commit) != 0) {
        ULSetError(error, readError());
        git_commit_free(*commit);
        *commit = nullptr;
        return false;
    }
    return true;
}

bool ULHistory::lockForWriting(int *descriptor, ULError *error) const
{
    // Every writer of the repository holds this lock during a snapshot, and the system lets go
    // of it when a writer is killed: a git lock file found under it was left by a killed one.
    if (!ULFileSystem::staysWithin(m_path, m_notebook, error))
        return false;
    if (!ULFileSystem::isWritable(m_path)) {
        ULSetError(error, ULError::system(EACCES, ULFileSystem::readablePath(m_path)));
        return false;
    }
    const QByteArray path = ULFileSystem::encodedPath(m_path + QStringLiteral("/umberleaf.lock"));
    *descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (*descriptor < 0 || ::flock(*descriptor, LOCK_EX) != 0) {
        ULSetError(error, ULError::system(errno, ULFileSystem::readablePath(m_path)));
        if (*descriptor >= 0)
            ::close(*descriptor);
        return false;
    }
    for (const QString &stale : {QStringLiteral("/HEAD.lock"), QStringLiteral("/packed-refs.lock"),
                                 QStringLiteral("/refs/heads/main.lock"),
                                 u'/' + QString::fromLatin1(m_branch) + QStringLiteral(".lock")}) {
        // A lock that cannot go makes the next write fail, and that failure is reported.
        if (ULFileSystem::exists(m_path + stale))
            (void)ULFileSystem::removeFile(m_path + stale);
    }
    return true;
}

bool ULHistory::fillFromDisk(QList<Change> *changes, ULError *error) const
{
    for (const QString &path : textFilesOfNotebook(m_notebook)) {
        if (stopped()) {
            ULSetError(error, ULError::program(ULErrorCode::HistoryUnavailable, QString()));
            return false;
        }
        Change change{path, {}, false};
        if (!ULFileSystem::readFile(m_notebook + u'/' + path, &change.bytes, error))
            return false;
        changes->append(change);
    }
    return true;
}

bool ULHistory::commitTree(const git_oid &treeId, git_commit *parent, const QString &message,
                           ULError *error)
{
    OwnedTree tree;
    if (git_tree_lookup(&tree.p, m_repository, &treeId) != 0) {
        ULSetError(error, lastError(QString()));
        return false;
    }
    const qint64 ms = m_clock();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms);
    const QString name = m_author.trimmed().isEmpty()
                             ? QStringLiteral("Umberleaf")
                             : QString(m_author).remove(u'<').remove(u'>').trimmed();
    OwnedSignature signature;
    // Git wants an address; a notebook's author has none to give.
    if (git_signature_new(&signature.p, name.toUtf8().constData(), "umberleaf",
                          git_time_t(ms / 1000), when.offsetFromUtc() / 60) != 0) {
        ULSetError(error, lastError(QString()));
        return false;
    }
    const git_commit *parents[] = {parent};
    git_oid commitId;
    if (git_commit_create(&commitId, m_repository, m_branch.constData(), signature.p, signature.p,
                          nullptr, message.toUtf8().constData(), tree.p, parent ? 1 : 0,
                          parents) != 0) {
        ULSetError(error, lastError(QString()));
        return false;
    }
    return true;
}

bool ULHistory::snapshot(const QList<Change> &requested, const QString &what, bool *made,
                         ULError *error)
{
    return snapshot(requested, what, made, error, nullptr);
}

bool ULHistory::snapshot(const QList<Change> &requested, const QString &what, bool *made,
                         ULError *error, const QList<Change> *asFound)
{
    if (made)
        *made = false;
    if (!open(true, error))
        return false;
    int lock = -1;
    if (!lockForWriting(&lock, error))
        return false;
    struct Unlock
    {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};

    OwnedCommit parent;
    OwnedTree base;
    if (!head(&parent.p, &base.p, error)) {
        // Unreadable objects under a readable HEAD: damaged after all.
        git_repository_free(m_repository);
        m_repository = nullptr;
        if (!open(true, error) || !head(&parent.p, &base.p, error))
            return false;
    }
    if (!parent.p) {
        // The notebook as found comes first, in a snapshot of its own: the text from before
        // the writer's first change is then always there.
        QList<Change> found;
        if (asFound)
            found = *asFound;
        bool started = false;
        if ((!asFound && !fillFromDisk(&found, error)) ||
            !applyChanges(found, QStringLiteral("start"), nullptr, nullptr, &started, error) ||
            !head(&parent.p, &base.p, error))
            return false;
    }
    return applyChanges(requested, what, parent.p, base.p, made, error);
}

namespace {

bool makeEmptyTree(git_repository *repository, git_tree **tree)
{
    git_treebuilder *builder = nullptr;
    git_oid empty;
    const bool built = git_treebuilder_new(&builder, repository, nullptr) == 0 &&
                       git_treebuilder_write(&empty, builder) == 0 &&
                       git_tree_lookup(tree, repository, &empty) == 0;
    git_treebuilder_free(builder);
    return built;
}

// The one page the changes concern, which the subject names (a rename names its new path);
// empty when they concern several.
QString pageConcerned(const QList<ULHistory::Change> &changes)
{
    QStringList named;
    for (const ULHistory::Change &change : changes) {
        if (!change.removed)
            named.append(change.path);
    }
    if (named.isEmpty() && changes.size() == 1)
        named.append(changes.first().path);
    return named.size() == 1 ? named.first() : QString();
}

} // namespace

bool ULHistory::applyChanges(const QList<Change> &changes, const QString &what, git_commit *parent,
                             git_tree *baseline, bool *made, ULError *error)
{
    const QList<Change> &requested = changes;
    OwnedTree emptyTree;
    git_tree *base = baseline;
    // The last change of a path wins; libgit2 takes each path once.
    QMap<QByteArray, Change> byPath;
    for (const Change &change : requested)
        byPath.insert(ULFileSystem::encodedPath(change.path), change);

    std::vector<git_tree_update> updates;
    std::vector<QByteArray> keep;
    keep.reserve(size_t(byPath.size()));
    const bool stoppable = byPath.size() >= StoppableFrom;
    for (auto it = byPath.cbegin(); it != byPath.cend(); ++it) {
        if (stoppable && stopped()) {
            ULSetError(error, ULError::program(ULErrorCode::HistoryUnavailable, QString()));
            return false;
        }
        keep.push_back(it.key());
        git_tree_update update{};
        update.path = keep.back().constData();
        // A page whose real path leaves the notebook (a link to a file of the writer's own)
        // is never copied into the history, which travels with the notebook.
        if (!it->removed &&
            !ULFileSystem::resolvesInside(m_notebook + u'/' + it->path, m_notebook))
            continue;
        if (it->removed) {
            git_tree_entry *entry = nullptr;
            if (!base || git_tree_entry_bypath(&entry, base, update.path) != 0)
                continue;
            git_tree_entry_free(entry);
            update.action = GIT_TREE_UPDATE_REMOVE;
        } else {
            update.action = GIT_TREE_UPDATE_UPSERT;
            update.filemode = GIT_FILEMODE_BLOB;
            if (git_blob_create_from_buffer(&update.id, m_repository, it->bytes.constData(),
                                            size_t(it->bytes.size())) != 0) {
                ULSetError(error, lastError(QString()));
                return false;
            }
        }
        updates.push_back(update);
    }
    if (!base) {
        const bool built = makeEmptyTree(m_repository, &emptyTree.p);
        base = emptyTree.p;
        if (!built) {
            ULSetError(error, lastError(QString()));
            return false;
        }
    }
    git_oid treeId;
    if (git_tree_create_updated(&treeId, m_repository, base, updates.size(), updates.data()) !=
        0) {
        ULSetError(error, lastError(QString()));
        return false;
    }
    if (parent && git_oid_equal(&treeId, git_tree_id(base)))
        return true;
    const QString page = pageConcerned(requested);
    if (!commitTree(
            treeId, parent,
            page.isEmpty() ? what : what + QStringLiteral(": ") + ULFileSystem::readablePath(page),
            error))
        return false;
    if (made)
        *made = true;
    // The words of a page saved are counted once, now, for every list of its versions.
    if (!page.isEmpty())
        keepWords(byPath.value(ULFileSystem::encodedPath(page)).bytes);
    return true;
}

void ULHistory::keepWords(const QByteArray &bytes) const
{
    if (bytes.size() > MaximumCountedBytes)
        return;
    ULHistoryWords words(m_notebook);
    words.load();
    const QString blob = QString::fromLatin1(blobId(bytes).toHex());
    if (!words.words(blob)) {
        words.setWords(blob, wordsOfBytes(bytes));
        (void)words.save();
    }
}

bool ULHistory::recordIfMissing(const QString &path, const QByteArray &bytes, const QString &what,
                                bool *made, ULError *error)
{
    if (made)
        *made = false;
    if (!open(true, error))
        return false;
    OwnedCommit parent;
    OwnedTree base;
    if (head(&parent.p, &base.p, nullptr) && base.p) {
        git_oid id;
        git_tree_entry *entry = nullptr;
        const QByteArray encoded = ULFileSystem::encodedPath(path);
        const bool held =
            git_odb_hash(&id, bytes.constData(), size_t(bytes.size()), GIT_OBJECT_BLOB) == 0 &&
            git_tree_entry_bypath(&entry, base.p, encoded.constData()) == 0 &&
            git_oid_equal(&id, git_tree_entry_id(entry));
        git_tree_entry_free(entry);
        if (held)
            return true;
    }
    return snapshot({Change{path, bytes, false}}, what, made, error);
}

bool ULHistory::recordNotebook(const QString &what, bool *made, ULError *error)
{
    if (made)
        *made = false;
    if (!open(true, error))
        return false;
    QList<Change> changes;
    if (!fillFromDisk(&changes, error))
        return false;
    QSet<QString> present;
    for (const Change &change : std::as_const(changes))
        present.insert(change.path);
    return recordFound(changes, present, what, made, error, false);
}

QByteArray ULHistory::blobId(const QByteArray &bytes)
{
    // What git names a blob by: the SHA-1 of a short header and the bytes.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayLiteral("blob ") + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return hash.result();
}

ULHistory::Found ULHistory::findNotebook(const QString &notebookFolder,
                                         const std::atomic<bool> *stop)
{
    Found found;
    for (const QString &path : textFilesOfNotebook(notebookFolder)) {
        if (stop && stop->load())
            break;
        QByteArray bytes;
        // A file that cannot be read now is looked at again when the notebook is recorded.
        found.insert(path, ULFileSystem::readFile(notebookFolder + u'/' + path, &bytes)
                               ? blobId(bytes)
                               : QByteArray());
    }
    return found;
}

bool ULHistory::recordNotebookAsFound(const Found &found, const QHash<QString, QByteArray> &read,
                                      const QString &what, bool *made, ULError *error)
{
    if (made)
        *made = false;
    if (!open(true, error))
        return false;
    QList<Change> changes;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (stopped()) {
            ULSetError(error, ULError::program(ULErrorCode::HistoryUnavailable, QString()));
            return false;
        }
        Change change{it.key(), {}, false};
        const QString file = m_notebook + u'/' + it.key();
        const bool onDisk = ULFileSystem::kindOfEntry(file) == ULFileSystem::EntryKind::File &&
                            ULFileSystem::resolvesInside(file, m_notebook) &&
                            ULFileSystem::readFile(file, &change.bytes);
        if (!onDisk || blobId(change.bytes) != it.value()) {
            const auto known = read.constFind(it.key());
            if (known != read.constEnd() && (!onDisk || blobId(*known) == it.value()))
                change.bytes = *known;
            else if (!onDisk)
                continue;
        }
        changes.append(change);
    }
    // Only a page missing when the notebook was found was removed then: those gone since, or
    // added since, are the business of the snapshots that follow.
    QSet<QString> present;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        present.insert(it.key());
    for (const QString &path : textFilesOfNotebook(m_notebook))
        present.insert(path);
    return recordFound(changes, present, what, made, error, true);
}

bool ULHistory::recordFound(const QList<Change> &found, const QSet<QString> &present,
                            const QString &what, bool *made, ULError *error, bool asFound)
{
    QList<Change> changes = found;
    {
        OwnedCommit parent;
        OwnedTree base;
        if (head(&parent.p, &base.p, nullptr) && base.p) {
            struct Walk
            {
                QStringList paths;
            } walk;
            git_tree_walk(
                base.p, GIT_TREEWALK_PRE,
                [](const char *root, const git_tree_entry *entry, void *payload) {
                    if (git_tree_entry_type(entry) == GIT_OBJECT_BLOB)
                        static_cast<Walk *>(payload)->paths.append(ULFileSystem::decodedPath(
                            QByteArray(root) + QByteArray(git_tree_entry_name(entry))));
                    return 0;
                },
                &walk);
            for (const QString &path : walk.paths) {
                if (!present.contains(path))
                    changes.append(Change{path, {}, true});
            }
        }
    }
    return snapshot(changes, what, made, error, asFound ? &found : nullptr);
}

bool ULHistory::recordRename(const QString &from, const QString &to, const QByteArray &bytes,
                             ULError *error)
{
    if (!open(true, error))
        return false;
    // The move first, with the bytes the old name held, so that the page's versions follow it;
    // then its text now, if that differs.
    std::optional<QByteArray> before;
    {
        OwnedCommit parent;
        OwnedTree base;
        git_tree_entry *entry = nullptr;
        const QByteArray encoded = ULFileSystem::encodedPath(from);
        if (head(&parent.p, &base.p, nullptr) && base.p &&
            git_tree_entry_bypath(&entry, base.p, encoded.constData()) == 0) {
            git_blob *blob = nullptr;
            if (git_blob_lookup(&blob, m_repository, git_tree_entry_id(entry)) == 0) {
                before = QByteArray(static_cast<const char *>(git_blob_rawcontent(blob)),
                                    qsizetype(git_blob_rawsize(blob)));
                git_blob_free(blob);
            }
            git_tree_entry_free(entry);
        }
    }
    if (!snapshot({Change{from, {}, true}, Change{to, before.value_or(bytes), false}},
                  QStringLiteral("rename"), nullptr, error))
        return false;
    return recordIfMissing(to, bytes, QStringLiteral("rename"), nullptr, error);
}

int ULHistory::looseObjectCount() const
{
    return ULHistoryGuard::countLooseObjects(m_path);
}

quint64 ULHistory::wordsOfBytes(const QByteArray &bytes)
{
    QString body;
    ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(bytes), &body);
    return ULMarkdown::wordCountOfMarkdown(body);
}
