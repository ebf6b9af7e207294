#include "ULPageSession.h"

#include "ULPageFields.h"

#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULSanitizedFileName.h"
#include "ULTextEncoding.h"
#include "ULWritingDesk.h"

#include <QCryptographicHash>
#include <QFileSystemWatcher>
#include <QTimer>

#include <cerrno>
#include <ctime>

namespace {

const QString TagsKey = QStringLiteral("tags");

// Another editor's save may take several steps (a backup rename, a new file, its mode); the
// file is looked at once they are over.
constexpr int CheckDelay = 100;

constexpr qint64 RacyWindowNs = 2'000'000'000;

qint64 nowNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// UTF-16 and UTF-32 text is full of NUL bytes; only their byte-order mark tells them apart
// from a binary file.
bool hasWideTextMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
}

bool looksLikeText(const QByteArray &bytes)
{
    return !bytes.contains('\0') || hasWideTextMark(bytes);
}

bool isPageFileName(const QString &name)
{
    return !name.startsWith(u'.') && name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
}

} // namespace

ULPageSession::ULPageSession(const QString &notebookFolder, int autosaveDelay, QObject *parent)
    : QObject(parent), m_notebookFolder(notebookFolder), m_autosaveDelay(autosaveDelay)
{
    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setSingleShot(true);
    connect(m_autosaveTimer, &QTimer::timeout, this, &ULPageSession::autosaveDue);
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(CheckDelay);
    connect(m_checkTimer, &QTimer::timeout, this, [this] {
        checkOutside();
        watch();
    });
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ULPageSession::fileEvent);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ULPageSession::fileEvent);
}

ULPageSession::~ULPageSession() = default;

bool ULPageSession::open(const ULProjectItemPtr &item, ULError *error)
{
    close();
    if (!item)
        return false;
    QByteArray bytes;
    ULFileSystem::Stamp stamp;
    // The state recorded must be the one of the bytes read, even if a write lands in between.
    for (int attempt = 0;; ++attempt) {
        stamp = ULFileSystem::stampOf(item->filePath());
        if (!ULFileSystem::readFile(item->filePath(), &bytes, error))
            return false;
        if (ULFileSystem::stampOf(item->filePath()) == stamp || attempt == 3)
            break;
    }
    m_item = item;
    takeContents(bytes, stamp);
    watch();
    emit contentsRead(bytes, false);
    return true;
}

void ULPageSession::close()
{
    m_autosaveTimer->stop();
    m_checkTimer->stop();
    m_item.reset();
    m_fields.clear();
    m_keys.clear();
    m_body.clear();
    m_words = 0;
    m_read = {};
    m_readOnly = ReadOnlyReason::None;
    m_notText = false;
    m_tooLarge = false;
    m_dirty = false;
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
}

void ULPageSession::setItem(const ULProjectItemPtr &item)
{
    if (!item) {
        close();
        return;
    }
    // A rename made in the window changes the item in place: the watch follows in any case.
    m_item = item;
    watch();
}

QStringList ULPageSession::tags() const
{
    return ULProjectItem::tagsFromString(m_fields.value(TagsKey));
}

void ULPageSession::takeContents(const QByteArray &bytes, const ULFileSystem::Stamp &stamp)
{
    const QString contents = ULTextEncoding::decodePage(bytes);
    m_fields = ULFrontMatter::fieldsFromString(contents, &m_body, &m_keys);
    m_read = {stamp, hashOf(bytes), nowNs()};
    m_notText = !looksLikeText(bytes);
    m_tooLarge = bytes.size() > LargestEditablePage;
    m_readOnly = currentReadOnlyReason();
    // What the writing is counted from; a page that cannot be written is never counted.
    m_words = m_tooLarge || m_notText ? 0 : qint64(ULMarkdown::wordCountOfText(m_body));
}

QString ULPageSession::shownBody() const
{
    return m_readOnly == ReadOnlyReason::TooLarge ? shownPartOf(m_body) : m_body;
}

QString ULPageSession::shownPartOf(const QString &text)
{
    if (text.size() <= ShownPartOfLargePage)
        return text;
    const qsizetype end = text.lastIndexOf(u'\n', ShownPartOfLargePage);
    return text.left(end > 0 ? end + 1 : ShownPartOfLargePage);
}

