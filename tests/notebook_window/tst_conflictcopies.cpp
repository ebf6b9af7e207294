// Another version of a page beside it, in the window: a sync tool's conflict copy is no page of
// the sidebar but a notice above its page, whose four choices each leave one text or both and
// throw nothing away before the writer chose; the program's own "(autre version)" page offers
// the same comparison with its original.
#include "ULHistory.h"
#include "ULNotebookHistory.h"
#include "WindowTestSupport.h"
#include "conflicts/ULConflictComparisonWindow.h"
#include "conflicts/ULConflictNotice.h"
#include "conflicts/ULWindowConflicts.h"
#include "history/ULWindowHistory.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>

using namespace WindowTest;

namespace {

// Runs a notebook window on a fixture folder and checks what a second version of one chapter leads
// to on screen, on disk, in the trash and in the history. Test files are written before the window
// opens, so the copies are already there when the folder is first read. The tests then click rows
// and notice buttons and compare file bytes with those kept in memory. The four paths here are
// relative to the fixture folder and shared by all the tests. The French interface texts are
// compared literally, which ties the tests to the language set in init().
const char *const Tempete = "Livre/02 - La tempête.md";
const char *const Copy = "Livre/02 - La tempête.sync-conflict-20261219-101010-ABCDEFG.md";
const char *const SecondCopy = "Livre/02 - La tempête (Anne's conflicted copy 2026-12-19).md";
const char *const OtherVersion = "Livre/02 - La tempête (autre version).md";

// The chapter as the other computer wrote it: one sentence changed, one tag changed.
QByteArray otherComputersText(const QByteArray &page)
{
    // The two sentences must stand in the fixture chapter exactly as written here.
    // QByteArray::replace leaves the text alone when it finds nothing, and the copy would then
    // equal the page and the tests would have no difference to look for.
    QByteArray text = page;
    text.replace("tags: Ouessant, Tempête", "tags: Ouessant, Nuit");
    text.replace("Le baromètre tomba d'un coup", "Le baromètre chuta lentement");
    return text;
}

// What of the copy the trash holds: its files named after it.
QStringList trashedNames(const QString &name)
{
    // Cuts at the last dot only, since a copy's name has one in its middle: "02 - La
    // tempête.sync-conflict-20261219-101010-ABCDEFG.md" keeps everything but ".md". Matching by
    // this beginning still finds a file whose name got a suffix in the trash.
    const QString stem = name.left(name.lastIndexOf(u'.'));
    QStringList found;
    // Reads the same Trash directory that clearTrash() removes. If it does not exist, the listing
    // is empty and so is the result.
    const QDir files(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     QStringLiteral("/Trash/files"));
    for (const QString &entry : files.entryList(QDir::Files)) {
        if (entry.startsWith(stem))
            found.append(files.filePath(entry));
    }
    return found;
}

// A text view's plain text has no line break after its last paragraph.
QString shownText(QTextBrowser *view)
{
    return view->toPlainText();
}
// Brings an expected text to the form shownText() returns, so it belongs on the expected side of a
// comparison. All line breaks at the end go, not just one: "a\n\n" becomes "a", and an empty text
// stays empty.
QString asShown(QString text)
{
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Removes the whole Trash tree under whatever GenericDataLocation resolves to at the time of the
// call, so setUpApplication() has to come first, as it does in initTestCase().
void clearTrash()
{
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Trash"))
        .removeRecursively();
}

} // namespace

// Each test builds its own Fixture and window, so they share only the trash and the language,
// which init() resets.
class tst_ConflictCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    // Qt Test calls this before each test function and again before each data row. The three rows
    // of choices() therefore each start with an empty trash, which their counts of 0 or 1 trashed
    // files rely on.
    void init()
    {
        ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
        clearTrash();
    }

