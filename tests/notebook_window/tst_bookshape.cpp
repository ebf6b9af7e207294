// The shape of the book in the window: chapters moved by drag, keys and menus, pages moved to
// another section, the open page through a move and its undo, the undo refused when the files
// changed, and a page split and joined again.
#include "WindowTestSupport.h"
#include "history/ULWindowHistory.h"

#include "ULBookShape.h"
#include "ULExportOrder.h"
#include "ULNotebookHistory.h"
#include "ULPageSession.h"

#include <QDir>
#include <QDrag>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>

using namespace WindowTest;

namespace {

// A small notebook: three numbered chapters, a note, a character.
struct BookFixture : Fixture
{
    // Runs before open(), so the window finds these files at its first reading. Each page has a
    // text of its own, which lets a test tell a moved page from one that merely took over its
    // name.
    BookFixture() : Fixture(NewNotebook)
    {
        // Whatever pages a new notebook starts with are removed, so the numbers 01 to 03 belong to
        // the chapters below and to nothing else.
        for (const QString &name : QDir(path(u"Livre"_qs)).entryList(QDir::Files))
            QFile::remove(path(u"Livre/"_qs + name));
        writeBytes(path(u"Livre/01 - Un.md"_qs), "# Un\n\nLe premier.\n");
        writeBytes(path(u"Livre/02 - Deux.md"_qs), "# Deux\n\nLe deuxième.\n");
        writeBytes(path(u"Livre/03 - Trois.md"_qs), "# Trois\n\nLe troisième.\n");
        // mkpath also succeeds when the folder is already there, so it does not matter which
        // sections a new notebook creates.
        QDir().mkpath(path(u"Notes"_qs));
        QDir().mkpath(path(u"Personnages"_qs));
        writeBytes(path(u"Notes/Idée.md"_qs), "Une idée.\n");
        writeBytes(path(u"Personnages/Yann.md"_qs), "Le gardien.\n");
    }

    // The names are sorted by character code, and expected lists must follow that order: "Idée
    // (suite).md" comes before "Idée.md", because a space sorts before a point.
    QStringList files(const QString &section) const
    {
        QStringList names = QDir(path(section)).entryList(QDir::Files);
        names.sort();
        return names;
    }

    // Goes from the relative path to the sidebar's item and from there to its row. Tests ask again
    // after each move, since an index taken earlier may no longer point to the same page.
    QModelIndex pageRow(const QString &relative) const
    {
        return model()->indexForObject(controller->sidebar()->sectionItemForPath(path(relative)));
    }