ULPageSession::ReadOnlyReason ULPageSession::currentReadOnlyReason() const
{
    const QString path = m_item->filePath();
    if (!ULFileSystem::resolvesInside(path, m_notebookFolder))
        return ReadOnlyReason::OutsideNotebook;
    if (m_notText)
        return ReadOnlyReason::NotText;
    if (m_tooLarge)
        return ReadOnlyReason::TooLarge;
    // The new text is written beside the real file, then renamed over it: its folder must
    // take a new entry.
    const QString real = ULFileSystem::resolvedPath(path);
    if (!ULFileSystem::isWritable(ULFileSystem::directoryOf(real.isEmpty() ? path : real))) {
        return ULFileSystem::isWritable(m_notebookFolder) ? ReadOnlyReason::FolderLocked
                                                          : ReadOnlyReason::NotebookLocked;
    }
    if (!ULFileSystem::isWritable(path))
        return ReadOnlyReason::FileLocked;
    return ReadOnlyReason::None;
}

QString ULPageSession::noticeForReason(ReadOnlyReason reason)
{
    switch (reason) {
    case ReadOnlyReason::None:
        break;
    case ReadOnlyReason::OutsideNotebook:
        return ULLocalizedString(
            QStringLiteral("Lecture seule : cette page renvoie à un fichier situé hors du "
                           "carnet, qui ne sera pas modifié."));
    case ReadOnlyReason::NotText:
        return ULLocalizedString(
            QStringLiteral("Lecture seule : ce fichier ne contient pas du texte ; il est "
                           "laissé tel quel."));
    case ReadOnlyReason::NotebookLocked:
        return ULLocalizedString(
            QStringLiteral("Lecture seule : ce carnet est protégé en écriture (dossier "
                           "verrouillé ou clé protégée)."));
    case ReadOnlyReason::FolderLocked:
        return ULLocalizedString(
            QStringLiteral("Lecture seule : le dossier de cette page est protégé en écriture."));
    case ReadOnlyReason::FileLocked:
        return ULLocalizedString(
            QStringLiteral("Lecture seule : ce fichier est protégé en écriture."));
    case ReadOnlyReason::TooLarge:
        return ULLocalizedString(QStringLiteral(
            "Lecture seule : cette page dépasse 4 Mo, trop pour l'écrire ici sans tout ralentir ; "
            "seul son début est affiché. Partagez-la en plusieurs pages pour la modifier."));
    }
    return QString();
}

QString ULPageSession::compose(const QString &text, const QStringList &tags) const
{
    QStringList keys = m_keys;
    ULFrontMatter::Fields fields = m_fields;
    if (!tags.isEmpty() && !keys.contains(TagsKey))
        keys.append(TagsKey);
    fields.insert(TagsKey, ULProjectItem::stringFromTags(tags));
    // Always through the block writer, which knows which bodies need an empty block before
    // them to be read back as they are.
    return ULFrontMatter::stringWithKeys(keys, fields, text);
}

void ULPageSession::markChanged()
{
    if (!m_item || isReadOnly())
        return;
    m_dirty = true;
    m_autosaveTimer->start(m_autosaveDelay);
}

void ULPageSession::markForSave()
{
    if (m_item && !isReadOnly())
        m_dirty = true;
}

void ULPageSession::stopAutosave()
{
    m_autosaveTimer->stop();
}

ULPageSession::SaveResult ULPageSession::save(const QString &text, const QStringList &tags,
                                              ULError *error)
{
    const SaveResult result = write(text, tags, false, error);
    if (result == SaveResult::Failed)
        emit writeFailed();
    return result;
}

ULPageSession::SaveResult ULPageSession::saveAgain(const QString &text, const QStringList &tags,
                                                   ULError *error)
{
    const SaveResult result = write(text, tags, true, error);
    if (result == SaveResult::Failed)
        emit writeFailed();
    return result;
}

ULPageSession::SaveResult ULPageSession::write(const QString &text, const QStringList &tags,
                                               bool allowMissing, ULError *error)
{
    m_autosaveTimer->stop();
    m_otherVersionPath.clear();
    if (!m_item || !m_dirty || isReadOnly())
        return SaveResult::Saved;
    m_writing = true;
    bool besideOther = false;
    QByteArray current;
    ULFileSystem::Stamp stamp;
    switch (compareWithDisk(&current, &stamp, error)) {
    case Outside::Unreadable:
        m_writing = false;
        return SaveResult::Failed;
    case Outside::Same:
        break;
    case Outside::Other:
        // Not the file that was read (a folder in its place, a stick pulled out): the write
        // tells what is wrong, and the writer, told so, expects the text written there once
        // the way is clear again.
        m_read.stamp = {};
        break;
    case Outside::Missing:
        if (allowMissing)
            break;
        if (!followRename()) {
            m_writing = false;
            return SaveResult::Missing;
        }
        emit followedRename();
        break;
    case Outside::Changed:
        // The other program's version is safe on disk before anything is written over it.
        if (!writeOtherVersion(current, error)) {
            m_writing = false;
            return SaveResult::Failed;
        }
        m_read = {stamp, hashOf(current), nowNs()};
        besideOther = true;
        break;
    }
    const QString contents = compose(text, tags);
    const QByteArray bytes = ULProjectItem::encodedContents(contents);
    if (!ULFileSystem::writeFileAtomicallyWithin(m_item->filePath(), bytes, m_notebookFolder,
                                                 error)) {
        m_writing = false;
        return SaveResult::Failed;
    }
    ULFrontMatter::fieldsFromString(contents, nullptr, &m_keys);
    m_fields = ULFrontMatter::fieldsFromString(contents);
    m_read = {ULFileSystem::stampOf(m_item->filePath()), hashOf(bytes), nowNs()};
    m_dirty = false;
    m_writing = false;
    watch();
    // The body just written reads back as `text`, so its words are the page's words now.
    const qint64 words = qint64(ULMarkdown::wordCountOfText(text));
    if (m_desk) {
        // The other version is a page created in the section: the total counts it too.
        if (besideOther)
            m_desk->recountBook();
        m_desk->pageSaved(*m_item, m_words, words);
    }
    m_words = words;
    emit contentsWritten(bytes);
    return besideOther ? SaveResult::SavedBesideOther : SaveResult::Saved;
}

