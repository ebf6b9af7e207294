// The open page between the writer's text and its file: what is read and written back, the
// autosave, changes made by other programs, a file renamed or removed behind the window, and the
// pages that may only be read.
#include "ULLocalization.h"
#include "ULPageSession.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using ULTestFiles::readBytes;
using ULTestFiles::writeBytes;
using ReadOnlyReason = ULPageSession::ReadOnlyReason;
using SaveResult = ULPageSession::SaveResult;

namespace {

// A notebook folder with two sections, and the pages of a test.
struct Notebook
{
    // The notebook is a subfolder of the temporary folder, not the folder itself, so that a test
    // can put files beside it that count as outside, or rename the whole notebook away and still
    // have everything removed at the end. The results of mkpath are not looked at: a folder that
    // could not be made shows at the first write.
    Notebook()
    {
        root = dir.path() + QStringLiteral("/Carnet");
        QDir().mkpath(root + QStringLiteral("/Livre"));
        QDir().mkpath(root + QStringLiteral("/Notes"));
    }
    // This body runs before the members are destroyed, so the folders can be written again by the
    // time QTemporaryDir removes them. A chmod that fails, as after a test that renamed the root,
    // is ignored.
    ~Notebook()
    {
        // A folder left without its write bits would outlive the test for an ordinary user.
        for (const QString &folder :
             {root, root + QStringLiteral("/Livre"), root + QStringLiteral("/Notes")})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    QString path(const QString &relative) const { return root + u'/' + relative; }
    // The section is told from the first folder alone: "Livre/03 - Le gardien.md" gives Book,
    // anything else gives Notes. Nothing is written here, so the path may name a file that does
    // not exist yet.
    ULProjectItemPtr page(const QString &relative) const
    {
        return ULProjectItem::itemWithPath(
            path(relative), relative.startsWith(u"Livre/") ? ULSection::Book : ULSection::Notes);
    }
    // A failed write only warns, because QVERIFY leaves its function without a value and so cannot
    // stand in one that returns an item. The test then fails where it opens or compares the page.
    ULProjectItemPtr write(const QString &relative, const QByteArray &bytes) const
    {
        if (!writeBytes(path(relative), bytes))
            qWarning("cannot write %s", qPrintable(relative));
        return page(relative);
    }

    QTemporaryDir dir;
    QString root;
};

// Another editor's save: a new file renamed over the old one.
bool replaceByRename(const QString &path, const QByteArray &bytes)
{
    // The new file is made in the same folder, so the rename stays on one file system and puts it
    // in place in a single step. The path then leads to another file than the one the session
    // opened.
    const QString temporary = path + QStringLiteral(".nouveau");
    // The system's rename is called because QFile::rename refuses a name that is already taken,
    // and here the old file must be replaced.
    return writeBytes(temporary, bytes) && ::rename(QFile::encodeName(temporary).constData(),
                                                    QFile::encodeName(path).constData()) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

namespace {

// A page of that many bytes: lines of words, as a very long manuscript would be.
QByteArray largePage(qint64 bytes)
{
    // The line is 62 bytes long, its end included. For 130 bytes the loop appends two lines (124),
    // stops because a third would make 186, and the rest is filled with six letters. The size is
    // exact to the byte, which a test standing right at a limit needs.
    const QByteArray line("la mer montait sous le phare et personne ne la regardait plus\n");
    QByteArray page;
    page.reserve(bytes);
    while (page.size() + line.size() <= bytes)
        page.append(line);
    page.append(QByteArray(bytes - page.size(), 'a'));
    return page;
}

} // namespace

class tst_PageSession : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row of each test, so a language set by one of them, as otherVersionName
    // does, never reaches the next.
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void roundTrip_data();
    void roundTrip();
    void saveWritesOnlyChanges();
    void autosaveAfterTheLastChange();
    void changedOutside_data();
    void changedOutside();
    void otherVersionName_data();
    void otherVersionName();
    void originalOfOtherVersion_data();
    void originalOfOtherVersion();
    void missingOutside_data();
    void missingOutside();
    void readOnly_data();
    void readOnly();
};

// Each row gives the bytes on disk, then the text and the tags that the session must draw from
// them. The same text and tags must come back after a save.
void tst_PageSession::roundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("tags");