    void copyIsANoticeNotAPage();
    void choices_data();
    void choices();
    void severalCopiesOneAfterAnother();
    void comparisonShowsBothTexts();
    void otherVersionOffersComparison();
    void readOnlyPageCannotTakeTheOther();

private:
    // Opens the window on the chapter with the other computer's copy beside it.
    static void openWithCopy(Fixture &f, QByteArray *page, QByteArray *copy)
    {
        *page = readBytes(f.path(Tempete));
        *copy = otherComputersText(*page);
        // The copy has to be on disk before open(). A failing check in this helper returns from
        // the helper alone, and the calling test goes on with its next line.
        QVERIFY(writeBytes(f.path(Copy), *copy));
        f.open();
        f.clickRow(QStringLiteral("La tempête"));
        // Confirms that the click reached the chapter itself, since the notice belongs to the
        // current page.
        QCOMPARE(f.controller->pageEditor()->currentItem()->title(), QStringLiteral("La tempête"));
    }
};

void tst_ConflictCopies::copyIsANoticeNotAPage()
{
    AlertRecorder alerts;
    Fixture f;
    QByteArray page;
    QByteArray copy;
    openWithCopy(f, &page, &copy);

    // No row may show the copy under any title made from its file name.
    for (const QString &row : f.visibleRows())
        QVERIFY2(!row.contains(QStringLiteral("sync-conflict")), qPrintable(row));
    ULConflictNotice *notice = f.controller->windowConflicts()->notice();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->kind(), ULConflictNotice::Kind::ConflictCopy);
    // The line break in the expected beginning proves that this sentence is the whole first line.
    // The file name is looked for separately, wherever it stands in the message.
    QVERIFY(notice->messageLabel()->text().startsWith(
        QStringLiteral("Une autre version de cette page vient d'un autre ordinateur\n")));
    QVERIFY(notice->messageLabel()->text().contains(
        QStringLiteral("02 - La tempête.sync-conflict-20261219-101010-ABCDEFG.md")));
    // Above the text, and taking no keys: the caret stays in the page.
    QVERIFY(notice->mapTo(f.controller->window(), QPoint(0, 0)).y() <
            f.controller->editorView()->mapTo(f.controller->window(), QPoint(0, 0)).y());
    const QList<QPushButton *> buttons{notice->compareButton(), notice->keepThisButton(),
                                       notice->keepOtherButton(), notice->keepBothButton()};
    QStringList titles;
    for (QPushButton *button : buttons) {
        QVERIFY(button->isVisible());
        // A button that took the focus on a click would move the caret's keys out of the text;
        // choices() checks the same thing by really clicking.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        titles << button->text();
    }
    QCOMPARE(titles,
             QStringList({"Comparer", "Garder celle-ci", "Garder l'autre", "Garder les deux"}));
    QTest::mouseClick(notice->compareButton(), Qt::LeftButton);
    QVERIFY(f.controller->windowConflicts()->comparisonWindow());
    f.controller->windowConflicts()->comparisonWindow()->close();

    // Leaving and coming back changes nothing on disk; another page has no notice.
    f.clickRow(QStringLiteral("Prologue"));
    QVERIFY(!notice->isVisible());
    f.clickRow(QStringLiteral("La tempête"));
    QVERIFY(notice->isVisible());
    QCOMPARE(readBytes(f.path(Copy)), copy);
    QCOMPARE(readBytes(f.path(Tempete)), page);
    // The last segment after the slash is the bare file name, the form trashedNames() needs,
    // because the trash is listed without the notebook's folders.
    QVERIFY(trashedNames(QString::fromUtf8(Copy).section(u'/', -1)).isEmpty());
    QVERIFY(alerts.shown.isEmpty());
}

void tst_ConflictCopies::choices_data()
{
    // The column holds a plain word that choices() maps to a button; "both" is its fallback, so a
    // new row needs a branch of its own there.
    QTest::addColumn<QString>("choice");
    QTest::newRow("keep this one") << "this";
    QTest::newRow("keep the other") << "other";
    QTest::newRow("keep both") << "both";
}