bool ULPageSession::writeField(const QString &key, const QString &value, ULError *error)
{
    if (!m_item || m_dirty || isReadOnly() || m_writing) {
        ULSetError(error, ULError::system(EBUSY, m_item ? m_item->filePath() : QString()));
        return false;
    }
    QByteArray current;
    ULFileSystem::Stamp stamp;
    switch (compareWithDisk(&current, &stamp, error)) {
    case Outside::Unreadable:
        return false;
    case Outside::Missing:
    case Outside::Other:
        ULSetError(error, ULError::system(ENOENT, m_item->filePath()));
        return false;
    case Outside::Changed:
        // Nothing unsaved here: the other program's version is the page now, as a reload
        // would have made it.
        takeContents(current, stamp);
        emit contentsRead(current, true);
        emit reloaded();
        if (m_dirty || isReadOnly())
            return false;
        break;
    case Outside::Same:
        if (!ULFileSystem::readFile(m_item->filePath(), &current, error))
            return false;
        break;
    }
    const std::optional<QByteArray> changed = ULPageFields::withField(current, key, value, error);
    if (!changed)
        return false;
    if (*changed == current)
        return true;
    m_writing = true;
    const bool written = ULFileSystem::writeFileAtomicallyWithin(m_item->filePath(), *changed,
                                                                 m_notebookFolder, error);
    m_writing = false;
    if (!written)
        return false;
    // The body is the one read (only the block changed), and with it the words on disk.
    m_fields =
        ULFrontMatter::fieldsFromString(ULTextEncoding::decodePage(*changed), nullptr, &m_keys);
    m_read = {ULFileSystem::stampOf(m_item->filePath()), hashOf(*changed), nowNs()};
    watch();
    emit contentsWritten(*changed);
    return true;
}

ULPageSession::Outside ULPageSession::compareWithDisk(QByteArray *current,
                                                      ULFileSystem::Stamp *stamp, ULError *error)
{
    const QString path = m_item->filePath();
    *stamp = ULFileSystem::stampOf(path);
    if (!stamp->exists && !m_read.stamp.exists)
        return Outside::Same; // what stood there before is gone already, the writer was told
    if (!stamp->exists) {
        // A folder still there lost its page; a folder gone is a stick pulled out or a notebook
        // moved, which the write reports as it is.
        if (!ULFileSystem::exists(path) &&
            ULFileSystem::isDirectory(ULFileSystem::directoryOf(path)))
            return Outside::Missing;
        return Outside::Other;
    }
    if (ULFileSystem::kindOfEntry(path) != ULFileSystem::EntryKind::File)
        return Outside::Other;
    // File times are coarse (two seconds on a FAT stick): a change made soon after the time
    // recorded may leave the same size and time behind, so only an older time is trusted.
    const qint64 now = nowNs();
    if (*stamp == m_read.stamp && m_read.stamp.modifiedNs + RacyWindowNs < m_read.checkedNs)
        return Outside::Same;
    if (!ULFileSystem::readFile(path, current, error))
        return Outside::Unreadable; // changed, and what it holds now cannot be kept
    if (hashOf(*current) == m_read.hash) {
        // Touched, or written again with the same bytes: nothing to keep apart.
        m_read.stamp = *stamp;
        m_read.checkedNs = now;
        return Outside::Same;
    }
    return Outside::Changed;
}