    QTest::newRow("plain text") << QByteArray("# Titre\n\nTexte.\n") << "# Titre\n\nTexte.\n"
                                << QStringList();
    // The header between the dashes and the blank line after it are no part of the text, and the
    // tags are split at the comma without the space that follows it.
    QTest::newRow("tags and other keys")
        << QByteArray("---\ntype: note\ntags: Brest, Nuit\n---\n\nTexte\n") << "Texte\n"
        << QStringList{"Brest", "Nuit"};
    QTest::newRow("a dashes line inside the text")
        << QByteArray("Avant\n---\nAprès\n") << "Avant\n---\nAprès\n"
        << QStringList();
    // One line of dashes with none to close it is no header, so the whole file is text.
    QTest::newRow("the text opens with a rule") << QByteArray("---\n\nTexte\n") << "---\n\nTexte\n"
                                                << QStringList();
    // The text itself looks like a header here. The empty header in front keeps it from being
    // taken for one: only the first pair of dashes is read as the header, and "lieu: Brest" stays
    // in the text.
    QTest::newRow("a colon line between dashes opens the text")
        << QByteArray("---\n---\n\n---\nlieu: Brest\n---\nTexte\n")
        << "---\nlieu: Brest\n---\nTexte\n"
        << QStringList();
    QTest::newRow("a byte-order mark opens the text")
        << QByteArray("---\n---\n\n\xEF\xBB\xBFTexte\n")
        // Not a narrow literal: reading one as UTF-8 would drop the mark.
        << QString(QChar(0xFEFF)) + u"Texte\n"_qs << QStringList();
    // The editor's text has plain LF ends whatever the file uses. The round trip compares text and
    // tags, not the line ends found on disk after the save.
    QTest::newRow("CR LF line ends")
        << QByteArray("---\r\ntags: Brest\r\n---\r\n\r\nLigne 1\r\nLigne 2\r\n")
        << "Ligne 1\nLigne 2\n"
        << QStringList{"Brest"};
}

// The page is marked for saving although its text is unchanged, since a save with nothing marked
// writes nothing and the second half would then only read the first file again.
void tst_PageSession::roundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, body);
    QFETCH(QStringList, tags);
    Notebook nb;
    const ULProjectItemPtr page = nb.write(QStringLiteral("Notes/Page.md"), file);
    ULPageSession session(nb.root);
    QVERIFY(session.open(page));
    QCOMPARE(session.body(), body);
    QCOMPARE(session.tags(), tags);

    // Written back as the editor hands it, and read again by a new window.
    session.markForSave();
    ULError error;
    QCOMPARE(session.save(session.body(), session.tags(), &error), SaveResult::Saved);
    // A second session shares nothing with the first but the file, so what it reads can only come
    // from the bytes on disk.
    ULPageSession again(nb.root);
    QVERIFY(again.open(nb.page(QStringLiteral("Notes/Page.md"))));
    QCOMPARE(again.body(), body);
    QCOMPARE(again.tags(), tags);
}

// Two saves are compared: one on a page without changes, which must leave the file alone, and one
// after markChanged, which must write the text and tags it is given.
void tst_PageSession::saveWritesOnlyChanges()
{
    Notebook nb;
    const QByteArray original("---\ntype: note\n---\n\nTexte\n");
    const ULProjectItemPtr page = nb.write(QStringLiteral("Notes/Page.md"), original);
    ULPageSession session(nb.root);
    QVERIFY(session.open(page));
    QVERIFY(!session.isDirty());
    // The stamp is kept as well as the bytes, because a file written again with the same content
    // would pass a comparison of bytes alone.
    const ULFileSystem::Stamp before = ULFileSystem::stampOf(page->filePath());
    // The text handed over differs from the page, yet it is not written: what counts is whether
    // the session was marked, not a comparison with the text. Saved therefore also means that
    // there was nothing to do.
    QCOMPARE(session.save(QStringLiteral("Autre"), {}), SaveResult::Saved);
    QCOMPARE(ULFileSystem::stampOf(page->filePath()), before);
    QCOMPARE(readBytes(page->filePath()), original);

    session.markChanged();
    QVERIFY(session.isDirty());
    QCOMPARE(session.save(QStringLiteral("Texte modifié\n"), {QStringLiteral("Brest")}),
             SaveResult::Saved);
    QVERIFY(!session.isDirty());
    // The key that the session does not handle, "type: note", stays where it was, and the tags
    // line is added after it.
    QCOMPARE(readBytes(page->filePath()),
             QByteArray("---\ntype: note\ntags: Brest\n---\n\nTexte modifié\n"));
    // The session takes over the tags it has just saved, without the page being opened again.
    QCOMPARE(session.tags(), QStringList{QStringLiteral("Brest")});
}