void tst_ConflictCopies::choices()
{
    QFETCH(QString, choice);
    AlertRecorder alerts;
    Fixture f;
    QByteArray page;
    QByteArray copy;
    openWithCopy(f, &page, &copy);
    ULConflictNotice *notice = f.controller->windowConflicts()->notice();
    const QString copyName = QString::fromUtf8(Copy).section(u'/', -1);

    QPushButton *button = choice == u"this"_qs    ? notice->keepThisButton()
                          : choice == u"other"_qs ? notice->keepOtherButton()
                                                  : notice->keepBothButton();
    // The focus is put in the text first, so that the check after the click can tell whether the
    // button took it.
    f.textView()->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(QApplication::focusWidget(), f.textView());
    QVERIFY(!QFile::exists(f.path(Copy)));
    QVERIFY(!notice->isVisible());
    // The choice must already be settled on disk, not left in the editor as an unsaved change.
    QVERIFY(!f.controller->pageEditor()->isDirty());
    if (choice == u"this"_qs) {
        QCOMPARE(readBytes(f.path(Tempete)), page);
        // The size check comes before constFirst(): QCOMPARE leaves the test on failure, so the
        // first element is only read when there is one.
        QCOMPARE(trashedNames(copyName).size(), 1);
        QCOMPARE(readBytes(trashedNames(copyName).constFirst()), copy);
    } else if (choice == u"other"_qs) {
        // The page holds the other text and its tags; what it had is in the history.
        QCOMPARE(readBytes(f.path(Tempete)), copy);
        QVERIFY(f.editorText().contains(QStringLiteral("Le baromètre chuta lentement")));
        QCOMPARE(f.controller->editorView()->tags(), QStringList({"Ouessant", "Nuit"}));
        QCOMPARE(trashedNames(copyName).size(), 1);
        QCOMPARE(readBytes(trashedNames(copyName).constFirst()), copy);
        // The window's history must have finished its pending work before a second ULHistory opens
        // the same folder, or the version looked for below might not be there yet.
        f.controller->windowHistory()->history()->waitForIdle();
        ULHistory history(f.folder);
        QVERIFY(history.open(false));
        QStringList texts;
        // A blob that cannot be read becomes "?", which fails the search below without stopping
        // the loop. The replaced page may be any of the versions; neither its place nor their
        // number is fixed.
        for (const ULHistory::Version &version : history.versions(QString::fromUtf8(Tempete)))
            texts << QString::fromUtf8(history.blobBytes(version.blob).value_or("?"));
        QVERIFY(texts.contains(QString::fromUtf8(page)));
        // One step to undo.
        f.textView()->undo();
        // A single undo() must bring the old sentence back, so the replacement has to enter the
        // editor as one undoable step, not as a reload that empties the undo stack.
        QVERIFY(f.editorText().contains(QStringLiteral("Le baromètre tomba d'un coup")));
    } else {
        QCOMPARE(readBytes(f.path(Tempete)), page);
        // The copy keeps its bytes under the new name, front matter included, and nothing passes
        // through the trash. The sidebar row may come later, hence the polling check.
        QCOMPARE(readBytes(f.path(OtherVersion)), copy);
        QVERIFY(trashedNames(copyName).isEmpty());
        QTRY_VERIFY(f.rowNamed(QStringLiteral("La tempête (autre version)")).isValid());
    }
    QTRY_COMPARE(f.controller->pageEditor()->currentItem()->filePath(), f.path(Tempete));
    QVERIFY(alerts.shown.isEmpty());
}

