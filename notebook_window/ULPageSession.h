#pragma once

#include "ULError.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULProjectItem.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;
class ULWritingDesk;

// The page open in a notebook window, between the writer's text and its file: what was read
// (the bytes' state on disk and their hash), the front-matter fields kept around the text, the
// unsaved-changes flag and the autosave timer. Every write first compares the file with what
// was read, so that a change made by another program is never written over, and a page that
// must not be written (a link out of the notebook, a protected file or folder, a file that is
// not text) is never written at all. The window shows and asks; this keeps the text safe.
class ULPageSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultAutosaveDelay = 2000; // milliseconds after the last change
    // A page file larger than this opens read-only, showing the beginning of its text: the text
    // view would take minutes and gigabytes to lay out tens of megabytes (a novel is under one).
    static constexpr qint64 LargestEditablePage = qint64(4) << 20;
    // How much of such a page is shown, in characters, cut at the end of a line.
    static constexpr int ShownPartOfLargePage = 256 * 1024;

    // Why the page may be read but not written.
    enum class ReadOnlyReason {
        None,
        OutsideNotebook, // the page or its section is a link that leaves the notebook folder
        NotText,         // NUL bytes in a file without a UTF-16 or UTF-32 byte-order mark
        NotebookLocked,  // the notebook folder cannot be written
        FolderLocked,    // the section folder cannot be written
        FileLocked,      // the file itself is protected
        TooLarge,        // larger than LargestEditablePage
    };

    enum class SaveResult {
        Saved,            // written (or nothing to write)
        SavedBesideOther, // changed outside too: the other version went to a new page first
        Missing,          // the file went from its folder; nothing was written
        Failed,           // the error says why; nothing was written
    };

    explicit ULPageSession(const QString &notebookFolder, int autosaveDelay = DefaultAutosaveDelay,
                           QObject *parent = nullptr);
    ~ULPageSession() override;

    // Reads the page; on failure the session is left with no page.
    bool open(const ULProjectItemPtr &item, ULError *error = nullptr);
    void close();
    ULProjectItemPtr item() const { return m_item; }
    // The same file under a newer item: a rebuilt sidebar, or a rename made in the window.
    void setItem(const ULProjectItemPtr &item);

    // What was read: the text under the front matter and the page's tags.
    QString body() const { return m_body; }
    // What the editor shows of the body: all of it, or the beginning of a page too large.
    QString shownBody() const;
    // The beginning of a text too large to edit, cut after a line.
    static QString shownPartOf(const QString &text);
    QStringList tags() const;

    ReadOnlyReason readOnlyReason() const { return m_readOnly; }
    bool isReadOnly() const { return m_readOnly != ReadOnlyReason::None; }
    // The notice shown above a read-only page, in the interface language.
    static QString noticeForReason(ReadOnlyReason reason);

    // The page file's text for the editor's text and tags, with the other fields kept in place.
    QString compose(const QString &text, const QStringList &tags) const;

    // Changes one front-matter field of the page in its file, the rest of the file byte for
    // byte as it was (see ULPageFields), and takes the file so written as the one it read, so
    // that the next save keeps the field and no other program is thought to have changed it.
    // Refused while the page has unsaved text (save it first) or cannot be written; a file
    // changed outside is read again first, as it would be anyway.
    bool writeField(const QString &key, const QString &value, ULError *error = nullptr);

    // Writes the page if it has changes, unless it is read-only.
    SaveResult save(const QString &text, const QStringList &tags, ULError *error = nullptr);
    // Writes the page again under its name after its file went missing.
    SaveResult saveAgain(const QString &text, const QStringList &tags, ULError *error = nullptr);
    // After SavedBesideOther: where the other program's version now is.
    QString otherVersionPath() const { return m_otherVersionPath; }
    // The title of the page that keeps another version of `item` beside it: "Title (autre
    // version)", the title shortened rather than the marker when the name would be too long.
    static QString otherVersionTitle(const ULProjectItem &item);
    // The title of the page whose other version is titled `title` ("Title" for "Title (autre
    // version)" or "Title (autre version) 2"); empty when `title` is no other version's.
    static QString originalTitleOfOtherVersion(const QString &title);

    // Where the words of each save go (see ULWritingDesk for what counts); not owned, may be
    // null. Each save gives it the text's words against those it had when read or last saved.
    void setWritingDesk(ULWritingDesk *desk) { m_desk = desk; }
    // The words of the text as read or last saved.
    qint64 wordsOnDisk() const { return m_words; }

    bool isDirty() const { return m_dirty; }
    // A change in the editor: the page is dirty and the autosave starts again.
    void markChanged();
    // Forces the next save to write even without a change (the Save command).
    void markForSave();
    void stopAutosave();
    int autosaveDelay() const { return m_autosaveDelay; }

    // Compares the file with what was read; an unchanged page changed outside is read again
    // (reloaded). Runs by itself when the file or its folder changes.
    void checkOutside();

signals:
    // The autosave delay passed after the last change.
    void autosaveDue();
    // Nothing was unsaved here and the file changed outside: body() and tags() are the new ones.
    void reloaded();
    // The file was renamed in its folder by another program and the page follows it.
    void followedRename();
    // The file's bytes as just read: the page was opened, or reloaded (before reloaded()).
    void contentsRead(const QByteArray &bytes, bool reloaded);
    // The file's bytes as just written by a save.
    void contentsWritten(const QByteArray &bytes);
    // A save could not write the page (the caller has the error).
    void writeFailed();

private:
    struct DiskState
    {
        ULFileSystem::Stamp stamp;
        QByteArray hash;
        qint64 checkedNs = 0; // when the bytes were known to be these
    };
    enum class Outside { Same, Changed, Missing, Other, Unreadable };

    SaveResult write(const QString &text, const QStringList &tags, bool allowMissing,
                     ULError *error);
    void takeContents(const QByteArray &bytes, const ULFileSystem::Stamp &stamp);
    // What stands at the page's path compared with what was read; `current` gets the bytes
    // when they changed, `stamp` the file's state now.
    Outside compareWithDisk(QByteArray *current, ULFileSystem::Stamp *stamp,
                            ULError *error = nullptr);
    bool followRename();
    bool writeOtherVersion(const QByteArray &bytes, ULError *error);
    ReadOnlyReason currentReadOnlyReason() const;
    void watch();
    void fileEvent();

    QString m_notebookFolder;
    ULProjectItemPtr m_item;
    ULFrontMatter::Fields m_fields;
    QStringList m_keys;
    QString m_body;
    DiskState m_read;
    ReadOnlyReason m_readOnly = ReadOnlyReason::None;
    bool m_notText = false;
    bool m_tooLarge = false;
    QString m_otherVersionPath;
    bool m_dirty = false;
    bool m_writing = false;
    ULWritingDesk *m_desk = nullptr;
    qint64 m_words = 0;
    int m_autosaveDelay = DefaultAutosaveDelay;
    QTimer *m_autosaveTimer = nullptr;
    QTimer *m_checkTimer = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
};