void tst_PageSession::autosaveAfterTheLastChange()
{
    Notebook nb;
    // A delay of 30 milliseconds keeps the test short; the waits of 100 below leave room for more
    // than three such delays.
    ULPageSession session(nb.root, 30);
    QCOMPARE(session.autosaveDelay(), 30);
    QVERIFY(session.open(nb.write(QStringLiteral("Notes/Page.md"), "Texte\n")));
    QSignalSpy due(&session, &ULPageSession::autosaveDue);
    session.markChanged();
    session.markChanged();
    session.markChanged();
    // Three changes in a row must not announce anything at once. They share one announcement,
    // which comes when the event loop has run for the delay.
    QCOMPARE(due.count(), 0);
    QTRY_COMPARE(due.count(), 1);
    QTest::qWait(100);
    QCOMPARE(due.count(), 1);

    // A save, or a page closed, leaves nothing due.
    session.markChanged();
    // The save must call off what the change before it started. The next change is called off by
    // close, so the single wait below covers both cases: the count would pass 1 if either were
    // still pending.
    QCOMPARE(session.save(QStringLiteral("Texte\n"), {}), SaveResult::Saved);
    session.markChanged();
    session.close();
    QTest::qWait(100);
    QCOMPARE(due.count(), 1);
}

// Every way of writing the file is tried with and without unsaved text. The "same" rows go through
// the same write as "in place" and differ only in the bytes, which are those already there.
void tst_PageSession::changedOutside_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<bool>("changed"); // whether the bytes on disk are new

    QTest::newRow("written in place, nothing unsaved") << "in place" << false << true;
    QTest::newRow("replaced by a rename, nothing unsaved") << "rename" << false << true;
    QTest::newRow("same bytes again, nothing unsaved") << "same" << false << false;
    QTest::newRow("written in place, unsaved text") << "in place" << true << true;
    QTest::newRow("replaced by a rename, unsaved text") << "rename" << true << true;
    QTest::newRow("same bytes again, unsaved text") << "same" << true << false;
}

// Without unsaved text the session must take the new content by itself. With unsaved text it must
// leave the editor alone until the save, which then decides from the bytes on disk whether there
// are two versions to keep.
void tst_PageSession::changedOutside()
{
    QFETCH(QString, how);
    QFETCH(bool, unsaved);
    QFETCH(bool, changed);
    Notebook nb;
    const QString file = nb.path(QStringLiteral("Notes/Idée.md"));
    const QString other = nb.path(QStringLiteral("Notes/Idée (autre version).md"));
    const QByteArray first("---\ntags: Brest\n---\n\nPremière version\n");
    ULPageSession session(nb.root);
    QVERIFY(session.open(nb.write(QStringLiteral("Notes/Idée.md"), first)));
    // The spy is made after the page is opened, so it counts only what follows the change from
    // outside.
    QSignalSpy reloaded(&session, &ULPageSession::reloaded);
    if (unsaved)
        session.markChanged();

    const QByteArray theirs =
        changed ? QByteArray("---\ntags: Nuit\n---\n\nLeur version\n") : first;
    if (how == QStringLiteral("rename"))
        QVERIFY(replaceByRename(file, theirs));
    else
        QVERIFY(writeBytes(file, theirs));

    if (!unsaved) {
        if (!changed) {
            // There is no signal to wait for when nothing should happen, so the test gives the
            // watch 300 milliseconds in which a wrong reload would show.
            QTest::qWait(300);
            QCOMPARE(reloaded.count(), 0);
            return;
        }
        // Read again in place; the watch goes on after a replacement.
        QTRY_COMPARE(reloaded.count(), 1);
        QCOMPARE(session.body(), QStringLiteral("Leur version\n"));
        QCOMPARE(session.tags(), QStringList{QStringLiteral("Nuit")});
        QVERIFY(!session.isDirty());
        // This second write is what shows that the watch was set on the new file: after a rename,
        // a watch left on the old one would never see it.
        QVERIFY(writeBytes(file, "Encore une autre\n"));
        QTRY_COMPARE(reloaded.count(), 2);
        QCOMPARE(session.body(), QStringLiteral("Encore une autre\n"));
        QVERIFY(!QFile::exists(other));
        return;
    }

    // Unsaved here: nothing is read again, and the save keeps both versions.
    QTest::qWait(300);
    QCOMPARE(reloaded.count(), 0);
    ULError error;
    // The tags passed are still those of the first version, Brest and not Nuit, because nothing
    // was read again. That is why the header expected below is the first one.
    const SaveResult result = session.save(QStringLiteral("Ma version\n"), session.tags(), &error);
    QCOMPARE(readBytes(file), QByteArray("---\ntags: Brest\n---\n\nMa version\n"));
    // The file was touched but holds the bytes the session had read, so there is no second version
    // and the save is an ordinary one.
    if (!changed) {
        QCOMPARE(result, SaveResult::Saved);
        QVERIFY(!QFile::exists(other));
        return;
    }
    // The writer's text keeps the page's own name and the other program's bytes go to the file
    // beside it, header included.
    QCOMPARE(result, SaveResult::SavedBesideOther);
    QCOMPARE(session.otherVersionPath(), other);
    QCOMPARE(readBytes(other), theirs);
    QVERIFY(!session.isDirty());
    // Once both are kept, the next save is an ordinary one.
    session.markChanged();
    QCOMPARE(session.save(QStringLiteral("Ma version, suite\n"), {}), SaveResult::Saved);
    QCOMPARE(readBytes(other), theirs);
}

