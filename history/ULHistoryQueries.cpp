// The reading side of the history: a page's versions, its bytes in one of them, the pages
// deleted since, and the packing of the repository.
#include "ULHistory.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULGitOwned.h"
#include "ULLocalization.h"

#include <git2.h>

#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using OwnedTree = ULGitOwned<git_tree, git_tree_free>;
using OwnedCommit = ULGitOwned<git_commit, git_commit_free>;
using OwnedWalk = ULGitOwned<git_revwalk, git_revwalk_free>;
using OwnedEntry = ULGitOwned<git_tree_entry, git_tree_entry_free>;
using OwnedDiff = ULGitOwned<git_diff, git_diff_free>;
using OwnedBlob = ULGitOwned<git_blob, git_blob_free>;

QString idString(const git_oid *id, size_t length)
{
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, std::min<size_t>(length, GIT_OID_HEXSZ) + 1, id);
    return QString::fromLatin1(text);
}

// The short ids that `history` prints: long enough to stay unique in a notebook's lifetime.
constexpr size_t ShortIdLength = 10;

ULHistory::Version versionOf(git_commit *commit)
{
    ULHistory::Version version;
    const git_oid *id = git_commit_id(commit);
    version.id = idString(id, ShortIdLength);
    version.fullId = idString(id, GIT_OID_HEXSZ);
    const git_signature *author = git_commit_author(commit);
    version.time = QDateTime::fromSecsSinceEpoch(author->when.time);
    const QString summary = QString::fromUtf8(git_commit_summary(commit));
    version.what = summary.section(QStringLiteral(": "), 0, 0);
    return version;
}

bool entryAt(git_tree *tree, const QByteArray &path, git_oid *id)
{
    git_tree_entry *entry = nullptr;
    if (!tree || git_tree_entry_bypath(&entry, tree, path.constData()) != 0)
        return false;
    // A folder's path names no page.
    const bool page = git_tree_entry_type(entry) == GIT_OBJECT_BLOB;
    *id = *git_tree_entry_id(entry);
    git_tree_entry_free(entry);
    return page;
}

// The path that a rename commit took the blob `id` from.
QByteArray renamedFrom(git_repository *repository, git_tree *before, git_tree *after,
                       const git_oid &id)
{
    OwnedDiff diff;
    if (git_diff_tree_to_tree(&diff.p, repository, before, after, nullptr) != 0)
        return {};
    for (size_t i = 0; i < git_diff_num_deltas(diff.p); ++i) {
        const git_diff_delta *delta = git_diff_get_delta(diff.p, i);
        if (delta->status == GIT_DELTA_DELETED && git_oid_equal(&delta->old_file.id, &id))
            return QByteArray(delta->old_file.path);
    }
    return {};
}

// The commits of one branch, newest first along its first parents, one at a time.
struct BranchWalk
{
    OwnedWalk walk;
    OwnedCommit next; // the commit to merge next; null once the branch is done
    qint64 time = 0;

    bool start(git_repository *repository, const git_oid *tip)
    {
        if (git_revwalk_new(&walk.p, repository) != 0)
            return false;
        git_revwalk_simplify_first_parent(walk.p);
        return git_revwalk_push(walk.p, tip) == 0;
    }
    void advance(git_repository *repository)
    {
        git_commit_free(next.p);
        next.p = nullptr;
        git_oid id;
        // A commit whose object is not on disk ends the branch where it is.
        if (git_revwalk_next(&id, walk.p) == 0 && git_commit_lookup(&next.p, repository, &id) == 0)
            time = qint64(git_commit_author(next.p)->when.time);
    }
};

// Every branch's commits merged by date, newest first, each commit once: `each` gets them in
// that order and stops the walk by returning false. Each branch keeps its own order (a clock
// set back on one computer does not shuffle its snapshots), and of commits of the same second
// the branch listed first goes first, so that one branch reads exactly as it was walked.
template <typename Each>
void forEachCommit(git_repository *repository, const QList<git_commit *> &tips, Each each)
{
    std::vector<std::unique_ptr<BranchWalk>> walks;
    for (git_commit *tip : tips) {
        auto walk = std::make_unique<BranchWalk>();
        if (!walk->start(repository, git_commit_id(tip)))
            continue;
        walk->advance(repository);
        if (walk->next.p)
            walks.push_back(std::move(walk));
    }
    // One branch alone (a history of before, one computer's) has nothing to drop.
    const bool several = walks.size() > 1;
    QSet<QByteArray> seen;
    while (!walks.empty()) {
        size_t newest = 0;
        for (size_t i = 1; i < walks.size(); ++i) {
            if (walks[i]->time > walks[newest]->time)
                newest = i;
        }
        BranchWalk &walk = *walks[newest];
        const git_oid *id = git_commit_id(walk.next.p);
        const QByteArray key(reinterpret_cast<const char *>(id->id), GIT_OID_RAWSZ);
        if (!several || !seen.contains(key)) {
            if (several)
                seen.insert(key);
            if (!each(walk.next.p))
                return;
        }
        walk.advance(repository);
        if (!walk.next.p)
            walks.erase(walks.begin() + std::ptrdiff_t(newest));
    }
}

} // namespace