    // Drags the page's row to `target` through the view, as the mouse does: enter, move, drop.
    void drag(const QString &relative, const QPoint &target)
    {
        // A failed check in this helper returns from the helper only; the test itself goes on and
        // fails at its next comparison.
        const QModelIndex row = pageRow(relative);
        QVERIFY(row.isValid());
        QMimeData *data = model()->mimeData({row});
        QVERIFY(data);
        QWidget *viewport = outline()->viewport();
        // The three events go straight to the viewport, without the loop of a real QDrag, so the
        // test needs no pointer. The same data object serves them all and is deleted on both ways
        // out.
        QDragEnterEvent enter(target, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(target, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        // A drop arrives only where the view accepted the move.
        if (!move.isAccepted()) {
            delete data;
            return;
        }
        QDropEvent drop(target, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        delete data;
        // The move comes on the next pass, once the drag is over.
        QTest::qWait(20);
    }

    // Chooses `title` (in `submenu` when one is named) in the context menu of the row.
    void contextCommand(const QModelIndex &row, const QString &title,
                        const QString &submenu = QString())
    {
        const QPoint at = outline()->visualRect(row).center();
        // The timer is set before the event is sent, because an open menu runs its own event loop
        // and would keep sendEvent from returning. The lambda runs inside that loop, or in the
        // wait below if no menu came up, so the variables it refers to are still alive.
        QTimer::singleShot(0, [&] {
            auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!open)
                return;
            for (QAction *item : open->actions()) {
                // A disabled item is passed over in silence, here and below, so a wrong choice
                // shows up later as files that did not move.
                if (!submenu.isEmpty() && item->text() == submenu && item->menu()) {
                    for (QAction *inner : item->menu()->actions()) {
                        if (inner->text() == title && inner->isEnabled())
                            inner->trigger();
                    }
                } else if (submenu.isEmpty() && item->text() == title && item->isEnabled()) {
                    item->trigger();
                }
            }
            // Closing the menu ends its loop and lets sendEvent return, even when no title
            // matched.
            open->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                outline()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(outline()->viewport(), &event);
        QTest::qWait(20);
    }
};

// One pixel inside the top edge, where a drop means before this row and not onto it. For a row
// with top 40 and height 20 this gives y = 41.
QPoint above(const QRect &row)
{
    return QPoint(row.center().x(), row.top() + 1);
}

// One pixel short of the bottom edge, for a drop after this row. QRect::bottom() is already the
// last line inside the rectangle, so top 40 and height 20 give 59, and the point lies at 58.
QPoint below(const QRect &row)
{
    return QPoint(row.center().x(), row.bottom() - 1);
}

} // namespace

// Each test builds a fixture of its own, so no files or undo steps pass from one to the next.
// Where an AlertRecorder is used it is declared before the fixture and therefore destroyed after
// it, so that an alert raised while the window closes is still answered.
class tst_BookShape : public QObject
{
    Q_OBJECT

private slots:
    // Must run before the first window: it installs the quiet preview and sets French, the
    // language of the menu titles and messages compared below.
    void initTestCase() { setUpApplication(); }

    void moves_data();
    void moves();
    void openPageKeptThroughMoveAndUndo();
    void placesFollowTheMove();
    void undoRefusedWhenFilesChanged();
    void moveRefusedWhenOpenPageCannotBeSaved();
    void dropWhereNothingGoes();
    void exportOrderFollows();
    void splitAndJoin_data();
    void splitAndJoin();
    void joinKeepsBothFrontMatters();
    void splitAtEdgesRefused_data();
    void splitAtEdgesRefused();
};

// What "target" means depends on "how": a drag takes a place as "above:", "below:" or "section:"
// and a name, the keys take "up" or "down", and the menu takes an item's title. "book" lists the
// files of Livre afterwards, "other" and "otherFiles" a second section to check with it.
void tst_BookShape::moves_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("book");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QStringList>("otherFiles");

    const QStringList notes{u"Idée.md"_qs};
    const QStringList characters{u"Yann.md"_qs};
    QTest::newRow("drag first to last")
        << "drag"
        << "Livre/01 - Un.md"
        << "below:Livre/03 - Trois.md"
        << QStringList{"01 - Deux.md", "02 - Trois.md", "03 - Un.md"} << "Notes" << notes;
    QTest::newRow("drag last to first")
        << "drag"
        << "Livre/03 - Trois.md"
        << "above:Livre/01 - Un.md" << QStringList{"01 - Trois.md", "02 - Un.md", "03 - Deux.md"}
        << "Notes" << notes;
    // Dropped before the third chapter, the first lands at 02 and not 03, since leaving its old
    // place moves Deux up to 01.
    QTest::newRow("drag into the middle")
        << "drag"
        << "Livre/01 - Un.md"
        << "above:Livre/03 - Trois.md"
        << QStringList{"01 - Deux.md", "02 - Un.md", "03 - Trois.md"} << "Notes" << notes;
    QTest::newRow("Alt+Down on the first")
        << "keys"
        << "Livre/01 - Un.md"
        << "down" << QStringList{"01 - Deux.md", "02 - Un.md", "03 - Trois.md"} << "Notes"
        << notes;
    QTest::newRow("Alt+Up on the last")
        << "keys"
        << "Livre/03 - Trois.md"
        << "up" << QStringList{"01 - Un.md", "02 - Trois.md", "03 - Deux.md"} << "Notes" << notes;
    QTest::newRow("Descendre in the menu")
        << "menu"
        << "Livre/02 - Deux.md"
        << "Descendre" << QStringList{"01 - Un.md", "02 - Trois.md", "03 - Deux.md"} << "Notes"
        << notes;
    QTest::newRow("Monter in the menu")
        << "menu"
        << "Livre/02 - Deux.md"
        << "Monter" << QStringList{"01 - Deux.md", "02 - Un.md", "03 - Trois.md"} << "Notes"
        << notes;
    QTest::newRow("note dragged onto Personnages")
        << "drag"
        << "Notes/Idée.md"
        << "section:Personnages" << QStringList{"01 - Un.md", "02 - Deux.md", "03 - Trois.md"}
        << "Personnages" << QStringList{"Idée.md", "Yann.md"};
    // Here the title is that of a section in the submenu, and the section checked is the one the
    // note left, now empty.
    QTest::newRow("note moved to Personnages in the menu")
        << "menu"
        << "Notes/Idée.md"
        << "Personnages" << QStringList{"01 - Un.md", "02 - Deux.md", "03 - Trois.md"} << "Notes"
        << QStringList{};
    // The note takes 02, the number of the chapter it was dropped before; Deux and Trois move on
    // to 03 and 04.
    QTest::newRow("note dragged among the chapters gets a number")
        << "drag"
        << "Notes/Idée.md"
        << "above:Livre/02 - Deux.md"
        << QStringList{"01 - Un.md", "02 - Idée.md", "03 - Deux.md", "04 - Trois.md"} << "Notes"
        << QStringList{};
    QTest::newRow("note dropped on the Book comes last")
        << "drag"
        << "Notes/Idée.md"
        << "section:Livre"
        << QStringList{"01 - Un.md", "02 - Deux.md", "03 - Trois.md", "04 - Idée.md"} << "Notes"
        << QStringList{};
    // The chapters that stay keep their numbers, so 02 is left free, and the page drops its "02 -
    // " on the way to Notes.
    QTest::newRow("chapter leaving loses its number")
        << "menu"
        << "Livre/02 - Deux.md"
        << "Notes de recherche" << QStringList{"01 - Un.md", "03 - Trois.md"} << "Notes"
        << QStringList{"Deux.md", "Idée.md"};
}

// Makes the same checks whichever way the page is moved: the files of two sections, no alert, a
// single snapshot in the history, and one undo that restores both sections.
void tst_BookShape::moves()
{
    QFETCH(QString, how);
    QFETCH(QString, page);
    QFETCH(QString, target);
    QFETCH(QStringList, book);
    QFETCH(QString, other);
    QFETCH(QStringList, otherFiles);

    AlertRecorder recorder;
    BookFixture f;
    f.open();
    const QStringList bookBefore = f.files(u"Livre"_qs);
    const QStringList otherBefore = f.files(other);
    f.click(f.pageRow(page));
    // Snapshots still under way from opening the window and the page must be finished, and their
    // signals delivered, before the spy starts; otherwise they would count as the move's.
    QVERIFY(f.controller->windowHistory()->history()->waitForIdle(5000));
    QCoreApplication::processEvents();
    QSignalSpy snapshots(f.controller->windowHistory()->history(),
                         &ULNotebookHistory::snapshotTaken);
    if (how == u"drag") {
        // Takes everything after the first colon: "above:Livre/03 - Trois.md" gives "Livre/03 -
        // Trois.md".
        const QString where = target.section(u':', 1);
        // Only the two sections named in the rows are listed. Any other name would silently give
        // the default value of the enum, so a new "section:" row may need an entry here.
        const QHash<QString, ULSection> sections{{u"Livre"_qs, ULSection::Book},
                                                 {u"Personnages"_qs, ULSection::Characters}};
        const QRect rect = target.startsWith(u"section:")
                               ? f.outline()->visualRect(f.sectionRow(sections.value(where)))
                               : f.outline()->visualRect(f.pageRow(where));
        QVERIFY(rect.isValid());
        const QPoint at = target.startsWith(u"above:")   ? above(rect)
                          : target.startsWith(u"below:") ? below(rect)
                                                         : rect.center();
        f.drag(page, at);
    } else if (how == u"keys") {
        f.outline()->setFocus();
        QTest::keyClick(f.outline(), target == u"up" ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier);
    } else {
        // Moving up and down stand in the menu itself; any other title is taken as a section in
        // the submenu.
        const bool section = target != u"Monter" && target != u"Descendre";
        f.contextCommand(f.pageRow(page), target, section ? u"Déplacer vers"_qs : QString());
    }
    // A drag moves the files on a later pass of the event loop, hence the retry. Where the note
    // goes to Personnages the Book stays as it was and this succeeds at once; there the waits
    // inside drag() and contextCommand() give the move its time.
    QTRY_COMPARE_WITH_TIMEOUT(f.files(u"Livre"_qs), book, 2000);
    QCOMPARE(f.files(other), otherFiles);
    QVERIFY2(recorder.shown.isEmpty(), qPrintable(recorder.messages().join(u'\n')));
    // The whole move is one snapshot.
    QVERIFY(f.controller->windowHistory()->history()->waitForIdle(5000));
    QTRY_COMPARE(snapshots.count(), 1);
    // The first count is reached as soon as one snapshot arrives; the extra wait gives a second
    // one the time to show itself.
    QTest::qWait(50);
    QCOMPARE(snapshots.count(), 1);

    // One step takes it all back.
    QVERIFY(f.isEnabled("undoBookShape"));
    f.send("undoBookShape");
    QCOMPARE(f.files(u"Livre"_qs), bookBefore);
    QCOMPARE(f.files(other), otherBefore);
    // The move was the only step, so after one undo nothing is left to take back.
    QVERIFY(!f.isEnabled("undoBookShape"));
}

void tst_BookShape::openPageKeptThroughMoveAndUndo()
{
    AlertRecorder recorder;
    BookFixture f;
    f.open();
    f.click(f.pageRow(u"Livre/02 - Deux.md"_qs));
    f.typeAtEnd(u"Encore"_qs);
    // The test depends on the text still being unsaved here: the move has to write it before
    // renaming the file.
    QVERIFY(f.controller->pageEditor()->isDirty());
    const ULTextRange caret = f.textView()->selectedRange();
    const int scroll = f.textView()->verticalScrollBar()->value();

    f.outline()->setFocus();
    QTest::keyClick(f.outline(), Qt::Key_Up, Qt::AltModifier);
    QTRY_COMPARE(f.controller->pageEditor()->currentItem()->filePath(),
                 f.path(u"Livre/01 - Deux.md"_qs));
    // Written first, under its new name; never a second version beside it.
    QVERIFY(readBytes(f.path(u"Livre/01 - Deux.md"_qs)).contains("Encore"));
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Deux.md", "02 - Un.md", "03 - Trois.md"}));
    QVERIFY(f.editorText().endsWith(u"Encore"_qs));
    QCOMPARE(f.textView()->selectedRange().location, caret.location);
    QCOMPARE(f.textView()->verticalScrollBar()->value(), scroll);
    // The undo history would be lost if the page were loaded afresh into the editor, so this shows
    // that the same document stayed through the renaming.
    QVERIFY(f.textView()->document()->isUndoAvailable());
    // The selection has followed the page to its new row.
    QCOMPARE(f.selectedText(), f.model()->data(f.pageRow(u"Livre/01 - Deux.md"_qs)).toString());

    // More text, unsaved, then the undo: it is written first and goes back with its page.
    f.typeAtEnd(u" et encore"_qs);
    f.send("undoBookShape");
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(),
             f.path(u"Livre/02 - Deux.md"_qs));
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Un.md", "02 - Deux.md", "03 - Trois.md"}));
    QVERIFY(readBytes(f.path(u"Livre/02 - Deux.md"_qs)).contains("Encore et encore"));
    QVERIFY(f.editorText().endsWith(u"Encore et encore"_qs));
    QVERIFY(!f.controller->pageEditor()->isDirty());
    // The editor's own undo still takes back the typing.
    QVERIFY(f.textView()->document()->isUndoAvailable());
    f.textView()->document()->undo();
    QVERIFY(!f.editorText().endsWith(u"Encore et encore"_qs));
    QVERIFY(recorder.shown.isEmpty());
    // Saving once more after the undo must write to the name the page got back; a file under the
    // name it had in between would show in the list.
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Un.md", "02 - Deux.md", "03 - Trois.md"}));
}

// Each page's caret is kept by its file: renumbered, every chapter keeps its own, never the
// one of the chapter that had its name before.
void tst_BookShape::placesFollowTheMove()
{
    BookFixture f;
    f.open();
    f.click(f.pageRow(u"Livre/01 - Un.md"_qs));
    // The two positions differ, 7 here and 4 in the second chapter, so carets exchanged between
    // pages would be noticed.
    f.textView()->setSelectedRange({7, 0});
    f.click(f.pageRow(u"Livre/02 - Deux.md"_qs));
    f.textView()->setSelectedRange({4, 0});
    // Un goes from 01 to 03, Deux from 02 to 01 and Trois from 03 to 02, so every chapter takes a
    // name that another one had.
    f.drag(u"Livre/01 - Un.md"_qs,
           below(f.outline()->visualRect(f.pageRow(u"Livre/03 - Trois.md"_qs))));
    QTRY_COMPARE(f.files(u"Livre"_qs),
                 QStringList({"01 - Deux.md", "02 - Trois.md", "03 - Un.md"}));
    // The window is closed before its places are read back from disk.
    f.controller.reset();

    const QJsonObject places =
        QJsonDocument::fromJson(readBytes(f.path(u".umberleaf/places.json"_qs))).object();
    const QJsonObject pages = places.value(u"pages"_qs).toObject();
    QCOMPARE(places.value(u"open"_qs).toString(), u"Livre/01 - Deux.md"_qs);
    QCOMPARE(pages.value(u"Livre/01 - Deux.md"_qs).toObject().value(u"position"_qs).toInt(), 4);
    QCOMPARE(pages.value(u"Livre/03 - Un.md"_qs).toObject().value(u"position"_qs).toInt(), 7);
    // No chapter bears this name any more, so an entry under it would be a leftover from before
    // the move.
    QVERIFY(!pages.contains(u"Livre/02 - Deux.md"_qs));
}

void tst_BookShape::undoRefusedWhenFilesChanged()
{
    AlertRecorder recorder;
    BookFixture f;
    f.open();
    f.click(f.pageRow(u"Notes/Idée.md"_qs));
    QAction item;
    item.setProperty("ulAction", QByteArray("moveToSection"));
    // The target section travels on the menu item itself, which is then validated and triggered as
    // a menu would do.
    item.setProperty("ulSection", QVariant::fromValue(ULSection::Characters));
    QVERIFY(f.controller->bookShape()->validateMenuItem(&item));
    f.controller->bookShape()->moveToSection(&item);
    // Compared without waiting: called directly, the move is done when the call returns, unlike
    // one that comes from a drag.
    QCOMPARE(f.files(u"Personnages"_qs), QStringList({"Idée.md", "Yann.md"}));

    QAction undo;
    undo.setProperty("ulAction", QByteArray("undoBookShape"));
    QVERIFY(f.controller->bookShape()->validateMenuItem(&undo));
    // The ampersand marks the keyboard letter and its place is not the point here, so it is taken
    // out before comparing.
    QCOMPARE(QString(undo.text()).remove(u'&'), u"Annuler le déplacement"_qs);

    // Another page now stands where the note was: the undo would have to write over it.
    writeBytes(f.path(u"Notes/Idée.md"_qs), "Une autre idée.\n");
    f.send("undoBookShape");
    QCOMPARE(recorder.messages(), QStringList({u"Cette opération ne peut plus être annulée."_qs}));
    QCOMPARE(readBytes(f.path(u"Notes/Idée.md"_qs)), QByteArray("Une autre idée.\n"));
    // A refused undo is refused whole: the moved note stays in Personnages and the new page in
    // Notes keeps its text.
    QCOMPARE(f.files(u"Personnages"_qs), QStringList({"Idée.md", "Yann.md"}));
    // The step is dropped after the refusal, so the same undo is not offered again.
    QVERIFY(!f.isEnabled("undoBookShape"));
}

// The open page's file went missing and the writer keeps its text unsaved for now: no page
// moves, and the text stays on screen.
void tst_BookShape::moveRefusedWhenOpenPageCannotBeSaved()
{
    AlertRecorder recorder;
    BookFixture f;
    f.open();
    f.click(f.pageRow(u"Livre/02 - Deux.md"_qs));
    f.typeAtEnd(u"Encore"_qs);
    QVERIFY(QFile::remove(f.path(u"Livre/02 - Deux.md"_qs)));
    // This answers the first alert; for the second the list is empty, and the recorder presses the
    // first button.
    recorder.answers = {int(ULAlert::SecondButton)};
    f.outline()->setFocus();
    QTest::keyClick(f.outline(), Qt::Key_Up, Qt::AltModifier);
    // Two alerts are expected: the first takes the answer given above, the second tells that the
    // move was given up.
    QCOMPARE(recorder.shown.size(), 2);
    QCOMPARE(recorder.shown.last().message, u"La page ouverte n'a pas pu être enregistrée."_qs);
    // Chapter 02 is gone because the test removed it; Un and Trois keep their numbers, which shows
    // that the refused move renamed nothing.
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Un.md", "03 - Trois.md"}));
    QVERIFY(f.editorText().endsWith(u"Encore"_qs));
    QVERIFY(f.controller->pageEditor()->isDirty());
    QVERIFY(!f.isEnabled("undoBookShape"));
}

void tst_BookShape::dropWhereNothingGoes()
{
    AlertRecorder recorder;
    BookFixture f;
    f.open();
    ULSidebarModel *model = f.model();
    // mimeData() leaves its object to the caller, so the pointers own it. The model is questioned
    // directly, without the view: row -1 means onto the parent itself, another row means before
    // that child.
    std::unique_ptr<QMimeData> chapter(model->mimeData({f.pageRow(u"Livre/01 - Un.md"_qs)}));
    std::unique_ptr<QMimeData> note(model->mimeData({f.pageRow(u"Notes/Idée.md"_qs)}));
    // Onto its own section, among the pages of a section without an order, onto the tags,
    // between the sections.
    QVERIFY(!model->canDropMimeData(chapter.get(), Qt::MoveAction, -1, 0,
                                    f.sectionRow(ULSection::Book)));
    QVERIFY(
        !model->canDropMimeData(note.get(), Qt::MoveAction, 0, 0, f.sectionRow(ULSection::Notes)));
    QVERIFY(!model->canDropMimeData(note.get(), Qt::MoveAction, -1, 0, f.tagSectionRow()));
    // An invalid parent is the root of the tree, where row 1 lies between the first two sections.
    QVERIFY(!model->canDropMimeData(note.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    // The Book has an order, so a place among its pages is accepted; row 3 is the one after its
    // three chapters.
    QVERIFY(model->canDropMimeData(chapter.get(), Qt::MoveAction, 3, 0,
                                   f.sectionRow(ULSection::Book)));
    QVERIFY(model->canDropMimeData(note.get(), Qt::MoveAction, -1, 0,
                                   f.sectionRow(ULSection::Characters)));
    // A drop at its own place moves nothing and leaves nothing to undo.
    f.drag(u"Livre/01 - Un.md"_qs,
           above(f.outline()->visualRect(f.pageRow(u"Livre/01 - Un.md"_qs))));
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Un.md", "02 - Deux.md", "03 - Trois.md"}));
    QVERIFY(!f.isEnabled("undoBookShape"));
    QVERIFY(recorder.shown.isEmpty());
}

// The export order follows the Book's new order, unless the writer chose another one, which
// keeps its order under the pages' new names.
void tst_BookShape::exportOrderFollows()
{
    AlertRecorder recorder;
    BookFixture f;
    // Reads the order from the notebook at each call, so it can be compared before and after a
    // move.
    const auto names = [&f] {
        QStringList list;
        for (const ULExportPage &page : ULExportOrder::currentOrder(f.folder))
            list.append(page.fileName);
        return list;
    };
    // The writer put the third chapter first and left the second out.
    QList<ULExportPage> chosen = ULExportOrder::defaultOrder(f.folder);
    QCOMPARE(chosen.size(), 3);
    // Starting from Un, Deux, Trois this gives Trois, Un, Deux, so index 2 in the next line is
    // Deux.
    chosen.move(2, 0);
    chosen[2].included = false;
    QVERIFY(ULExportOrder::save(f.folder, chosen, ULExportSettings()));
    f.open();
    f.click(f.pageRow(u"Livre/01 - Un.md"_qs));
    f.outline()->setFocus();
    QTest::keyClick(f.outline(), Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Deux.md", "02 - Un.md", "03 - Trois.md"}));
    // Still Trois, Un, Deux as the writer chose, although Un and Deux have exchanged their
    // numbers.
    QCOMPARE(names(), QStringList({"03 - Trois.md", "02 - Un.md", "01 - Deux.md"}));
    // Being left out belongs to the page and not to its name: Deux stays out as "01 - Deux.md".
    QCOMPARE(ULExportOrder::currentOrder(f.folder).at(2).included, false);

    // Without a choice of the writer's, the export takes the Book's order.
    QVERIFY(QFile::remove(ULExportOrder::orderFileOfNotebook(f.folder)));
    // No new click is needed, as the selection stayed on Un, which now goes from 02 to 03.
    QTest::keyClick(f.outline(), Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(names(), QStringList({"01 - Deux.md", "02 - Trois.md", "03 - Un.md"}));
    QVERIFY(recorder.shown.isEmpty());
}

// The page is cut just before the text in "cutBefore". "joinGivesBack" is true only where that
// text is the scene break itself, which the split takes away and the join puts back; in the other
// rows the join adds a break that the page did not have.
void tst_BookShape::splitAndJoin_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("cutBefore");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("filesAfterSplit");
    QTest::addColumn<QString>("restPage");
    QTest::addColumn<QByteArray>("restContents");
    QTest::addColumn<bool>("joinGivesBack");

    // The rest takes its file name from the heading it opens with. It gets the tags but not the
    // statut, and the scene break goes to neither page.
    QTest::newRow("chapter at a scene break, rest opening with a heading")
        << "Livre/02 - Deux.md"
        << QByteArray("---\ntags: mer, nuit\nstatut: premier jet\n---\n\n# Deux\n\nAvant.\n\n"
                      "* * *\n\n## La suite\n\nAprès.\n")
        << "* * *"
        << "Livre"
        << QStringList{"01 - Un.md", "02 - Deux.md", "03 - La suite.md", "04 - Trois.md"}
        << "Livre/03 - La suite.md"
        << QByteArray("---\ntags: mer, nuit\n---\n\n## La suite\n\nAprès.\n") << true;
    // Without a heading the rest is named after its page, with "(suite)" added, and in Notes it
    // gets no number.
    QTest::newRow("note in mid-paragraph")
        << "Notes/Idée.md" << QByteArray("Une idée. Et une autre.\n") << "Et une"
        << "Notes" << QStringList{"Idée (suite).md", "Idée.md"} << "Notes/Idée (suite).md"
        << QByteArray("Et une autre.\n") << false;
    // The title "Trois (suite)" already belongs to a page without a number, so the rest gets a 2
    // after its own, and the older page becomes 05.
    QTest::newRow("last chapter, its title taken by another page")
        << "Livre/03 - Trois.md" << QByteArray("# Trois\n\nDébut.\n\nFin.\n") << "Fin."
        << "Livre"
        << QStringList{"01 - Un.md", "02 - Deux.md", "03 - Trois.md", "04 - Trois (suite) 2.md",
                       "05 - Trois (suite).md"}
        << "Livre/04 - Trois (suite) 2.md" << QByteArray("Fin.\n") << false;
}

// A page split at the caret, the rest a new page after it with the same tags; then joined
// again, or the split undone: the text comes back byte for byte.
void tst_BookShape::splitAndJoin()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, contents);
    QFETCH(QString, cutBefore);
    QFETCH(QString, section);
    QFETCH(QStringList, filesAfterSplit);
    QFETCH(QString, restPage);
    QFETCH(QByteArray, restContents);
    QFETCH(bool, joinGivesBack);

    AlertRecorder recorder;
    BookFixture f;
    writeBytes(f.path(page), contents);
    // A page without a number stands in the Book under the title a split would take.
    if (restPage.contains(u"Trois"))
        writeBytes(f.path(u"Livre/Trois (suite).md"_qs), "Déjà là.\n");
    f.open();
    const QStringList before = f.files(section);
    f.click(f.pageRow(page));
    const int cut = int(f.editorText().indexOf(cutBefore));
    // Guards the row itself: -1 would mean that the text is missing, and 0 is the start of the
    // page, where a split is refused.
    QVERIFY(cut > 0);
    f.textView()->setSelectedRange({cut, 0});
    QVERIFY(f.isEnabled("splitPageHere"));
    f.send("splitPageHere");
    QVERIFY2(recorder.shown.isEmpty(), qPrintable(recorder.messages().join(u'\n')));
    QCOMPARE(f.files(section), filesAfterSplit);
    // The undo item names what it takes back, and the keyboard still reaches it.
    QMenu edit;
    // This item already uses the letter A, so the undo item has to keep another one when its text
    // changes: the expected text marks the l of "la".
    edit.addAction(u"&Annuler"_qs);
    QAction *undoItem = edit.addAction(u"Annuler &le déplacement"_qs);
    undoItem->setProperty("ulAction", QByteArray("undoBookShape"));
    QVERIFY(f.controller->validateMenuItem(undoItem));
    QCOMPARE(undoItem->text(), u"Annuler &la scission"_qs);
    QCOMPARE(readBytes(f.path(restPage)), restContents);
    // The open page is its first part, under its name after the renumbering.
    QVERIFY(!f.editorText().contains(cutBefore));
    QAction undo;
    undo.setProperty("ulAction", QByteArray("undoBookShape"));
    QVERIFY(f.controller->bookShape()->validateMenuItem(&undo));
    QCOMPARE(QString(undo.text()).remove(u'&'), u"Annuler la scission"_qs);

    // Undone: the page whole again, the rest gone, the Book's numbers back.
    f.send("undoBookShape");
    QCOMPARE(f.files(section), before);
    QCOMPARE(readBytes(f.path(page)), contents);
    QVERIFY(f.editorText().contains(cutBefore));

    // Split again, then joined: the next page's text after a scene break.
    f.textView()->setSelectedRange({cut, 0});
    f.send("splitPageHere");
    // The item is kept because the checks below ask it for its path instead of building one from
    // the row.
    const ULProjectItemPtr first = f.controller->pageEditor()->currentItem();
    QVERIFY(first);
    f.controller->bookShape()->joinWithNextPage(first);
    QVERIFY2(recorder.shown.isEmpty(), qPrintable(recorder.messages().join(u'\n')));
    QVERIFY(!QFile::exists(f.path(restPage)));
    if (joinGivesBack)
        QCOMPARE(readBytes(first->filePath()), contents);
    else
        QVERIFY(readBytes(first->filePath()).contains("* * *\n\n" + restContents));
    QVERIFY(f.isEnabled("undoBookShape"));
    // Validating the item again is what renews its text, which named the split until now.
    f.controller->bookShape()->validateMenuItem(&undo);
    QCOMPARE(QString(undo.text()).remove(u'&'), u"Annuler la jonction"_qs);
    f.send("undoBookShape");
    QCOMPARE(readBytes(f.path(restPage)), restContents);
}

// The tags of both pages are merged without regard to case, so "Mer" is not added beside "mer".
// Where both have a statut the first page's stays, and pdv, which only the second has, goes to the
// end.
void tst_BookShape::joinKeepsBothFrontMatters()
{
    AlertRecorder recorder;
    BookFixture f;
    writeBytes(f.path(u"Livre/01 - Un.md"_qs),
               "---\ntags: mer\nstatut: fini\n---\n\n# Un\n\nLe premier.\n");
    writeBytes(f.path(u"Livre/02 - Deux.md"_qs),
               "---\npdv: Yann\ntags: nuit, Mer\nstatut: idée\n---\n\n# Deux\n\nLe deuxième.\n");
    f.open();
    f.click(f.pageRow(u"Livre/01 - Un.md"_qs));
    f.send("joinNextPage");
    QCOMPARE(readBytes(f.path(u"Livre/01 - Un.md"_qs)),
             QByteArray("---\ntags: mer, nuit\nstatut: fini\npdv: Yann\n---\n\n# Un\n\nLe "
                        "premier.\n\n* * *\n\n# Deux\n\nLe deuxième.\n"));
    // The joined page's number stays free: Trois is not moved up to 02.
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Un.md", "03 - Trois.md"}));
    QVERIFY(f.editorText().endsWith(u"Le deuxième.\n"_qs));
    QVERIFY(recorder.shown.isEmpty());
}

void tst_BookShape::splitAtEdgesRefused_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("start") << false;
    QTest::newRow("end") << true;
}

void tst_BookShape::splitAtEdgesRefused()
{
    QFETCH(bool, atEnd);
    AlertRecorder recorder;
    BookFixture f;
    f.open();
    f.click(f.pageRow(u"Livre/02 - Deux.md"_qs));
    // The caret goes behind the last character or before the first; either way one of the two
    // parts would be empty.
    f.textView()->setSelectedRange({atEnd ? int(f.editorText().size()) : 0, 0});
    f.send("splitPageHere");
    QCOMPARE(recorder.messages(), QStringList({u"La page ne peut pas être scindée ici."_qs}));
    QCOMPARE(f.files(u"Livre"_qs), QStringList({"01 - Un.md", "02 - Deux.md", "03 - Trois.md"}));
    // The file must be untouched byte for byte, as the refusal comes before anything is written.
    QCOMPARE(readBytes(f.path(u"Livre/02 - Deux.md"_qs)), QByteArray("# Deux\n\nLe deuxième.\n"));
    QVERIFY(!f.isEnabled("undoBookShape"));
}

// These tests show windows and menus, so they need the full application object and not the one
// without a GUI.
QTEST_MAIN(tst_BookShape)
#include "tst_bookshape.moc"