// The long title shows the limit in characters: the words added, with their leading space, take 16
// of the 120, so 104 letters of the 245 remain.
void tst_PageSession::otherVersionName_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("taken"); // a file already there, or empty
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    // The number is not part of the title: the words go after "Le gardien" and "03 - " stays in
    // front.
    QTest::newRow("numbered chapter keeps its number")
        << "Livre/03 - Le gardien.md" << QString() << "fr"
        << "Livre/03 - Le gardien (autre version).md";
    QTest::newRow("unnumbered page of the book") << "Livre/Prologue.md" << QString() << "fr"
                                                 << "Livre/Prologue (autre version).md";
    QTest::newRow("name taken: a counter after it") << "Notes/Idée.md"
                                                    << "Notes/Idée (autre version).md"
                                                    << "fr"
                                                    << "Notes/Idée (autre version) 2.md";
    QTest::newRow("in English") << "Notes/Idée.md" << QString() << "en"
                                << "Notes/Idée (other version).md";
    // A title keeps 120 characters, then what the name's bytes allow.
    QTest::newRow("a long title is shortened, not the words after it")
        << "Notes/" + QString(245, u'a') + ".md" << QString() << "fr"
        << "Notes/" + QString(104, u'a') + " (autre version).md";
    // Here bytes decide, not characters. The number takes 5, each of the 77 signs 3 (231
    // together), the added words 16 and the extension 3, which makes 255, the usual limit of a
    // file name. One more sign would make 258.
    QTest::newRow("a long chinese chapter keeps its number and the words after it")
        << "Livre/01 - " + QString(80, u'漢') + ".md" << QString() << "fr"
        << "Livre/01 - " + QString(77, u'漢') + " (autre version).md";
}

// Each row makes a conflict and looks at the name under which the other program's version is set
// aside.
void tst_PageSession::otherVersionName()
{
    QFETCH(QString, page);
    QFETCH(QString, taken);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    // The words in the name follow the language of the window, so it is set before the save that
    // builds the name.
    ULLocalization::setCurrentLanguage(language);
    Notebook nb;
    if (!taken.isEmpty())
        QVERIFY(writeBytes(nb.path(taken), "déjà là\n"));
    ULPageSession session(nb.root);
    QVERIFY(session.open(nb.write(page, "Avant\n")));
    session.markChanged();
    QVERIFY(writeBytes(nb.path(page), "Leur version, plus longue\n"));
    // The save follows the outside write directly, with no wait in which the event loop could
    // report it. The save must therefore find the change on disk by itself.
    QCOMPARE(session.save(QStringLiteral("Ma version\n"), {}), SaveResult::SavedBesideOther);
    QCOMPARE(session.otherVersionPath(), nb.path(expected));
    QCOMPARE(readBytes(nb.path(expected)), QByteArray("Leur version, plus longue\n"));
    // The file that already had the name must keep its content: the counter is there so that
    // nothing is overwritten.
    if (!taken.isEmpty())
        QCOMPARE(readBytes(nb.path(taken)), QByteArray("déjà là\n"));
}