QList<git_commit *> ULHistory::tips() const
{
    QList<git_commit *> list;
    git_reference_iterator *iterator = nullptr;
    if (!m_repository ||
        git_reference_iterator_glob_new(&iterator, m_repository, "refs/heads/*") != 0)
        return list;
    const char *name = nullptr;
    QSet<QByteArray> seen;
    // A reference that cannot be read (one the sync tool is still writing) is passed over.
    while (git_reference_next_name(&name, iterator) == 0) {
        git_oid id;
        git_commit *commit = nullptr;
        if (git_reference_name_to_id(&id, m_repository, name) != 0 ||
            git_commit_lookup(&commit, m_repository, &id) != 0)
            continue;
        const QByteArray key(reinterpret_cast<const char *>(id.id), GIT_OID_RAWSZ);
        if (seen.contains(key)) {
            git_commit_free(commit);
            continue;
        }
        seen.insert(key);
        // This computer's own branch first: of snapshots of one second it reads as written.
        if (m_branch == name)
            list.prepend(commit);
        else
            list.append(commit);
    }
    git_reference_iterator_free(iterator);
    return list;
}

namespace {

struct Tips
{
    QList<git_commit *> list;
    ~Tips()
    {
        for (git_commit *commit : std::as_const(list))
            git_commit_free(commit);
    }
};

} // namespace

QList<ULHistory::Version> ULHistory::snapshots(ULError *error) const
{
    QList<Version> list;
    if (!m_repository) {
        ULSetError(error, readError());
        return list;
    }
    const Tips tips{this->tips()};
    forEachCommit(m_repository, tips.list, [&list](git_commit *commit) {
        Version version = versionOf(commit);
        version.path =
            QString::fromUtf8(git_commit_summary(commit)).section(QStringLiteral(": "), 1);
        list.append(version);
        return true;
    });
    return list;
}

namespace {

// The versions of a page along one branch, newest first, one at a time: each branch follows the
// page's renames on its own.
struct PageWalk
{
    BranchWalk commits;
    QByteArray current;
    std::optional<ULHistory::Version> next;

    void advance(git_repository *repository)
    {
        next.reset();
        for (commits.advance(repository); commits.next.p; commits.advance(repository)) {
            git_commit *commit = commits.next.p;
            OwnedTree tree;
            if (git_commit_tree(&tree.p, commit) != 0)
                return;
            git_oid blob;
            if (!entryAt(tree.p, current, &blob))
                continue;
            OwnedCommit parent;
            OwnedTree parentTree;
            if (git_commit_parentcount(commit) > 0 && git_commit_parent(&parent.p, commit, 0) == 0)
                git_commit_tree(&parentTree.p, parent.p);
            git_oid before;
            const bool existed = entryAt(parentTree.p, current, &before);
            if (existed && git_oid_equal(&before, &blob))
                continue;
            // A page renamed here came from another path with the same bytes: its versions go
            // on under that path, where the same text is found again.
            if (!existed && parentTree.p) {
                const QByteArray from = renamedFrom(repository, parentTree.p, tree.p, blob);
                if (!from.isEmpty()) {
                    current = from;
                    continue;
                }
            }
            ULHistory::Version version = versionOf(commit);
            version.blob = idString(&blob, GIT_OID_HEXSZ);
            version.path = ULFileSystem::decodedPath(current);
            next = version;
            return;
        }
    }
};

} // namespace

QList<ULHistory::Version> ULHistory::versions(const QString &path, ULError *error,
                                              const EachVersion &each) const
{
    QList<Version> list;
    if (!m_repository) {
        ULSetError(error, readError());
        return list;
    }
    const Tips tips{this->tips()};
    std::vector<std::unique_ptr<PageWalk>> walks;
    for (git_commit *tip : tips.list) {
        auto walk = std::make_unique<PageWalk>();
        walk->current = ULFileSystem::encodedPath(path);
        if (!walk->commits.start(m_repository, git_commit_id(tip)))
            continue;
        walk->advance(m_repository);
        if (walk->next)
            walks.push_back(std::move(walk));
    }
    // The branches merged as forEachCommit() merges them; a commit shared by several (main's,
    // under every computer's branch) is listed once.
    const bool several = walks.size() > 1;
    QSet<QString> seen;
    while (!walks.empty()) {
        size_t newest = 0;
        for (size_t i = 1; i < walks.size(); ++i) {
            if (walks[i]->next->time > walks[newest]->next->time)
                newest = i;
        }
        PageWalk &walk = *walks[newest];
        if (!several || !seen.contains(walk.next->fullId)) {
            if (several)
                seen.insert(walk.next->fullId);
            if (each && !each(*walk.next))
                break;
            list.append(*walk.next);
        }
        walk.advance(m_repository);
        if (!walk.next)
            walks.erase(walks.begin() + std::ptrdiff_t(newest));
    }
    return list;
}

