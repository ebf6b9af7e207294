// Hostile notebooks (see HostileCorpus) opened, browsed, previewed and saved the way the notebook
// window does it: nothing crashes, nothing hangs, and no file changes but the section folders
// that opening re-creates and the one page that is saved on purpose. Titles that try to leave
// their section folder stay inside it.
#include "HostileCorpus.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULProject.h"
#include "ULSanitizedFileName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What a folder holds, entry by entry, without following links or opening special files.
struct EntryState
{
    // The '?' remains when lstat() fails, so such an entry still appears in the snapshot.
    char kind = '?'; // f file, d folder, l link, p other; '!' when a folder cannot be listed
    // The whole st_mode, so a change of permissions shows up as well as a change of type.
    mode_t mode = 0;
    qint64 size = 0;
    // With nanoseconds, a file rewritten with the same bytes still counts as changed in most
    // cases.
    qint64 mtimeNs = 0;
    QByteArray digest; // of a regular file's bytes, empty when it cannot be read
    QByteArray target; // of a link

    // Two files that cannot be read both have an empty digest, so they are compared by mode, size
    // and time.
    bool operator==(const EntryState &o) const
    {
        return kind == o.kind && mode == o.mode && size == o.size && mtimeNs == o.mtimeNs &&
               digest == o.digest && target == o.target;
    }
    bool operator!=(const EntryState &o) const { return !(*this == o); }
};

using Snapshot = QMap<QByteArray, EntryState>; // by raw path: some names are not UTF-8

// An empty result means the file could not be opened. An empty file that opens gives a digest of
// 32 bytes, so the two cases stay distinct.
QByteArray digestOf(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[1 << 16];
    ssize_t n;
    // Hashes in blocks of 64 KB, so a page of 20 MB is not held in memory at once.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        hash.addData(QByteArrayView(buffer, n));
    ::close(fd);
    return hash.result();
}

// Records the path and, for a folder, everything below it. lstat() describes a link instead of
// following it, so loops of links in the corpus cannot make the recursion endless.
void walk(const QByteArray &path, Snapshot *out)
{
    struct stat st;
    EntryState state;
    if (::lstat(path.constData(), &st) != 0) {
        out->insert(path, state);
        return;
    }
    state.mode = st.st_mode;
    // A folder's own size and time change when an entry is added to it. Both stay zero, so that a
    // re-created section folder appears as one new entry without also marking its parent as
    // changed.
    state.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    state.mtimeNs =
        S_ISDIR(st.st_mode) ? 0 : st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
        state.kind = 'l';
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        // readlink() adds no NUL at the end and returns -1 on failure, so the length has to come
        // from its result.
        state.target = QByteArray(target, n > 0 ? n : 0);
    } else if (S_ISREG(st.st_mode)) {
        state.kind = 'f';
        state.digest = digestOf(path);
    } else if (S_ISDIR(st.st_mode)) {
        state.kind = 'd';
        DIR *dir = ::opendir(path.constData());
        if (!dir) {
            // The folder itself is still recorded, but what it contains is absent from the
            // snapshot.
            state.kind = '!';
        } else {
            while (const struct dirent *d = ::readdir(dir)) {
                const QByteArray name(d->d_name);
                // Following "." or ".." would recurse without end.
                if (name != "." && name != "..")
                    walk(path + '/' + name, out);
            }
            ::closedir(dir);
        }
    } else {
        // FIFOs, devices and sockets are noted and not opened, since reading one could block.
        state.kind = 'p';
    }
    out->insert(path, state);
}

// Puts all the trees into one map, keyed by full path, so that two snapshots compare in a single
// pass.
Snapshot snapshot(const QStringList &folders)
{
    Snapshot out;
    for (const QString &folder : folders)
        walk(QFile::encodeName(folder), &out);
    return out;
}