// The marker counts only at the end of a title, with a counter after it at most, and only when
// something stands before it.
void tst_PageSession::originalOfOtherVersion_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("original"); // empty: no other version's title

    QTest::newRow("other version") << "L'arrivée (autre version)"
                                   << "L'arrivée";
    // The number after the marker is the counter given to a taken name, so it is dropped together
    // with the marker.
    QTest::newRow("its name was taken") << "L'arrivée (autre version) 2"
                                        << "L'arrivée";
    // The tests run in French, yet the English marker is known too: a page set aside under one
    // language must still be recognised under the other.
    QTest::newRow("set aside in English") << "Idea (other version)"
                                          << "Idea";
    // A number before the marker belongs to the title and stays, unlike a counter after it.
    QTest::newRow("a title ending in a number") << "Marc 2 (autre version)"
                                                << "Marc 2";
    QTest::newRow("plain title") << "L'arrivée"
                                 << "";
    QTest::newRow("the marker alone") << "(autre version)"
                                      << "";
    QTest::newRow("words after the marker") << "L'arrivée (autre version) suite"
                                            << "";
    QTest::newRow("marker inside words") << "Une (autre version)s"
                                         << "";
}

void tst_PageSession::originalOfOtherVersion()
{
    QFETCH(QString, title);
    QFETCH(QString, original);
    QCOMPARE(ULPageSession::originalTitleOfOtherVersion(title), original);
    // And back: the name a set-aside version of the original gets reads as its own.
    if (!original.isEmpty()) {
        // A title and a section are all that is set here; no file stands behind the item. The
        // marker is added in French, the language set by init, even for "Idea".
        ULProjectItem item;
        item.setTitle(original);
        item.setSection(ULSection::Notes);
        QCOMPARE(
            ULPageSession::originalTitleOfOtherVersion(ULPageSession::otherVersionTitle(item)),
            original);
    }
}

void tst_PageSession::missingOutside_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("unsaved");

    QTest::newRow("removed, unsaved text") << "removed" << true;
    QTest::newRow("renamed, unsaved text") << "renamed" << true;
    QTest::newRow("renamed, nothing unsaved") << "renamed" << false;
    QTest::newRow("renamed and changed, unsaved text") << "renamed and changed" << true;
    QTest::newRow("the notebook folder gone, unsaved text") << "notebook gone" << true;
}