std::optional<QByteArray> ULHistory::blobBytes(const QString &blobId) const
{
    git_oid id;
    OwnedBlob blob;
    if (!m_repository || git_oid_fromstr(&id, blobId.toLatin1().constData()) != 0 ||
        git_blob_lookup(&blob.p, m_repository, &id) != 0)
        return std::nullopt;
    return QByteArray(static_cast<const char *>(git_blob_rawcontent(blob.p)),
                      qsizetype(git_blob_rawsize(blob.p)));
}

std::optional<QByteArray> ULHistory::bytesAt(const QString &path, const QString &versionId,
                                             ULError *error) const
{
    const ULError notFound = ULError::program(
        ULErrorCode::HistoryUnavailable,
        ULLocalizedString(QStringLiteral("Cette version de la page est introuvable.")));
    if (!m_repository) {
        ULSetError(error, readError());
        return std::nullopt;
    }
    const auto read = [this, error](const QString &blob) -> std::optional<QByteArray> {
        std::optional<QByteArray> bytes = blobBytes(blob);
        if (!bytes)
            ULSetError(error, readError());
        return bytes;
    };
    // The page may have had another name in that version: its versions say which. An id that
    // more than one version begins with is refused rather than taken for one of them.
    const QString prefix = versionId.toLower();
    QList<Version> matches;
    if (!prefix.isEmpty()) {
        for (const Version &version : versions(path)) {
            if (version.fullId.startsWith(prefix))
                matches.append(version);
        }
        if (matches.isEmpty() &&
            QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(prefix).hasMatch()) {
            for (const Version &snapshot : snapshots()) {
                if (snapshot.fullId.startsWith(prefix))
                    matches.append(snapshot);
            }
        }
    }
    if (matches.size() > 1) {
        QStringList candidates;
        for (const Version &version : std::as_const(matches))
            candidates.append(version.fullId + QStringLiteral("  ") +
                              version.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              QStringLiteral("  ") + version.what);
        ULSetError(error, ULError::program(
                              ULErrorCode::HistoryUnavailable,
                              ULFormat(ULLocalizedString(QStringLiteral(
                                           "L'identifiant « %@ » est ambigu : plusieurs versions "
                                           "commencent ainsi. Donnez-en plus de chiffres :\n%@")),
                                       {versionId, candidates.join(u'\n')})));
        return std::nullopt;
    }
    if (matches.size() == 1 && !matches.first().blob.isEmpty())
        return read(matches.first().blob);
    const QString wanted = matches.isEmpty() ? versionId : matches.first().fullId;
    git_object *object = nullptr;
    OwnedTree tree;
    git_oid blob;
    const bool found =
        wanted.size() >= 4 &&
        git_revparse_single(&object, m_repository, wanted.toLatin1().constData()) == 0 &&
        git_object_peel(reinterpret_cast<git_object **>(&tree.p), object, GIT_OBJECT_TREE) == 0 &&
        entryAt(tree.p, ULFileSystem::encodedPath(path), &blob);
    git_object_free(object);
    if (!found) {
        ULSetError(error, notFound);
        return std::nullopt;
    }
    return read(idString(&blob, GIT_OID_HEXSZ));
}