// Aborts the whole test when one notebook takes too long, naming it, instead of leaving CTest to
// kill a silent process.
class Watchdog
{
public:
    // The thread starts in the constructor's body, when the mutex, the condition and the flag it
    // uses already exist.
    Watchdog(const QString &what, int seconds) : m_what(what.toUtf8())
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // False means that the time ran out with m_over still unset. The predicate is checked
            // before waiting too, so a notification sent before the thread got this far is not
            // lost, and a spurious wake-up does not end the wait.
            if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; })) {
                fprintf(stderr, "HANG: %s still running after %d s\n", m_what.constData(),
                        seconds);
                fflush(stderr);
                // A thread stuck in a call cannot be stopped from outside, so the whole process
                // ends, after the flush has let the message out.
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            // The inner block releases the mutex before the notification, so the woken thread can
            // take it at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_all();
        // Destroying a std::thread that is still joinable terminates the program; joining also
        // keeps the members alive until the thread has finished with them.
        m_thread.join();
    }

private:
    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    // Read and written under m_mutex.
    bool m_over = false;
    std::thread m_thread;
};

// Looks at the entry itself, so a link to a regular file gives false. Links in the folders above
// it are still followed.
bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The time since the last lap, in nanoseconds: a page reads in well under a millisecond.
qint64 lap(QElapsedTimer &timer)
{
    const qint64 ns = timer.nsecsElapsed();
    timer.restart();
    return ns;
}

// One line of the table printed at the end. The times add up over all the sections and pages of a
// notebook.
struct Figures
{
    QString name;
    QString outcome;
    qint64 openNs = 0;
    qint64 listNs = 0;
    qint64 readNs = 0;
    qint64 previewNs = 0;
    int pages = 0;
    int unreadable = 0;
    // Counts two bytes for each UTF-16 unit of the decoded text, which differs from the size on
    // disk.
    qint64 bytes = 0;
    quint64 words = 0;
    int tags = 0;
};

// QDir::removeRecursively() cannot remove a name that is not UTF-8.
void removeTree(const QString &root)
{
    ::nftw(
        QFile::encodeName(root).constData(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            ::remove(path);
            // Zero tells nftw() to go on, even when an entry could not be removed. FTW_DEPTH hands
            // over a folder after its contents, so it is empty by then, and FTW_PHYS removes links
            // without entering their targets.
            return 0;
        },
        64, FTW_DEPTH | FTW_PHYS);
}

QString section(ULSection s)
{
    return ULProject::folderNameForSection(s);
}

} // namespace

// The corpus is written once and shared by the tests, which Qt Test runs in the order of their
// declaration. browse() writes pages back unchanged and savingOddPages() appends to some, so the
// checks on tags come before the edits. titlesStayInSection() works in a folder of its own.
class tst_HostileNotebooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void browse_data();
    void browse();
    void tagsOfOddFiles_data();
    void tagsOfOddFiles();
    void pagesBesideOddEntries_data();
    void pagesBesideOddEntries();
    void savingOddPages_data();
    void savingOddPages();
    void sanitizedNames_data();
    void sanitizedNames();
    void titlesStayInSection_data();
    void titlesStayInSection();

private:
    QTemporaryDir m_root;
    // Filled by initTestCase(); the rows of browse() refer to it by index, so it must not change
    // afterwards.
    QList<HostileNotebook> m_notebooks;
    QList<Figures> m_figures;
};

void tst_HostileNotebooks::initTestCase()
{
    // Expected results such as "Sans titre" are French, so the language is set before anything
    // else.
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    QVERIFY(m_root.isValid());
    QElapsedTimer timer;
    timer.start();
    m_notebooks = HostileCorpus::generate(m_root.path());
    qInfo("hostile corpus: %lld notebooks written in %lld ms", qlonglong(m_notebooks.size()),
          qlonglong(timer.elapsed()));
    if (HostileCorpus::runningAsRoot()) {
        qInfo("running as root: permission bits do not stop reads, so the files and folders of "
              "mode 000 read like any other here");
    }
}

void tst_HostileNotebooks::cleanupTestCase()
{
    // Permissions come back first, because a folder of mode 000 cannot be listed and its contents
    // would stay behind.
    HostileCorpus::unlock(m_root.path());
    removeTree(m_root.path());
    printf("\n%-20s %-9s %7s %7s %7s %8s %6s %6s %8s %9s %6s\n", "notebook", "outcome", "open ms",
           "list ms", "read ms", "prev. ms", "pages", "unread", "MB UTF16", "words", "tags");
    for (const Figures &f : std::as_const(m_figures)) {
        // The widths mirror those of the heading above. Nanoseconds divided by 1e6 give
        // milliseconds.
        printf("%-20s %-9s %7.1f %7.1f %7.1f %8.1f %6d %6d %8.2f %9llu %6d\n", qPrintable(f.name),
               qPrintable(f.outcome), f.openNs / 1e6, f.listNs / 1e6, f.readNs / 1e6,
               f.previewNs / 1e6, f.pages, f.unreadable, double(f.bytes) / (1024.0 * 1024.0),
               qulonglong(f.words), f.tags);
    }
    fflush(stdout);
}

