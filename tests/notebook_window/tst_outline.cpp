/*
 * Drives the outline, the table that takes the page's place in the notebook window, with simulated
 * keys and clicks, then checks both what the table shows and the bytes left on disk. Each test
 * builds its own fixture and opens the window with its menu bar, since the outline is toggled by a
 * menu shortcut, then waits for the rows to be read. Cells are found by title in the model the
 * table displays, so lookups still work after a sort. Edits go through a cell editor or straight
 * to the model, and the page session in the same window must stay in step with them.
 */
#include "WindowTestSupport.h"

#include "ULMainMenu.h"
#include "ULPageFields.h"
#include "ULPageSession.h"
#include "ULPaperView.h"
#include "ULShortcutsWindow.h"
#include "outline/ULBookOutline.h"
#include "outline/ULOutlineModel.h"
#include "outline/ULOutlineView.h"
#include "outline/ULStatusColors.h"
#include "outline/ULStatusesDialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

using namespace WindowTest;

namespace {

// Paths relative to the notebook folder. The number belongs to the file name, not to the title:
// "01 - L'arrivée.md" is shown as "L'arrivée". A drag renumbers the files, so these names stop
// being valid after one.
const QString Arrival = QStringLiteral("Livre/01 - L'arrivée.md");
const QString Storm = QStringLiteral("Livre/02 - La tempête.md");
const QString Keeper = QStringLiteral("Livre/03 - Le gardien.md");

// Sends the key to whatever widget has the keyboard at that moment, so a test follows the focus as
// a user would. The focus check leaves this helper, not the calling test: after a failure the
// caller goes on with its next line.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    // An edit is committed and closed on the next pass of the event loop.
    QTest::qWait(1);
}

// A window with its menu bar, in front, the keyboard in the first chapter's text.
class OutlineFixture : public Fixture
{
public:
    // The menu bar is installed before the window is shown, and the text gets the focus last, once
    // the window has had time to become active: without an active window there may be no focus
    // widget for press() to use.
    ULProjectWindowController *openWithMenu()
    {
        ULProjectWindowController *window = open(false);
        ULInstallMainMenu(window->window());
        window->showWindow();
        window->window()->setGeometry(4, 24, 790, 540);
        // A warning, not a failure: the test goes on, and the focus check in press() reports the
        // trouble if the keyboard really is nowhere.
        if (!QTest::qWaitForWindowActive(window->window()))
            qWarning("the notebook window did not become active");
        QTest::qWait(10);
        textView()->setFocus();
        return window;
    }
    // Found by type among the controller's descendants. view() and table() use the result
    // unchecked, so call them once the window is open.
    ULBookOutline *part() const { return controller->findChild<ULBookOutline *>(); }
    ULOutlineView *view() const { return part()->view(); }
    ULOutlineTable *table() const { return view()->table(); }
    // The outline shown, every row read.
    bool showOutline()
    {
        press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        // isShown() is tested first: the shortcut is a toggle, so calling this with the outline
        // already open closes it, and the method then returns false at once instead of waiting for
        // rows. The rows are read after the outline appears, hence the wait.
        return part()->isShown() &&
               QTest::qWaitFor([this] { return part()->model()->isLoaded(); });
    }
    // The titles as the table shows them, top to bottom.
    QStringList shownTitles() const
    {
        // Read from the table's own model rather than part()->model(), so the titles come in the
        // order displayed and change with a sort.
        QStringList titles;
        const QAbstractItemModel *shown = table()->model();
        for (int r = 0; r < shown->rowCount(); ++r)
            titles << shown->index(r, ULOutlineModel::Title).data().toString();
        return titles;
    }
    // The first row with that title, or an invalid index, whose data() is empty, when there is
    // none. The index belongs to the table's model and must be given to that model's setData(),
    // not to part()->model(). Ask for it again after a sort, a drop or a reload, since rows move.
    QModelIndex cell(const QString &title, int column) const
    {
        const QAbstractItemModel *shown = table()->model();
        for (int r = 0; r < shown->rowCount(); ++r) {
            if (shown->index(r, ULOutlineModel::Title).data().toString() == title)
                return shown->index(r, column);
        }
        return {};
    }
    // The keyboard on a cell, as the arrows would put it there.
    void goTo(const QModelIndex &index)
    {
        table()->setFocus();
        table()->setCurrentIndex(index);
    }
    // Bare file names, without the folder. Comparing two calls shows whether anything was renamed
    // on disk, which a sort must not do and a drag must.
    QStringList bookFiles() const { return entries(path(QStringLiteral("Livre"))); }
};

} // namespace