bool ULPageSession::followRename()
{
    const QString folder = ULFileSystem::directoryOf(m_item->filePath());
    QList<ULFileSystem::Entry> entries;
    if (!ULFileSystem::listDirectory(folder, &entries))
        return false;
    for (const ULFileSystem::Entry &entry : entries) {
        if (entry.isDirectory || !isPageFileName(entry.name))
            continue;
        const QString path = folder + u'/' + entry.name;
        // The same file, untouched since it was read: only its name changed.
        if (ULFileSystem::stampOf(path) == m_read.stamp) {
            m_item = ULProjectItem::itemWithPath(path, m_item->section());
            watch();
            return true;
        }
    }
    return false;
}

QString ULPageSession::otherVersionTitle(const ULProjectItem &item)
{
    const QString format = ULLocalizedString(QStringLiteral("%@ (autre version)"));
    const QString marker = ULFormat(format, {QString()}).trimmed();
    // A long title is shortened rather than the words that tell the two versions apart.
    // The room left by a chapter's number too, or the marker would be cut after all.
    const qsizetype reserved = ULProject::reservedNameBytes(item.number(), item.section());
    QString base = item.title();
    QString title = ULSanitizedFileName(ULFormat(format, {base}), reserved);
    while (!title.endsWith(marker) && !base.isEmpty()) {
        // A character past U+FFFF goes whole, never half of it.
        const bool pair = base.size() >= 2 && base.back().isLowSurrogate() &&
                          base.at(base.size() - 2).isHighSurrogate();
        base.chop(pair ? 2 : 1);
        title = ULSanitizedFileName(ULFormat(format, {base}), reserved);
    }
    return title;
}

QString ULPageSession::originalTitleOfOtherVersion(const QString &title)
{
    // Both languages' markers: the page may have been set aside under the other one.
    for (const char *language : {"fr", "en"}) {
        const QString marker =
            u' ' + ULFormat(ULLocalization::string(QStringLiteral("%@ (autre version)"),
                                                   QString::fromLatin1(language)),
                            {QString()})
                       .trimmed();
        qsizetype end = title.size();
        // "Title (autre version) 2": the counter of a name already taken.
        qsizetype digits = end;
        while (digits > 0 && title.at(digits - 1).isDigit())
            --digits;
        if (digits < end && digits > 0 && title.at(digits - 1) == u' ')
            end = digits - 1;
        if (title.left(end).endsWith(marker) && end > marker.size())
            return title.left(end - marker.size());
    }
    return QString();
}

bool ULPageSession::writeOtherVersion(const QByteArray &bytes, ULError *error)
{
    const QString folder = ULFileSystem::directoryOf(m_item->filePath());
    const QString title = otherVersionTitle(*m_item);
    // The file is made new, never over an entry that appeared since the name was found free.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path =
            ULProject::availablePathInFolder(folder, title, m_item->number(), m_item->section());
        ULError failure;
        if (ULFileSystem::createFile(path, bytes, &failure)) {
            m_otherVersionPath = path;
            return true;
        }
        if (failure.domain != QLatin1String(ULPOSIXErrorDomain) || failure.code != EEXIST) {
            ULSetError(error, failure);
            return false;
        }
    }
    ULSetError(error, ULError::system(EEXIST));
    return false;
}

void ULPageSession::checkOutside()
{
    if (!m_item || m_writing || m_dirty)
        return; // unsaved text meets the other version at its save, where both are kept
    QByteArray current;
    ULFileSystem::Stamp stamp;
    switch (compareWithDisk(&current, &stamp)) {
    case Outside::Changed:
        takeContents(current, stamp);
        emit contentsRead(current, true);
        emit reloaded();
        return;
    case Outside::Missing:
        if (followRename())
            emit followedRename();
        return;
    case Outside::Same:
        // A change of mode or of a folder's mode leaves the bytes as they were.
        if (currentReadOnlyReason() != m_readOnly) {
            m_readOnly = currentReadOnlyReason();
            emit reloaded();
        }
        return;
    case Outside::Other:
    case Outside::Unreadable:
        return;
    }
}

void ULPageSession::watch()
{
    QStringList wanted;
    if (m_item) {
        // A replacement by another editor ends the watch of the file; its folder sees the new
        // one come, and the file's path is added again.
        wanted.append(ULFileSystem::directoryOf(m_item->filePath()));
        if (ULFileSystem::exists(m_item->filePath()))
            wanted.append(m_item->filePath());
    }
    QStringList stale;
    for (const QString &path : m_watcher->files() + m_watcher->directories()) {
        if (!wanted.removeAll(path))
            stale.append(path);
    }
    if (!stale.isEmpty())
        m_watcher->removePaths(stale);
    if (!wanted.isEmpty())
        m_watcher->addPaths(wanted);
}

void ULPageSession::fileEvent()
{
    if (m_item)
        m_checkTimer->start();
}