void tst_HostileNotebooks::browse_data()
{
    QTest::addColumn<int>("index");
    // Qt Test calls this after initTestCase(), so the list is already filled.
    for (int i = 0; i < m_notebooks.size(); ++i) {
        const HostileNotebook &nb = m_notebooks.at(i);
        QTest::newRow(qPrintable(nb.name + u": "_qs + nb.what)) << i;
    }
}

// Takes a snapshot, opens the notebook, reads and converts every listed page, saves one, then
// compares with a second snapshot. A check that fails returns at once, so the remaining steps of
// that row do not run.
void tst_HostileNotebooks::browse()
{
    QFETCH(int, index);
    const HostileNotebook &nb = m_notebooks.at(index);
    // The outside folder is watched too, because a write through one of the links would land
    // there.
    const QStringList watched{nb.folder, HostileCorpus::outsideFolder(m_root.path())};
    const Snapshot before = snapshot(watched);
    Figures figures;
    figures.name = nb.name;
    QElapsedTimer timer;
    QString saved;

    {
        // Lives until the end of this block, so hashing the trees before and after does not count
        // towards the 120 seconds.
        const Watchdog watchdog(nb.name, 120);
        timer.start();
        ULError error;
        const std::unique_ptr<ULProject> project = ULProject::openNotebook(nb.folder, &error);
        // The results are not used: these two calls have to come back for every notebook,
        // including the ones that are refused, and their time counts as opening.
        ULProject::metadataOfNotebook(nb.folder);
        ULProject::coverImagePathOfNotebook(nb.folder);
        figures.openNs = lap(timer);
        if (!nb.opens) {
            QVERIFY2(!project, "a notebook that cannot be sound was opened");
            // A refusal has to come with a message for the user.
            QVERIFY(!error.description.isEmpty());
            figures.outcome = u"refused"_qs;
            qInfo("%s refused: %s", qPrintable(nb.name), qPrintable(error.description));
        } else {
            QVERIFY2(project, qPrintable(error.description));
            figures.outcome = u"opened"_qs;
            std::optional<QString> toSave;
            ULProjectItemPtr pageToSave;
            for (const ULSection s : ULAllSections) {
                // Discards the time since the last lap, so that only the listing is measured next.
                timer.restart();
                const QList<ULProjectItemPtr> items = project->itemsInSection(s);
                figures.listNs += lap(timer);
                for (const ULProjectItemPtr &item : items) {
                    QVERIFY(!item->title().isEmpty());
                    QVERIFY(item->number() >= 0);
                    ++figures.pages;
                    // No lap is taken before the contents are read, so the time for reading tags
                    // is part of readNs.
                    figures.tags += int(item->readTags().size());
                    ULError readError;
                    const std::optional<QString> text = item->readContents(&readError);
                    figures.readNs += lap(timer);
                    // An unreadable page is allowed in any notebook as long as it explains itself;
                    // it is counted and the loop goes on.
                    if (!text) {
                        QVERIFY(!readError.description.isEmpty());
                        ++figures.unreadable;
                        continue;
                    }
                    figures.bytes += text->size() * 2;
                    // The editor previews the body; the whole text is converted too, as it is
                    // when the page was opened in another program and holds no front matter.
                    QString body;
                    ULFrontMatter::fieldsFromString(*text, &body);
                    // For a page without front matter the two sources may be the same text,
                    // converted twice.
                    for (const QString &source : {*text, body}) {
                        const QString html = ULMarkdown::HTMLFromMarkdown(source);
                        // Holds for an empty source as well, since empty pages go through here.
                        QVERIFY(!html.isEmpty());
                        QVERIFY(ULMarkdown::pageWithBodyHTML(html).contains(html));
                    }
                    figures.words += ULMarkdown::wordCountOfMarkdown(*text);
                    figures.previewNs += lap(timer);
                    // Names near 255 bytes cannot be saved yet; savingOddPages shows that.
                    const bool shortName = QFile::encodeName(item->filePath()).size() -
                                               QFile::encodeName(nb.folder).size() <
                                           200;
                    // Keeps the first page that qualifies. Links are left out, so a page that is a
                    // link to a file elsewhere is not the one written.
                    if (!pageToSave && shortName && isRegularFile(item->filePath())) {
                        pageToSave = item;
                        toSave = text;
                    }
                }
            }
            // A notebook may offer no such page, and then nothing is saved.
            if (pageToSave) {
                // The one page the user edits: written back whole, it reads back the same.
                ULError saveError;
                QVERIFY2(pageToSave->writeContents(*toSave, &saveError),
                         qPrintable(pageToSave->filePath() + u": "_qs + saveError.description));
                // Compares two optionals, so a second read that fails is a mismatch too.
                QCOMPARE(pageToSave->readContents(), toSave);
                // The canonical form resolves links, so the comparison further down still matches
                // when the page is reached through a linked folder.
                saved = QFileInfo(pageToSave->filePath()).canonicalFilePath();
            }
        }
    }

    // Opening may re-create a missing section folder, and the saved page changes; nothing else.
    const Snapshot after = snapshot(watched);
    // The paths that may appear as new entries: the section folders directly under this notebook.
    QStringList sectionFolders;
    for (const ULSection s : ULAllSections)
        sectionFolders << nb.folder + u'/' + section(s);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString path = QFile::decodeName(it.key());
        const auto old = before.find(it.key());
        // An entry missing from the first snapshot has to be a real folder at a section's path; a
        // new file or link fails.
        if (old == before.cend()) {
            QVERIFY2(it->kind == 'd' && sectionFolders.contains(path),
                     qPrintable(u"new entry: "_qs + path));
        } else if (*old != it.value()) {
            // Built before the check so that a failure shows kind, size and time on both sides.
            const QString why = QStringLiteral("changed: %1 (kind %2→%3, size %4→%5, mtime %6→%7)")
                                    .arg(path)
                                    .arg(QChar::fromLatin1(old->kind))
                                    .arg(QChar::fromLatin1(it->kind))
                                    .arg(old->size)
                                    .arg(it->size)
                                    .arg(old->mtimeNs)
                                    .arg(it->mtimeNs);
            QVERIFY2(QFileInfo(path).canonicalFilePath() == saved, qPrintable(why));
        }
    }
    // The loop above goes through the second snapshot and cannot see what has disappeared, so this
    // one goes through the first.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.contains(it.key()), qPrintable(u"gone: "_qs + QFile::decodeName(it.key())));
    // Reached when every check has passed, so a notebook that failed has no line in the table.
    m_figures.append(figures);
}