void tst_ConflictCopies::severalCopiesOneAfterAnother()
{
    AlertRecorder alerts;
    Fixture f;
    QByteArray page;
    QByteArray copy;
    // Written before openWithCopy(), because that helper also opens the window. This text has no
    // front matter and shares only its heading with the chapter.
    QVERIFY(writeBytes(f.path(SecondCopy), "# La tempête\n\nUne troisième version.\n"));
    openWithCopy(f, &page, &copy);
    ULConflictNotice *notice = f.controller->windowConflicts()->notice();
    QVERIFY(notice->messageLabel()->text().contains(QStringLiteral(" », 2 copies en tout")));
    QCOMPARE(f.controller->pageEditor()->currentItem()->conflictCopies().size(), 2);

    QTest::mouseClick(notice->keepThisButton(), Qt::LeftButton);
    // One copy went; the other waits for its own choice.
    QCOMPARE(int(QFile::exists(f.path(Copy))) + int(QFile::exists(f.path(SecondCopy))), 1);
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->messageLabel()->text().contains(QStringLiteral("copies en tout")));
    QTest::mouseClick(notice->keepBothButton(), Qt::LeftButton);
    QVERIFY(!QFile::exists(f.path(Copy)));
    QVERIFY(!QFile::exists(f.path(SecondCopy)));
    // Only the existence of the kept page is checked, since its content depends on which copy was
    // left for the second choice.
    QVERIFY(QFile::exists(f.path(OtherVersion)));
    QVERIFY(!notice->isVisible());
    QCOMPARE(readBytes(f.path(Tempete)), page);
    QVERIFY(alerts.shown.isEmpty());
}

void tst_ConflictCopies::comparisonShowsBothTexts()
{
    AlertRecorder alerts;
    Fixture f;
    QByteArray page;
    QByteArray copy;
    openWithCopy(f, &page, &copy);
    // What the writer typed counts, not only what is saved.
    f.typeAtEnd(QStringLiteral("Fin d'ici."));
    QTest::mouseClick(f.controller->windowConflicts()->notice()->compareButton(), Qt::LeftButton);
    ULConflictComparisonWindow *window = f.controller->windowConflicts()->comparisonWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Deux versions de « La tempête »"));
    // The tags are no part of the texts: each side names its own when they differ.
    QCOMPARE(window->leftTitleLabel()->text(),
             QStringLiteral("Cette page, sur cet ordinateur\nTags : Ouessant, Tempête"));
    QCOMPARE(window->rightTitleLabel()->text(),
             QStringLiteral("L'autre version : « 02 - La "
                            "tempête.sync-conflict-20261219-101010-ABCDEFG.md »\nTags : "
                            "Ouessant, Nuit"));

    // Each side is its own text whole, with the words only it has marked.
    const QString here = f.editorText();
    QString there;
    // Splits off the front matter and puts the remaining body in there. The comparison shows the
    // tags in its titles, so the raw file would not match the right view.
    ULFrontMatter::fieldsFromString(QString::fromUtf8(copy), &there);
    QCOMPARE(shownText(window->leftView()), asShown(here));
    QCOMPARE(shownText(window->rightView()), asShown(there));
    // Finds the first occurrence of the words and tells whether it has a background; words that
    // are not found count as unmarked. Only the first letter is looked at, so a mark that stops
    // after it would still pass.
    auto marked = [](QTextBrowser *view, const QString &words) {
        const QTextCursor found = view->document()->find(words);
        if (found.isNull())
            return false;
        QTextCursor inside(view->document());
        // charFormat() describes the character before the cursor. At the start of the match that
        // would be the one preceding the words, so the cursor goes one further to read their first
        // letter.
        inside.setPosition(found.selectionStart() + 1);
        return inside.charFormat().background().style() != Qt::NoBrush;
    };
    QVERIFY(marked(window->leftView(), QStringLiteral("tomba d'un coup")));
    QVERIFY(marked(window->leftView(), QStringLiteral("Fin d'ici.")));
    QVERIFY(marked(window->rightView(), QStringLiteral("chuta lentement")));
    QVERIFY(!marked(window->leftView(), QStringLiteral("Anne compta")));
    QVERIFY(!marked(window->rightView(), QStringLiteral("Anne compta")));
    // On the left the words are "tomba", "d'un", "coup", "Fin" and "d'ici", which makes 5; on the
    // right "chuta" and "lentement", which makes 2. A word with an apostrophe counts once, and the
    // differing tags are not counted.
    QCOMPARE(window->summaryLabel()->text(),
             QStringLiteral("Mots propres à chaque version : 5 à gauche, 2 à droite."));
    // Comparing threw nothing away.
    QCOMPARE(readBytes(f.path(Copy)), copy);
    QVERIFY(alerts.shown.isEmpty());
}