class tst_Outline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    void showsTheBookInPlaceOfThePage();
    // Qt Test pairs the two slots by the _data suffix: the rows are built first, then the test
    // runs once for each row.
    void editWritesTheField_data();
    void editWritesTheField();
    void escapeCancelsAnEdit();
    void openPageWithUnsavedText();
    void sortingNeverReordersTheBook();
    void dragRenumbersTheBook();
    void keyboardAlone();
    void statusesDialog();
    void sidebarMarksTheStatuses();
    void shortcutsWindowListsIt();
};

// The outline and the page take turns, and the keyboard goes along: to the table on the way in,
// back to the text on the way out, whether by the shortcut or by Escape.
void tst_Outline::showsTheBookInPlaceOfThePage()
{
    OutlineFixture f;
    f.openWithMenu();
    QVERIFY(!f.part()->isShown());
    QVERIFY(f.showOutline());
    QVERIFY(f.controller->paperView()->isHidden());
    QVERIFY(f.view()->isVisible());
    // Pages come in the order of their file numbers, 01, 02, 03, 10, and "Prologue.md", which has
    // no number, comes last.
    QCOMPARE(f.shownTitles(), (QStringList{u"L'arrivée"_qs, u"La tempête"_qs, u"Le gardien"_qs,
                                           u"Épilogue"_qs, u"Prologue"_qs}));
    QCOMPARE(f.cell(u"Le gardien"_qs, ULOutlineModel::Status).data().toString(), u"à relire"_qs);
    QCOMPARE(f.cell(u"La tempête"_qs, ULOutlineModel::Tags).data().toString(),
             u"Ouessant, Tempête"_qs);
    // WordsRole gives the count as a number, which the sorting test compares too. The bound is
    // loose so that it does not depend on the exact way words are counted.
    QVERIFY(f.cell(u"L'arrivée"_qs, ULOutlineModel::Words)
                .data(ULOutlineModel::WordsRole)
                .toLongLong() > 20);
    // The screen reader hears what the table is.
    QCOMPARE(f.table()->accessibleName(), u"Plan : Le livre"_qs);
    QCOMPARE(QApplication::focusWidget(), f.table());

    // Another section, chosen above the table.
    f.view()->sectionChoice()->setCurrentIndex(int(ULSection::Characters));
    // QComboBox emits activated() for a user's choice, not for setCurrentIndex(), so the test
    // emits it by hand. The section's enum value serves as the index, which requires the list to
    // follow the enum's order.
    emit f.view()->sectionChoice()->activated(int(ULSection::Characters));
    QTRY_VERIFY(f.part()->model()->isLoaded());
    QCOMPARE(f.shownTitles(), (QStringList{u"Anne Le Bihan"_qs, u"Yann"_qs}));

    // The same key goes back to the page, and so does Escape.
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!f.part()->isShown());
    QVERIFY(f.controller->paperView()->isVisible());
    QCOMPARE(QApplication::focusWidget(), f.textView());
    QVERIFY(f.showOutline());
    press(Qt::Key_Escape);
    QVERIFY(!f.part()->isShown());
    QCOMPARE(QApplication::focusWidget(), f.textView());
}