void tst_HostileNotebooks::tagsOfOddFiles_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("tags");
    const QStringList accented{u"Été"_qs, u"île"_qs};
    QTest::newRow("UTF-8 byte-order mark") << u"bom/Livre/01 - UTF-8 BOM.md"_qs << accented;
    QTest::newRow("UTF-16 little-endian") << u"bom/Livre/02 - UTF-16LE.md"_qs << accented;
    QTest::newRow("UTF-16 big-endian") << u"bom/Livre/03 - UTF-16BE.md"_qs << accented;
    QTest::newRow("UTF-32 little-endian") << u"bom/Livre/06 - UTF-32LE.md"_qs << accented;
    // The second mark stands before the hyphens, so the opening line is not recognised.
    QTest::newRow("a second mark is text") << u"bom/Notes/Deux BOM.md"_qs << QStringList();
    QTest::newRow("CR LF") << u"fins-de-ligne/Livre/01 - CRLF.md"_qs
                           << QStringList{u"x"_qs, u"y"_qs};
    // The hyphens are followed by a carriage return alone, which does not count as the end of the
    // opening line.
    QTest::newRow("lone CR opens no block")
        << u"fins-de-ligne/Livre/02 - CR seul.md"_qs << QStringList();
    QTest::newRow("Windows-1252") << u"utf8-invalide/Notes/Latin-1.md"_qs
                                  << QStringList{u"café"_qs};
    // The page has three spellings of the key, with the values a, b and c in that order.
    QTest::newRow("later key wins")
        << u"front-matter/Notes/Clés en double.md"_qs << QStringList{u"c"_qs};
    QTest::newRow("never closed") << u"front-matter/Notes/Jamais fermé.md"_qs << QStringList();
    QTest::newRow("closed at the very end")
        << u"front-matter/Notes/Fermé à la fin.md"_qs << QStringList{u"z"_qs};
    // The page outside has no front matter, so reading through the link gives no tags, but its
    // text must still be read.
    QTest::newRow("a link outside") << u"liens/Notes/Dehors.md"_qs << QStringList();
    QTest::newRow("a section that is a link")
        << u"liens/Personnages/Quelqu'un.md"_qs << QStringList{u"ailleurs"_qs};
}