// A page whose file is no longer at its path has three possible ends: the session follows it to a
// new name, reports it as Missing and waits to be asked, or fails because the folder itself is
// gone.
void tst_PageSession::missingOutside()
{
    QFETCH(QString, how);
    QFETCH(bool, unsaved);
    Notebook nb;
    const QString file = nb.path(QStringLiteral("Notes/Idée.md"));
    const QString renamed = nb.path(QStringLiteral("Notes/Nouveau nom.md"));
    ULPageSession session(nb.root);
    QVERIFY(session.open(nb.write(QStringLiteral("Notes/Idée.md"), "Avant\n")));
    QSignalSpy followed(&session, &ULPageSession::followedRename);
    if (unsaved)
        session.markChanged();

    if (how == QStringLiteral("removed")) {
        QVERIFY(QFile::remove(file));
    } else if (how == QStringLiteral("notebook gone")) {
        QVERIFY(QDir().rename(nb.root, nb.dir.path() + QStringLiteral("/ailleurs")));
    } else {
        QVERIFY(QFile::rename(file, renamed));
        // The renamed file now holds other text than the session read, and it must then not be
        // taken for the same page.
        if (how == QStringLiteral("renamed and changed"))
            QVERIFY(writeBytes(renamed, "Changé après\n"));
    }

    if (how == QStringLiteral("renamed")) {
        // The same file under another name: the page follows it.
        if (!unsaved)
            QTRY_COMPARE(followed.count(), 1);
        // With unsaved text nothing is waited for, so this save has to find the new name itself.
        // With nothing unsaved the rename was already followed, and the save writes nothing: the
        // file still holds "Avant".
        QCOMPARE(session.save(QStringLiteral("Après\n"), {}), SaveResult::Saved);
        QCOMPARE(followed.count(), 1);
        QCOMPARE(session.item()->filePath(), renamed);
        QCOMPARE(session.item()->title(), QStringLiteral("Nouveau nom"));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(readBytes(renamed), unsaved ? QByteArray("Après\n") : QByteArray("Avant\n"));
        return;
    }

    ULError error;
    if (how == QStringLiteral("notebook gone")) {
        // A stick pulled out: an ordinary failure with the system's reason, nothing re-made.
        QCOMPARE(session.save(QStringLiteral("Après\n"), {}, &error), SaveResult::Failed);
        QCOMPARE(error.code, ENOENT);
        QVERIFY(!QFile::exists(nb.root));
        // The page stays dirty after a failure, so the text still counts as unsaved and a later
        // save can write it.
        QVERIFY(session.isDirty());
        return;
    }
    // Never re-created behind the writer's back; only when asked.
    QCOMPARE(session.save(QStringLiteral("Après\n"), {}, &error), SaveResult::Missing);
    // The changed file is not followed, although it is the one that was renamed: saving into it
    // would overwrite the other program's text.
    QCOMPARE(followed.count(), 0);
    QVERIFY(!QFile::exists(file));
    QVERIFY(session.isDirty());
    // saveAgain is the writer's consent: it makes the file anew under its old name, which save
    // refuses to do.
    QCOMPARE(session.saveAgain(QStringLiteral("Après\n"), {}, &error), SaveResult::Saved);
    QCOMPARE(readBytes(file), QByteArray("Après\n"));
    QVERIFY(!session.isDirty());
    if (how == QStringLiteral("renamed and changed"))
        QCOMPARE(readBytes(renamed), QByteArray("Changé après\n"));
}

// The reason decides everything the test expects: None means the page can be edited and saved, any
// other means its file must keep its bytes.
void tst_PageSession::readOnly_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<ReadOnlyReason>("reason");

    QTest::newRow("a link to a file outside the notebook")
        << "outside link" << ReadOnlyReason::OutsideNotebook;
    QTest::newRow("a section that is a link outside")
        << "outside section" << ReadOnlyReason::OutsideNotebook;
    // A link alone does not lock a page; what counts is whether the file it leads to lies in the
    // notebook.
    QTest::newRow("a link to another page of the notebook")
        << "inside link" << ReadOnlyReason::None;
    QTest::newRow("a file of mode 0444") << "0444" << ReadOnlyReason::FileLocked;
    QTest::newRow("NUL bytes in the file") << "binary" << ReadOnlyReason::NotText;
    // UTF-16 text is full of NUL bytes as well, so the mark has to be looked at before the NUL
    // bytes rule the file out.
    QTest::newRow("UTF-16 with its byte-order mark") << "utf-16" << ReadOnlyReason::None;
    QTest::newRow("a page just under the size limit") << "4 MB" << ReadOnlyReason::None;
    QTest::newRow("a page over the size limit") << "over 4 MB" << ReadOnlyReason::TooLarge;
    QTest::newRow("a section folder of mode 0555")
        << "locked folder" << ReadOnlyReason::FolderLocked;
    // When both folders are locked, the notebook is the reason given, not the section.
    QTest::newRow("the notebook and its section of mode 0555")
        << "locked notebook" << ReadOnlyReason::NotebookLocked;
}