// Each row: the page, the column edited, what is typed or chosen, and the beginning of the
// file before and after; the rest of the file stays as it was.
void tst_Outline::editWritesTheField_data()
{
    // The values of each row must follow the order of these columns. The two heads are bytes, not
    // strings, so that line endings are compared as well.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("oldHead");
    QTest::addColumn<QByteArray>("newHead");

    // A new field goes after the existing ones, and a value with a colon and quotation marks in it
    // is written as typed, without quoting.
    QTest::newRow("synopsis, a page with tags")
        << Storm << u"La tempête"_qs << int(ULOutlineModel::Synopsis)
        << u"L'île coupée du monde : « trois jours »"_qs
        << QByteArray("---\ntags: Ouessant, Tempête\n---\n")
        << QByteArray("---\ntags: Ouessant, Tempête\nresume: L'île coupée du monde : « trois "
                      "jours »\n---\n");
    // An existing field is replaced where it stands, and the line keeps its CRLF ending.
    QTest::newRow("status, a CRLF page")
        << Keeper << u"Le gardien"_qs << int(ULOutlineModel::Status) << u"fini"_qs
        << QByteArray("---\r\ntype: chapitre\r\ntags: Yann, Le phare\r\nstatut: à relire\r\n")
        << QByteArray("---\r\ntype: chapitre\r\ntags: Yann, Le phare\r\nstatut: fini\r\n");
    // The old head is empty, so the whole original file must follow the new block: "---\npdv:
    // Anne\n---\n\n" and then every byte that was there before.
    QTest::newRow("point of view, a page without front matter")
        << u"Livre/10 - Épilogue.md"_qs << u"Épilogue"_qs << int(ULOutlineModel::PointOfView)
        << u"Anne"_qs << QByteArray() << QByteArray("---\npdv: Anne\n---\n\n");
    QTest::newRow("target") << u"Livre/Prologue.md"_qs << u"Prologue"_qs
                            << int(ULOutlineModel::Target) << u"2500"_qs << QByteArray()
                            << QByteArray("---\nobjectif: 2500\n---\n\n");
}

void tst_Outline::editWritesTheField()
{
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QByteArray, oldHead);
    QFETCH(QByteArray, newHead);

    OutlineFixture f;
    AlertRecorder alerts;
    f.openWithMenu();
    const QByteArray before = readBytes(f.path(page));
    // Guards the comparison below, which cuts oldHead.size() bytes off the file: if the fixture
    // page began differently, the cut would fall in the wrong place.
    QVERIFY(before.startsWith(oldHead));
    QVERIFY(f.showOutline());
    f.goTo(f.cell(title, column));
    press(Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    // F2 must have moved the keyboard into an editor; otherwise the typing below would go to the
    // table.
    QVERIFY(editor && editor != f.table());
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(combo->findText(typed));
        // findText() gives -1 for a status that is not in the list, and entry 0 stands for no
        // status, so a real choice has an index above 0.
        QVERIFY(combo->currentIndex() > 0);
    } else {
        // Selects what the editor already holds, so that the typed text replaces it instead of
        // being added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeText(editor, typed);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(1);
    QVERIFY(alerts.shown.isEmpty());

    // For the status row, what is kept from the old file starts right after "statut: à
    // relire\r\n"; a byte changed anywhere past that point fails here.
    QCOMPARE(readBytes(f.path(page)), newHead + before.mid(oldHead.size()));
    QCOMPARE(f.cell(title, column).data(Qt::EditRole).toString(), typed);
    // Read again from the file, as after a restart.
    f.part()->setShown(false);
    QVERIFY(f.showOutline());
    QCOMPARE(f.cell(title, column).data(Qt::EditRole).toString(), typed);
}