void tst_HostileNotebooks::tagsOfOddFiles()
{
    QFETCH(QString, page);
    QFETCH(QStringList, tags);
    const QString path = m_root.path() + u'/' + page;
    // Follows links, so a row whose page is missing from the corpus fails here with its path.
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    // The section is Notes for every row, even for pages that lie in Livre or Personnages; the
    // path is what selects the file.
    const ULProjectItemPtr item = ULProjectItem::itemWithPath(path, ULSection::Notes);
    QCOMPARE(item->readTags(), tags);
    const std::optional<QString> text = item->readContents();
    QVERIFY(text);
    // What the tag reader found is what the whole page's front matter says.
    QCOMPARE(
        ULProjectItem::tagsFromString(ULFrontMatter::fieldsFromString(*text).value(u"tags"_qs)),
        tags);
}

void tst_HostileNotebooks::pagesBesideOddEntries_data()
{
    // The first column holds the notebook and the section, separated by a slash.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fault");
    QTest::newRow("beside links that loop")
        << u"liens/Livre"_qs << u"04 - Vraie page.md"_qs << QString();
    // Tube.md is the FIFO itself, so the listing has to name it and must not block on it.
    QTest::newRow("beside a FIFO and device links")
        << u"fichiers-speciaux/Notes"_qs << u"Tube.md"_qs << QString();
    QTest::newRow("beside a folder named .md")
        << u"fichiers-speciaux/Livre"_qs << u"01 - Normale.md"_qs << QString();
    QTest::newRow("a name with a line feed")
        << u"noms/Personnages"_qs << u"Ligne\nDeux.md"_qs << QString();
    QTest::newRow("an upper-case extension") << u"noms/Notes"_qs << u"x.MD"_qs << QString();
    QTest::newRow("a section that is a link")
        << u"liens/Personnages"_qs << u"Quelqu'un.md"_qs << QString();
}

void tst_HostileNotebooks::pagesBesideOddEntries()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, fault);
    // "liens/Livre" gives "liens" here and "Livre" on the next line.
    const QString notebook = m_root.path() + u'/' + folder.section(u'/', 0, 0);
    const QString sectionName = folder.section(u'/', 1);
    ULSection s = ULSection::Notes;
    // Turns the folder name back into its section by comparing it with the name the project gives
    // each one. Without a match, s would stay at Notes.
    for (const ULSection candidate : ULAllSections) {
        if (section(candidate) == sectionName) {
            s = candidate;
            break;
        }
    }
    // Built straight from the folder, without going through openNotebook().
    const ULProject project(notebook);
    QStringList names;
    for (const ULProjectItemPtr &item : project.itemsInSection(s))
        names << QFileInfo(item->filePath()).fileName();
    if (!fault.isEmpty())
        QEXPECT_FAIL("", qPrintable(fault + u" (reported)"_qs), Abort);
    // On failure the message lists all the names found, separated by bars.
    QVERIFY2(names.contains(name), qPrintable(names.join(u" | "_qs)));
}