// Each setup fills in three values: the page to open, the file that a write would really reach,
// and the bytes that file holds before.
void tst_PageSession::readOnly()
{
    QFETCH(QString, setup);
    QFETCH(ReadOnlyReason, reason);
    Notebook nb;
    const QString outside = nb.dir.path() + QStringLiteral("/dehors");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(writeBytes(outside + QStringLiteral("/secret.md"), "À moi\n"));
    QString relative = QStringLiteral("Notes/Page.md");
    QString target = nb.path(relative); // the file that a write would change
    QByteArray original("Texte\n");

    if (setup == QStringLiteral("outside link")) {
        target = outside + QStringLiteral("/secret.md");
        original = "À moi\n";
        QVERIFY(QFile::link(target, nb.path(relative)));
    } else if (setup == QStringLiteral("outside section")) {
        // The folder has to go first, since a link cannot be made under a name in use.
        QVERIFY(QDir(nb.path(QStringLiteral("Notes"))).removeRecursively());
        QVERIFY(QFile::link(outside, nb.path(QStringLiteral("Notes"))));
        relative = QStringLiteral("Notes/secret.md");
        target = outside + QStringLiteral("/secret.md");
        original = "À moi\n";
    } else if (setup == QStringLiteral("inside link")) {
        target = nb.path(QStringLiteral("Livre/01 - Vrai.md"));
        QVERIFY(writeBytes(target, original));
        // A relative link is read from the folder that holds it, here Notes, so "../Livre" leads
        // back to the notebook.
        QVERIFY(QFile::link(QStringLiteral("../Livre/01 - Vrai.md"), nb.path(relative)));
    } else {
        // The lengths 13 and 14 are given because the bytes contain NULs, and a QByteArray made
        // from the bare literal would end at the first one. For the large pages, "4 MB" gives
        // exactly the limit and "over 4 MB", told by its first letter, one byte more.
        if (setup == QStringLiteral("binary"))
            original = QByteArray("PK\x03\x04\0\0\x08\0texte", 13);
        else if (setup == QStringLiteral("utf-16"))
            original = QByteArray("\xFF\xFET\0e\0x\0t\0e\0\n\0", 14);
        else if (setup.endsWith(QStringLiteral("4 MB")))
            original =
                largePage(ULPageSession::LargestEditablePage + (setup.startsWith(u'o') ? 1 : 0));
        // The file is written before any mode is changed, since a locked file or folder would
        // refuse the write.
        QVERIFY(writeBytes(target, original));
        if (setup == QStringLiteral("0444"))
            QVERIFY(setMode(target, 0444));
        if (setup == QStringLiteral("locked notebook"))
            QVERIFY(setMode(nb.root, 0555));
        // This holds for "locked notebook" too, so in that setup both the root and the section are
        // locked.
        if (setup.startsWith(QStringLiteral("locked")))
            QVERIFY(setMode(nb.path(QStringLiteral("Notes")), 0555));
    }

    ULPageSession session(nb.root);
    QVERIFY(session.open(nb.page(relative)));
    QCOMPARE(session.readOnlyReason(), reason);
    QCOMPARE(session.isReadOnly(), reason != ReadOnlyReason::None);
    QCOMPARE(ULPageSession::noticeForReason(reason).isEmpty(), reason == ReadOnlyReason::None);
    // The editor gets the whole text, or the beginning of a page too large, cut after a line.
    const QString shown = session.shownBody();
    QVERIFY(session.body().startsWith(shown));
    if (reason == ReadOnlyReason::TooLarge) {
        QVERIFY(shown.size() <= ULPageSession::ShownPartOfLargePage);
        // The lower bound keeps the cut near the limit: a beginning of a few lines would also be
        // short enough and end with a line.
        QVERIFY(shown.size() > ULPageSession::ShownPartOfLargePage / 2);
        QVERIFY(shown.endsWith(u'\n'));
    } else {
        QCOMPARE(shown, session.body());
    }

    // Both ways of asking for a save are used, so that neither gets past a page that may only be
    // read.
    session.markChanged();
    session.markForSave();
    ULError error;
    // Saved is the answer even for a read-only page: it says that nothing is left waiting, not
    // that the file was written.
    QCOMPARE(session.save(QStringLiteral("Écrit ici\n"), {}, &error), SaveResult::Saved);
    if (reason != ReadOnlyReason::None) {
        // Nothing ever becomes due, and nothing is written.
        QVERIFY(!session.isDirty());
        QCOMPARE(readBytes(target), original);
        return;
    }
    QCOMPARE(readBytes(target), QByteArray("Écrit ici\n"));
    // Saving through a link must change the page it leads to. A save that renamed a new file over
    // the link would leave an ordinary file in its place.
    QCOMPARE(QFileInfo(nb.path(relative)).isSymLink(), setup == QStringLiteral("inside link"));
    QCOMPARE(readBytes(outside + QStringLiteral("/secret.md")), QByteArray("À moi\n"));
}

// No widget is used, so an application without a display is enough; its event loop still drives
// the timers and the file watch.
QTEST_GUILESS_MAIN(tst_PageSession)
#include "tst_pagesession.moc"