void tst_Outline::escapeCancelsAnEdit()
{
    OutlineFixture f;
    f.openWithMenu();
    const QByteArray before = readBytes(f.path(Storm));
    QVERIFY(f.showOutline());
    f.goTo(f.cell(u"La tempête"_qs, ULOutlineModel::Synopsis));
    press(Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    typeText(editor, u"jamais écrit"_qs);
    // With the keyboard in the table Escape closes the outline, so the editor has to use up this
    // key itself.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::qWait(1);
    QCOMPARE(readBytes(f.path(Storm)), before);
    // The first Escape ended the edit, not the outline.
    QVERIFY(f.part()->isShown());
    QCOMPARE(QApplication::focusWidget(), f.table());
}

void tst_Outline::openPageWithUnsavedText()
{
    OutlineFixture f;
    AlertRecorder alerts;
    f.openWithMenu();
    QCOMPARE(f.controller->pageEditor()->currentItem()->title(), u"L'arrivée"_qs);
    f.typeAtEnd(u"Une phrase pas encore écrite."_qs);
    QVERIFY(f.controller->pageEditor()->isDirty());
    QVERIFY(f.showOutline());

    // Goes straight to the model, without an editor. The page's unsaved text exists only in the
    // session at this point, so the field has to be written together with it.
    QVERIFY(f.table()->model()->setData(f.cell(u"L'arrivée"_qs, ULOutlineModel::Status),
                                        u"premier jet"_qs));
    QByteArray bytes = readBytes(f.path(Arrival));
    QVERIFY(bytes.startsWith("---\nstatut: premier jet\n---\n\n# L'arrivée\n"));
    QVERIFY(bytes.endsWith("Une phrase pas encore écrite."));

    // Back on the page: its text as it was, and the next save keeps the field without taking
    // the file for another program's.
    f.part()->setShown(false);
    QVERIFY(f.editorText().endsWith(u"Une phrase pas encore écrite."_qs));
    f.typeAtEnd(u" Et une autre."_qs);
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    bytes = readBytes(f.path(Arrival));
    QVERIFY(bytes.startsWith("---\nstatut: premier jet\n---\n\n# L'arrivée\n"));
    QVERIFY(bytes.endsWith("Une phrase pas encore écrite. Et une autre."));
    // The name a second copy of the page would have. Its absence and the count of five files show
    // that the save made no copy.
    QVERIFY(!QFile::exists(f.path(u"Livre/01 - L'arrivée (autre version).md"_qs)));
    QCOMPARE(f.bookFiles().size(), 5);
    QVERIFY(alerts.shown.isEmpty());

    // A page with nothing unsaved: the field written, the session's own text unchanged.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    QVERIFY(f.showOutline());
    QVERIFY(f.table()->model()->setData(f.cell(u"L'arrivée"_qs, ULOutlineModel::PointOfView),
                                        u"Anne"_qs));
    QVERIFY(readBytes(f.path(Arrival)).startsWith("---\nstatut: premier jet\npdv: Anne\n---\n"));
    // Writing a field must not make the session look as if text had been typed.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    f.part()->setShown(false);
    f.typeAtEnd(u"!"_qs);
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    // The session opened this page before either field existed, yet its save must keep both.
    QVERIFY(readBytes(f.path(Arrival)).startsWith("---\nstatut: premier jet\npdv: Anne\n---\n"));
    QVERIFY(!QFile::exists(f.path(u"Livre/01 - L'arrivée (autre version).md"_qs)));
}

void tst_Outline::sortingNeverReordersTheBook()
{
    OutlineFixture f;
    f.openWithMenu();
    const QStringList files = f.bookFiles();
    QVERIFY(f.showOutline());
    const QStringList bookOrder = f.shownTitles();
    QHeaderView *header = f.table()->horizontalHeader();
    // The point is in viewport coordinates, 10 pixels inside the Words column, which keeps the
    // click off the column's edge, where a header takes a press for resizing.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(ULOutlineModel::Words) + 10, header->height() / 2));
    QVERIFY(f.view()->isSorted());
    // If the book order already ran from fewest words to most, the loop below would pass without
    // any sort having happened.
    QVERIFY(f.shownTitles() != bookOrder);
    // Fewest words first.
    const QAbstractItemModel *shown = f.table()->model();
    // Each row is compared with the one above it, hence the start at 1; equal counts are accepted.
    for (int r = 1; r < shown->rowCount(); ++r)
        QVERIFY(
            shown->index(r - 1, ULOutlineModel::Words)
                .data(ULOutlineModel::WordsRole)
                .toLongLong() <=
            shown->index(r, ULOutlineModel::Words).data(ULOutlineModel::WordsRole).toLongLong());
    QCOMPARE(f.bookFiles(), files);
    // No drag while sorted: a place among sorted rows is no place in the book.
    QVERIFY(!f.table()->dragEnabled());
    // The refusal holds in the underlying model's flags too, not just in the table's setting.
    QVERIFY(
        !f.part()->model()->flags(f.part()->model()->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    QVERIFY(f.view()->bookOrderButton()->isEnabled());
    QTest::mouseClick(f.view()->bookOrderButton(), Qt::LeftButton);
    QCOMPARE(f.shownTitles(), bookOrder);
    QVERIFY(f.table()->dragEnabled());
    QCOMPARE(f.bookFiles(), files);
}

void tst_Outline::dragRenumbersTheBook()
{
    OutlineFixture f;
    AlertRecorder alerts;
    f.openWithMenu();
    f.typeAtEnd(u"Pas encore enregistré."_qs);
    QVERIFY(f.showOutline());
    // The first chapter dropped before the fourth row, as the view hands a drop to its model.
    QAbstractItemModel *shown = f.table()->model();
    // mimeData() hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(shown->mimeData({f.cell(u"L'arrivée"_qs, 0)}));
    QVERIFY(data);
    // Row 3 with an invalid parent means between two rows, before the fourth, and not onto a page.
    QVERIFY(shown->canDropMimeData(data.get(), Qt::MoveAction, 3, 0, QModelIndex()));
    shown->dropMimeData(data.get(), Qt::MoveAction, 3, 0, QModelIndex());
    // Taking L'arrivée out of row 0 moves the next two up, so a drop before row 3 makes it third:
    // 03. The whole book is then numbered without gaps: Épilogue goes from 10 to 04, and Prologue,
    // which had no number, gets 05. The names are polled because the renaming need not be over
    // when the drop returns.
    QTRY_COMPARE(f.bookFiles(), (QStringList{u"01 - La tempête.md"_qs, u"02 - Le gardien.md"_qs,
                                             u"03 - L'arrivée.md"_qs, u"04 - Épilogue.md"_qs,
                                             u"05 - Prologue.md"_qs}));
    QTRY_VERIFY(f.part()->model()->isLoaded());
    QCOMPARE(f.shownTitles(), (QStringList{u"La tempête"_qs, u"Le gardien"_qs, u"L'arrivée"_qs,
                                           u"Épilogue"_qs, u"Prologue"_qs}));
    // The open page went along, its text written first and still in the editor.
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(),
             f.path(u"Livre/03 - L'arrivée.md"_qs));
    QVERIFY(readBytes(f.path(u"Livre/03 - L'arrivée.md"_qs)).endsWith("Pas encore enregistré."));
    QVERIFY(f.editorText().endsWith(u"Pas encore enregistré."_qs));
    f.part()->setShown(false);
    f.typeAtEnd(u" Puis si."_qs);
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    QVERIFY(readBytes(f.path(u"Livre/03 - L'arrivée.md"_qs)).endsWith("enregistré. Puis si."));
    // A save to the old path would have brought "01 - L'arrivée.md" back as a sixth file.
    QCOMPARE(f.bookFiles().size(), 5);
    QVERIFY(alerts.shown.isEmpty());
}

void tst_Outline::keyboardAlone()
{
    OutlineFixture f;
    AlertRecorder alerts;
    f.openWithMenu();
    QVERIFY(f.showOutline());
    QCOMPARE(QApplication::focusWidget(), f.table());
    QCOMPARE(f.table()->currentIndex().row(), 0);
    // Down to the second chapter, right to its status, F2, the next status, Enter.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QCOMPARE(f.table()->currentIndex().column(), int(ULOutlineModel::Status));
    press(Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0); // no status yet
    // One step down from entry 0, no status, is entry 1, "idée", the value looked for in the file
    // below.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.table());
    QVERIFY(
        readBytes(f.path(Storm)).startsWith("---\ntags: Ouessant, Tempête\nstatut: idée\n---"));
    // Enter on an editable cell edits it; on the title it opens the chapter.
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    press(Qt::Key_Escape);
    // Home stays in the second row, which is why La tempête opens below and not the first chapter.
    press(Qt::Key_Home);
    QCOMPARE(f.table()->currentIndex().column(), int(ULOutlineModel::Title));
    press(Qt::Key_Return);
    QVERIFY(!f.part()->isShown());
    QCOMPARE(f.controller->pageEditor()->currentItem()->title(), u"La tempête"_qs);
    QCOMPARE(QApplication::focusWidget(), f.textView());
    // Tab leaves the table rather than going from cell to cell for good.
    QVERIFY(f.showOutline());
    QCOMPARE(f.table()->currentIndex().row(), 1); // on the open chapter
    // Qt's table views use Tab to move between cells by default, which would keep a keyboard user
    // from leaving the table.
    press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != f.table());
    QVERIFY(alerts.shown.isEmpty());
}

void tst_Outline::statusesDialog()
{
    OutlineFixture f;
    // Written before the window opens, so that the first reading of the notebook finds a page with
    // the status about to be renamed.
    writeBytes(f.path(u"Livre/10 - Épilogue.md"_qs), "---\nstatut: idée\n---\n\nFin.\n");
    f.openWithMenu();
    QTRY_VERIFY(f.rowNamed(u"Épilogue"_qs)
                    .data(ULSidebarModel::StatusColorRole)
                    .value<QColor>()
                    .isValid());
    // The dialog: one renamed, one added, the last moved first.
    QTimer::singleShot(0, [] {
        // editStatuses() does not return until the dialog closes, so this runs from a timer set
        // beforehand, inside the dialog's own event loop. A failed check here leaves the lambda
        // without closing the dialog.
        auto *dialog = qobject_cast<ULStatusesDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QListWidget *list = dialog->list();
        QCOMPARE(list->count(), 4);
        // Item 0 was "idée": changing its text is the rename that the Épilogue page must follow.
        list->item(0)->setText(u"à écrire"_qs);
        list->setCurrentRow(3);
        // findChild() returns the first button it meets, so this depends on the order in which the
        // dialog creates them.
        dialog->findChild<QPushButton *>()->click(); // Ajouter
        list->item(4)->setText(u"envoyé"_qs);
        list->setCurrentRow(4);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == u"&Monter"_qs) {
                // Four steps take the new status from row 4 to row 0. The selection has to travel
                // with the item, or the later clicks would move another one.
                for (int i = 0; i < 4; ++i)
                    button->click();
            }
        }
        dialog->accept();
    });
    f.part()->editStatuses();
    const QStringList expected{u"envoyé"_qs, u"à écrire"_qs, u"premier jet"_qs, u"à relire"_qs,
                               u"fini"_qs};
    QCOMPARE(f.part()->model()->statuses(), expected);
    QVERIFY(readBytes(f.path(u"projet.md"_qs))
                .contains("format: umberleaf-1\nstatuts: envoyé, à écrire, premier jet, à relire, "
                          "fini\n---\n\nRoman en trois parties."));
    // The page whose status was renamed has the new name; the others are as they were.
    QCOMPARE(readBytes(f.path(u"Livre/10 - Épilogue.md"_qs)),
             QByteArray("---\nstatut: à écrire\n---\n\nFin.\n"));
    // This status kept its name, so the page keeps its line, CRLF included.
    QVERIFY(readBytes(f.path(Keeper)).contains("statut: à relire\r\n"));
}