void tst_HostileNotebooks::savingOddPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("readFails");
    QTest::newRow("UTF-16 comes back as UTF-8")
        << u"bom/Livre/03 - UTF-16BE.md"_qs << QString() << false;
    QTest::newRow("Windows-1252 comes back as UTF-8")
        << u"utf8-invalide/Notes/Latin-1.md"_qs << QString() << false;
    QTest::newRow("binary comes back as its text")
        << u"binaire/Livre/01 - Binaire.md"_qs << QString() << false;
    QTest::newRow("a name with a line feed")
        << u"noms/Personnages/Ligne\nDeux.md"_qs << QString() << false;
    QTest::newRow("a name with a colon") << u"noms/Personnages/A: B.md"_qs << QString() << false;
    QTest::newRow("a page behind a link keeps its link")
        << u"liens/Notes/Dehors.md"_qs << QString() << false;
    QTest::newRow("a page in a section that is a link")
        << u"liens/Personnages/Quelqu'un.md"_qs << QString() << false;
    // Rebuilds the name written by names(): 126 accents of two bytes each and ".md", 255 bytes in
    // all, which leaves no room for a longer temporary name derived from it.
    QTest::newRow("a name of 255 bytes")
        << u"noms/Personnages/"_qs + QString(126, u'é') + u".md"_qs << QString() << false;
    // The name holds the bytes E9 FF, which are not UTF-8, so the path is made by decodedPath()
    // and turned back into bytes by encodedPath() for lstat().
    QTest::newRow("a name that is not UTF-8")
        << ULFileSystem::decodedPath("noms/Notes/Non UTF-8 \xE9\xFF.md") << QString() << false;
}

// Adds a line to a page and checks three things: the text reads back, the bytes on disk are UTF-8
// whatever they were before, and the folder around the page holds the same files.
void tst_HostileNotebooks::savingOddPages()
{
    QFETCH(QString, page);
    QFETCH(QString, fault);
    QFETCH(bool, readFails);
    const QString path = m_root.path() + u'/' + page;
    const QString folder = QFileInfo(path).absolutePath();
    const ULProjectItemPtr item = ULProjectItem::itemWithPath(path, ULSection::Notes);
    struct stat st;
    if (readFails)
        QEXPECT_FAIL("", qPrintable(fault + u" (reported)"_qs), Abort);
    QVERIFY(::lstat(ULFileSystem::encodedPath(path).constData(), &st) == 0);
    const bool wasLink = S_ISLNK(st.st_mode);
    // Hidden names are included so that a temporary file left behind by saving would show in the
    // comparison at the end.
    const QStringList hiddenBefore = QDir(folder).entryList(QDir::Hidden | QDir::Files);

    const std::optional<QString> text = item->readContents();
    QVERIFY(text);
    // The added line contains an accent, so even a page of plain ASCII ends up with a character of
    // two bytes.
    const QString edited = *text + u"\nUne ligne de plus, écrite ici.\n"_qs;
    ULError error;
    if (!fault.isEmpty() && !readFails)
        QEXPECT_FAIL("", qPrintable(fault + u" (reported)"_qs), Abort);
    QVERIFY2(item->writeContents(edited, &error), qPrintable(error.description));
    QCOMPARE(item->readContents(), edited);
    QByteArray bytes;
    QVERIFY(ULFileSystem::readFile(path, &bytes));
    // Compares raw bytes, so a byte-order mark or UTF-16 kept from the old file would fail.
    QCOMPARE(bytes, edited.toUtf8());
    QVERIFY(::lstat(ULFileSystem::encodedPath(path).constData(), &st) == 0);
    // Replacing the file by renaming a new one over it would turn the link into a plain file; the
    // save has to reach the target instead.
    QCOMPARE(S_ISLNK(st.st_mode), wasLink);
    QCOMPARE(QDir(folder).entryList(QDir::Hidden | QDir::Files), hiddenBefore);
}

void tst_HostileNotebooks::sanitizedNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // The _qs literal knows its length, so the NUL and the y after it are part of the title.
    QTest::newRow("NUL becomes a hyphen") << u"x\0y"_qs << u"x-y"_qs;
    // Dots and blanks have to be stripped together: removing the first dot and then the blank
    // would leave ".x", a hidden name.
    QTest::newRow("dot, blank, dot") << u". .x"_qs << u"x"_qs;
    // Nothing is left after stripping, so the default title takes over.
    QTest::newRow("only dots and blanks") << u" . . "_qs << u"Sans titre"_qs;
    QTest::newRow("tab between dots") << u".\t.cache"_qs << u"cache"_qs;
    // Stripping concerns the start of the title; dots and blanks further in are kept.
    QTest::newRow("inner dots stay") << u"a . .b"_qs << u"a . .b"_qs;
}

void tst_HostileNotebooks::sanitizedNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(ULSanitizedFileName(title), name);
}