void tst_ConflictCopies::otherVersionOffersComparison()
{
    AlertRecorder alerts;
    Fixture f;
    const QByteArray page = readBytes(f.path(Tempete));
    // There is no sync tool's copy in this test: the page is recognised as another version by its
    // name alone. Without front matter it has no tags, which gives "Tags : aucun" on its side.
    QVERIFY(writeBytes(f.path(OtherVersion), "# La tempête\n\nLeur version du soir.\n"));
    f.open();
    f.clickRow(QStringLiteral("La tempête (autre version)"));
    ULConflictNotice *notice = f.controller->windowConflicts()->notice();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->kind(), ULConflictNotice::Kind::OtherVersion);
    QCOMPARE(notice->messageLabel()->text(),
             QStringLiteral("Cette page est l'autre version de « La tempête », gardée quand un "
                            "autre programme l'a modifiée"));
    QVERIFY(notice->compareButton()->isVisible());
    QVERIFY(!notice->keepThisButton()->isVisible());
    QVERIFY(!notice->keepOtherButton()->isVisible());
    QVERIFY(!notice->keepBothButton()->isVisible());
    QTest::mouseClick(notice->compareButton(), Qt::LeftButton);
    ULConflictComparisonWindow *window = f.controller->windowConflicts()->comparisonWindow();
    QVERIFY(window);
    QString original;
    ULFrontMatter::fieldsFromString(QString::fromUtf8(page), &original);
    // The original stands on the left although the selected page is the other version. With a
    // conflict copy the left side is the selected page.
    QCOMPARE(window->leftTitleLabel()->text(), QStringLiteral("La page « La tempête »\nTags : "
                                                              "Ouessant, Tempête"));
    QCOMPARE(window->rightTitleLabel()->text(),
             QStringLiteral("Cette page, l'autre version\nTags : aucun"));
    QCOMPARE(shownText(window->leftView()), asShown(original));
    QCOMPARE(shownText(window->rightView()),
             QStringLiteral("# La tempête\n\nLeur version du soir."));
    // The original page has no notice of its own.
    f.clickRow(QStringLiteral("La tempête"));
    QVERIFY(!notice->isVisible());
    // Going to another page must also end the comparison. The check polls because the window may
    // go only once the event loop has run.
    QTRY_VERIFY(!f.controller->windowConflicts()->comparisonWindow());
    QVERIFY(alerts.shown.isEmpty());
}

void tst_ConflictCopies::readOnlyPageCannotTakeTheOther()
{
    AlertRecorder alerts;
    Fixture f;
    // openWithCopy() does not fit here: the permission has to change after the files are written
    // and before the window opens the page.
    QByteArray page = readBytes(f.path(Tempete));
    QByteArray copy = otherComputersText(page);
    QVERIFY(writeBytes(f.path(Copy), copy));
    QVERIFY(QFile::setPermissions(f.path(Tempete), QFileDevice::ReadOwner));
    f.open();
    f.clickRow(QStringLiteral("La tempête"));
    ULConflictNotice *notice = f.controller->windowConflicts()->notice();
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->keepOtherButton()->isEnabled());
    // Clicks the disabled button all the same, to show that neither file changes, beyond the
    // button merely looking disabled.
    QTest::mouseClick(notice->keepOtherButton(), Qt::LeftButton);
    QCOMPARE(readBytes(f.path(Copy)), copy);
    QCOMPARE(readBytes(f.path(Tempete)), page);
    // The owner's write permission is put back before the Fixture goes out of scope.
    QVERIFY(
        QFile::setPermissions(f.path(Tempete), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// Supplies main() and runs the private slots as tests. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_ConflictCopies)
#include "tst_conflictcopies.moc"