void tst_Outline::sidebarMarksTheStatuses()
{
    OutlineFixture f;
    f.openWithMenu();
    // Looks the row up at each call, since rows can move. An invalid colour means that the page
    // has no mark.
    const auto mark = [&f](const QString &title) {
        return f.rowNamed(title).data(ULSidebarModel::StatusColorRole).value<QColor>();
    };
    const QStringList statuses = ULPageStatuses::defaultStatuses();
    QTRY_COMPARE(mark(u"Le gardien"_qs), ULStatusColor(statuses, u"à relire"_qs));
    // Meaningful because the line above waited for the marks to arrive; before that, each row
    // would be without one.
    QVERIFY(!mark(u"L'arrivée"_qs).isValid());
    QCOMPARE(f.rowNamed(u"Le gardien"_qs).data(Qt::AccessibleDescriptionRole).toString(),
             u"Statut : à relire"_qs);

    // A status set in the outline, and one written by another program.
    QVERIFY(f.showOutline());
    QVERIFY(
        f.table()->model()->setData(f.cell(u"L'arrivée"_qs, ULOutlineModel::Status), u"fini"_qs));
    QTRY_COMPARE(mark(u"L'arrivée"_qs), ULStatusColor(statuses, u"fini"_qs));
    writeBytes(f.path(u"Personnages/Yann.md"_qs), "---\nstatut: idée\n---\n\nYann.\n");
    f.controller->sidebar()->refreshSidebar();
    QTRY_COMPARE(mark(u"Yann"_qs), ULStatusColor(statuses, u"idée"_qs));
    // A title being typed stays as typed when the row's mark changes under it.
    f.part()->setShown(false);
    f.clickRow(u"Prologue"_qs);
    f.send("renameSelectedItem");
    QTRY_VERIFY(f.titleEditor());
    QTest::keyClick(f.titleEditor(), Qt::Key_A, Qt::ControlModifier);
    typeText(f.titleEditor(), u"Avant-propos"_qs);
    const QString prologue =
        f.model()->objectAtIndex(f.rowNamed(u"Prologue"_qs)).page()->filePath();
    // Set directly in the sidebar's model, so the mark changes while the title editor is open, and
    // can be compared at once without polling.
    f.model()->setPageStatuses({{prologue, u"fini"_qs}}, statuses);
    QCOMPARE(mark(u"Prologue"_qs), ULStatusColor(statuses, u"fini"_qs));
    QCOMPARE(f.titleEditor()->text(), u"Avant-propos"_qs);
    QTest::keyClick(f.titleEditor(), Qt::Key_Escape);
    // The colours follow the list's order.
    QVERIFY(ULStatusColor(statuses, u"idée"_qs) != ULStatusColor(statuses, u"fini"_qs));
    // The colour comes from the place in the list, not from the name: "fini" put first has the
    // colour that "idée" has as first of the default statuses.
    QCOMPARE(ULStatusColor({u"fini"_qs, u"idée"_qs}, u"fini"_qs),
             ULStatusColor(statuses, u"idée"_qs));
}

void tst_Outline::shortcutsWindowListsIt()
{
    OutlineFixture f;
    f.openWithMenu();
    ULShortcutsWindow shortcuts;
    shortcuts.showShortcutsOf(static_cast<QMainWindow *>(f.controller->window())->menuBar());
    // The search is recursive because the commands may sit below a parent row for their menu, and
    // exact so that a longer name containing "Plan" does not count.
    const QList<QTreeWidgetItem *> rows =
        shortcuts.list()->findItems(u"Plan"_qs, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(rows.size(), 1);
    // Compared in the platform's own notation for keys, so the test does not depend on how a
    // system writes them.
    QCOMPARE(rows.first()->text(1),
             QKeySequence(u"Ctrl+Shift+P"_qs).toString(QKeySequence::NativeText));
}

QTEST_MAIN(tst_Outline)
#include "tst_outline.moc"