void tst_HostileNotebooks::titlesStayInSection_data()
{
    QTest::addColumn<QString>("title");
    // The three long titles at the end take 400, 400 and 600 bytes in UTF-8, all beyond the 255
    // that one file name usually allows, so the name has to be shortened for the page to be
    // created.
    const QList<QPair<const char *, QString>> titles = {
        {"parent folders", u"../../x"_qs},
        {"absolute path", u"/etc/passwd"_qs},
        {"hidden name", u".hidden"_qs},
        {"dot dot", u".."_qs},
        {"dot", u"."_qs},
        {"dot dot slash", u"../"_qs},
        {"climbing inside a name", u"a/../../b"_qs},
        {"backslashes", u"..\\..\\x"_qs},
        {"home", u"~/x"_qs},
        {"line breaks around", u"\n../x\n"_qs},
        {"line separator", u"\u2028../x"_qs},
        {"drive letter", u"C:\\Windows\\x"_qs},
        {"percent-encoded", u"%2e%2e%2fx"_qs},
        {"dots and blanks", u" . . "_qs},
        {"a dot after blanks and dots", u". .x"_qs},
        {"slash alone", u"/"_qs},
        {"extension only", u".md"_qs},
        {"NUL inside", u"x\0y"_qs},
        {"NUL then climbing", u"\0/../../x"_qs},
        {"200 accented letters", QString(200, u'é')},
        {"100 emoji", u"🐉"_qs.repeated(100)},
        {"200 CJK characters", u"日本"_qs.repeated(100)},
    };
    for (const auto &[name, title] : titles)
        QTest::newRow(name) << title;
}

void tst_HostileNotebooks::titlesStayInSection()
{
    QFETCH(QString, title);
    // The notebook sits one level inside a folder of its own. From a section, "../../x" would land
    // directly in that folder, where the final snapshot sees it.
    QTemporaryDir box;
    QVERIFY(box.isValid());
    const QString folder = box.path() + u"/Carnet"_qs;
    std::unique_ptr<ULProject> project = ULProject::createNotebook(folder, u"Carnet"_qs);
    QVERIFY(project);
    const Snapshot before = snapshot({box.path()});

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QStringList made;
    for (ULSection s : {ULSection::Book, ULSection::Characters}) {
        ULError error;
        // Creating and renaming are both tried. The rename asks for a title that the page just
        // created already carries, so it also meets a taken name.
        ULProjectItemPtr created = project->createItemInSection(s, title, &error);
        QVERIFY2(created, qPrintable(error.description));
        ULProjectItemPtr renamed = project->createItemInSection(s, u"Provisoire"_qs);
        QVERIFY(renamed);
        QVERIFY2(project->renameItem(*renamed, title, &error), qPrintable(error.description));
        // Canonical on both sides of the comparison, since the temporary folder may itself be
        // reached through a link.
        const QString sectionFolder = QFileInfo(project->pathForSection(s)).canonicalFilePath();
        // Listed after both operations, so the new name of the renamed page has to be in it.
        const QList<ULProjectItemPtr> listed = project->itemsInSection(s);
        for (const ULProjectItemPtr &item : {created, renamed}) {
            const QFileInfo info(item->filePath());
            QVERIFY2(isRegularFile(item->filePath()), qPrintable(item->filePath()));
            QCOMPARE(info.canonicalPath(), sectionFolder);
            // A leading dot would make the page a hidden file.
            QVERIFY2(!info.fileName().startsWith(u'.'), qPrintable(info.fileName()));
            const bool isListed = std::any_of(listed.begin(), listed.end(), [&](const auto &p) {
                return p->filePath() == item->filePath();
            });
            QVERIFY2(isListed, qPrintable(item->filePath() + u" is not listed"_qs));
            made << item->filePath();
        }
    }

    // Nothing but the new pages appeared anywhere in or around the notebook.
    const Snapshot after = snapshot({box.path()});
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString path = QFile::decodeName(it.key());
        // Checks entries that were not there before. Each of them has to be one of the pages
        // collected above, which rules out stray folders and temporary files.
        if (!before.contains(it.key()))
            QVERIFY2(made.contains(path), qPrintable(u"unexpected new entry "_qs + path));
    }
}

// Runs without the GUI classes, so the tests need no display.
QTEST_GUILESS_MAIN(tst_HostileNotebooks)
#include "tst_hostilenotebooks.moc"