QList<ULHistory::Version> ULHistory::deletedPages(ULError *error) const
{
    QList<Version> list;
    if (!m_repository) {
        ULSetError(error, readError());
        return list;
    }
    const Tips tips{this->tips()};
    OwnedCommit headCommit;
    OwnedTree headTree;
    if (!head(&headCommit.p, &headTree.p, error))
        return list;
    // A computer that has written nothing yet sees the notebook as the newest branch has it.
    if (!headTree.p && !tips.list.isEmpty()) {
        git_commit *newest = tips.list.first();
        for (git_commit *tip : tips.list) {
            if (git_commit_author(tip)->when.time > git_commit_author(newest)->when.time)
                newest = tip;
        }
        if (git_commit_tree(&headTree.p, newest) != 0)
            headTree.p = nullptr;
    }
    if (!headTree.p)
        return list;
    // A text still in the notebook, under any name (a page restored beside a new one that
    // took its name), is no deleted page.
    QSet<QString> kept;
    git_tree_walk(
        headTree.p, GIT_TREEWALK_PRE,
        [](const char *, const git_tree_entry *entry, void *payload) {
            if (git_tree_entry_type(entry) == GIT_OBJECT_BLOB)
                static_cast<QSet<QString> *>(payload)->insert(
                    idString(git_tree_entry_id(entry), GIT_OID_HEXSZ));
            return 0;
        },
        &kept);
    QSet<QByteArray> seen;
    forEachCommit(m_repository, tips.list, [&](git_commit *commit) {
        OwnedTree tree;
        OwnedCommit parent;
        OwnedTree parentTree;
        if (git_commit_tree(&tree.p, commit) != 0)
            return false;
        if (git_commit_parentcount(commit) == 0 || git_commit_parent(&parent.p, commit, 0) != 0 ||
            git_commit_tree(&parentTree.p, parent.p) != 0)
            return true;
        OwnedDiff diff;
        if (git_diff_tree_to_tree(&diff.p, m_repository, parentTree.p, tree.p, nullptr) != 0)
            return true;
        QSet<QString> added;
        for (size_t i = 0; i < git_diff_num_deltas(diff.p); ++i) {
            const git_diff_delta *delta = git_diff_get_delta(diff.p, i);
            if (delta->status == GIT_DELTA_ADDED)
                added.insert(idString(&delta->new_file.id, GIT_OID_HEXSZ));
        }
        for (size_t i = 0; i < git_diff_num_deltas(diff.p); ++i) {
            const git_diff_delta *delta = git_diff_get_delta(diff.p, i);
            if (delta->status != GIT_DELTA_DELETED)
                continue;
            const QByteArray path(delta->old_file.path);
            const QString blob = idString(&delta->old_file.id, GIT_OID_HEXSZ);
            git_oid now;
            if (seen.contains(path) || entryAt(headTree.p, path, &now) || added.contains(blob) ||
                kept.contains(blob))
                continue;
            seen.insert(path);
            // The last version is the parent's; the time is the removal's.
            Version version = versionOf(parent.p);
            version.time = versionOf(commit).time;
            version.what = versionOf(commit).what;
            version.path = ULFileSystem::decodedPath(path);
            version.blob = blob;
            list.append(version);
        }
        return true;
    });
    return list;
}

bool ULHistory::pack(ULError *error)
{
    if (!m_repository) {
        ULSetError(error, lastError(QString()));
        return false;
    }
    int lock = -1;
    if (!lockForWriting(&lock, error))
        return false;
    // Only the loose objects go into the new pack: what earlier packs hold stays there, so
    // that a pack costs what was written since the last one.
    const QString objects = m_path + QStringLiteral("/objects");
    QList<ULFileSystem::Entry> folders;
    // Objects that cannot be listed stay loose: packing is only a saving of room.
    (void)ULFileSystem::listDirectory(objects, &folders);
    QStringList looseFiles;
    git_packbuilder *builder = nullptr;
    bool packed = git_packbuilder_new(&builder, m_repository) == 0;
    for (const ULFileSystem::Entry &folder : folders) {
        if (!packed || !folder.isDirectory || folder.name.size() != 2)
            continue;
        QList<ULFileSystem::Entry> files;
        (void)ULFileSystem::listDirectory(objects + u'/' + folder.name, &files);
        for (const ULFileSystem::Entry &file : files) {
            git_oid id;
            const QByteArray hex = (folder.name + file.name).toLatin1();
            // A write cut short leaves a temporary beside the objects: it is no object.
            if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstr(&id, hex.constData()) != 0)
                continue;
            if (git_packbuilder_insert(builder, &id, nullptr) != 0) {
                packed = false;
                break;
            }
            looseFiles.append(objects + u'/' + folder.name + u'/' + file.name);
        }
    }
    packed = packed && (looseFiles.isEmpty() ||
                        git_packbuilder_write(builder, nullptr, 0, nullptr, nullptr) == 0);
    git_packbuilder_free(builder);
    if (!packed) {
        ULSetError(error, lastError(QString()));
        ::close(lock);
        return false;
    }
    // The pack holds them now: a loose copy left behind is only a copy.
    for (const QString &file : looseFiles)
        (void)ULFileSystem::removeFile(file);
    for (const ULFileSystem::Entry &folder : folders) {
        if (folder.isDirectory && folder.name.size() == 2)
            ::rmdir(ULFileSystem::encodedPath(objects + u'/' + folder.name).constData());
    }
    git_odb *odb = nullptr;
    if (git_repository_odb(&odb, m_repository) == 0) {
        git_odb_refresh(odb);
        git_odb_free(odb);
    }
    ::close(lock);
    return true;
}
