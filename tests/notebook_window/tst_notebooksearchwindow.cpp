// The search across the notebook in its window: the results in place of the sections, moving
// through them with the keyboard and the mouse, the open page's unsaved text, a search replaced
// by the next keystroke, Replace All with its preview and its undo, and a tag renamed everywhere.
#include "ULHistory.h"
#include "ULNotebookHistory.h"
#include "ULSearchWorker.h"
#include "WindowTestSupport.h"
#include "history/ULWindowHistory.h"
#include "search/ULNotebookSearchPanel.h"
#include "search/ULReplacePreview.h"
#include "search/ULTagRenamePrompt.h"
#include "search/ULWindowSearch.h"

#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace WindowTest;

class tst_NotebookSearchWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }
    void cleanup()
    {
        ULReplacePreview::setRunner(nullptr);
        ULTagRenamePrompt::setRunner(nullptr);
    }

    void resultsTakeThePlaceOfTheSections();
    void keyboardAndMouseOpenTheMatch();
    void unsavedTextIsSearched();
    void nextKeystrokeReplacesTheSearch();
    void clearingTheFieldKeepsTheKeyboard_data();
    void clearingTheFieldKeepsTheKeyboard();
    void replaceAllAfterPreviewThenUndo();
    void replaceAllNamesThePageItCouldNotWrite();
    void renameTagEverywhere();
    void runawayExpressionIsShownAndStopped();

private:
    static ULNotebookSearchPanel *panel(Fixture &f)
    {
        return f.controller->windowSearch()->panel();
    }
    // Types the query into the field (Ctrl+Shift+F's field) and waits for every result.
    static void search(Fixture &f, const QString &query)
    {
        f.send("findInNotebook");
        QLineEdit *field = panel(f)->searchField();
        QVERIFY(field->hasFocus());
        typeText(field, query);
        QTRY_VERIFY(!panel(f)->isSearching());
    }
    // The pages listed, with their counts: "Le gardien 1".
    static QStringList pagesListed(Fixture &f)
    {
        QStringList pages;
        QTreeWidget *results = panel(f)->resultsView();
        for (int i = 0; i < results->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *page = results->topLevelItem(i);
            pages.append(page->text(0) + u' ' +
                         page->data(0, ULNotebookSearchPanel::CountRole).toString());
        }
        return pages;
    }
    static QString selectedEditorText(Fixture &f)
    {
        return f.textView()->textCursor().selectedText();
    }
};

void tst_NotebookSearchWindow::resultsTakeThePlaceOfTheSections()
{
    Fixture f;
    f.open();
    search(f, QStringLiteral("yann"));
    QVERIFY(!f.outline()->isVisible());
    QVERIFY(panel(f)->resultsView()->isVisible());
    // Sidebar order, book first; a title or a tag is a result too (counts are the text's).
    QCOMPARE(pagesListed(f), QStringList({"L'arrivée 1", "Le gardien 1", "Yann 1"}));
    QTreeWidget *results = panel(f)->resultsView();
    QCOMPARE(results->topLevelItem(0)->data(0, ULNotebookSearchPanel::SectionRole).toLongLong(),
             qint64(ULSection::Book));
    QCOMPARE(results->topLevelItem(2)->data(0, ULNotebookSearchPanel::SectionRole).toLongLong(),
             qint64(ULSection::Characters));
    QCOMPARE(results->topLevelItem(1)->child(0)->text(0), QStringLiteral("Tags : Yann"));
    QVERIFY(results->topLevelItem(1)->child(1)->text(0).startsWith(QStringLiteral("Yann ouvrit")));
    QCOMPARE(panel(f)->statusLabel()->text(), QStringLiteral("3 occurrences dans 3 pages"));

    // Options: accents count, and "tempete" no longer finds "tempête".
    panel(f)->dismiss();
    search(f, QStringLiteral("tempete"));
    // The sheet has the tag only.
    QCOMPARE(pagesListed(f), QStringList({"La tempête 1", "Chronologie 0"}));
    panel(f)->optionButton(1)->click();
    QTRY_VERIFY(!panel(f)->isSearching());
    QCOMPARE(pagesListed(f), QStringList());
    QCOMPARE(panel(f)->statusLabel()->text(), QStringLiteral("Aucun résultat"));

    QTest::keyClick(panel(f)->searchField(), Qt::Key_Escape);
    QVERIFY(panel(f)->searchField()->text().isEmpty());
    QVERIFY(f.outline()->isVisible());
    QVERIFY(!panel(f)->resultsView()->isVisible());
}

void tst_NotebookSearchWindow::keyboardAndMouseOpenTheMatch()
{
    Fixture f;
    f.open();
    search(f, QStringLiteral("PHARE"));
    QLineEdit *field = panel(f)->searchField();
    // Return opens the first match; each Return then goes on to the next one.
    QTest::keyClick(field, Qt::Key_Return);
    const QString first = f.controller->pageEditor()->currentItem()->title();
    QCOMPARE(selectedEditorText(f).toLower(), QStringLiteral("phare"));
    const int firstPosition = f.textView()->textCursor().selectionStart();
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(f.controller->pageEditor()->currentItem()->title() != first ||
            f.textView()->textCursor().selectionStart() != firstPosition);
    QCOMPARE(selectedEditorText(f).toLower(), QStringLiteral("phare"));
    QVERIFY(field->hasFocus());

    // A click on a line of the last page opens it at its match.
    QTreeWidget *results = panel(f)->resultsView();
    QTreeWidgetItem *lastPage = results->topLevelItem(results->topLevelItemCount() - 1);
    QTreeWidgetItem *line = lastPage->child(lastPage->childCount() - 1);
    results->scrollToItem(line);
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualItemRect(line).center());
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(),
             line->data(0, ULNotebookSearchPanel::PathRole).toString());
    QCOMPARE(selectedEditorText(f).toLower(), QStringLiteral("phare"));
    QCOMPARE(f.textView()->textCursor().selectionStart(),
             line->data(0, ULNotebookSearchPanel::StartRole).toInt());
}

void tst_NotebookSearchWindow::unsavedTextIsSearched()
{
    Fixture f;
    f.open();
    const QString open = f.controller->pageEditor()->currentItem()->filePath();
    f.typeAtEnd(QStringLiteral(" Zéphyrin guette."));
    QVERIFY(f.controller->pageEditor()->isDirty());
    QVERIFY(!readBytes(open).contains("guette"));
    search(f, QStringLiteral("zephyrin"));
    QCOMPARE(pagesListed(f),
             QStringList({f.controller->pageEditor()->currentItem()->title() + " 1"}));
    QTest::keyClick(panel(f)->searchField(), Qt::Key_Return);
    QCOMPARE(selectedEditorText(f), QStringLiteral("Zéphyrin"));
}

void tst_NotebookSearchWindow::clearingTheFieldKeepsTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("inField");
    QTest::newRow("Backspace to the end: the next query goes in the field")
        << int(Qt::Key_Backspace) << true;
    QTest::newRow("Escape: back to the sidebar") << int(Qt::Key_Escape) << false;
}

void tst_NotebookSearchWindow::clearingTheFieldKeepsTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(bool, inField);
    Fixture f;
    f.open();
    f.send("findInNotebook");
    QLineEdit *field = panel(f)->searchField();
    QTRY_VERIFY(field->hasFocus());
    typeText(field, QStringLiteral("yann"));
    QTRY_VERIFY(panel(f)->resultsView()->isVisible());
    if (key == Qt::Key_Backspace) {
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    } else {
        QTest::keyClick(field, Qt::Key_Escape);
    }
    QVERIFY(field->text().isEmpty());
    QVERIFY(f.outline()->isVisible());
    QCOMPARE(field->hasFocus(), inField);
    if (inField) {
        typeText(QApplication::focusWidget(), QStringLiteral("phare"));
        QCOMPARE(field->text(), QStringLiteral("phare"));
    } else {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.outline()));
    }
}

void tst_NotebookSearchWindow::nextKeystrokeReplacesTheSearch()
{
    Fixture f;
    f.open();
    f.send("findInNotebook");
    QLineEdit *field = panel(f)->searchField();
    // "e" is in every page; the next key leaves a word of one page only, before any result of
    // the first search has been shown.
    typeText(field, QStringLiteral("e"));
    field->setText(QStringLiteral("baromètre"));
    QTRY_VERIFY(!panel(f)->isSearching());
    QTest::qWait(50);
    QCOMPARE(pagesListed(f), QStringList({"La tempête 1"}));
    QCOMPARE(panel(f)->matchCount(), 1);
}

void tst_NotebookSearchWindow::replaceAllAfterPreviewThenUndo()
{
    Fixture f;
    f.open();
    const QString arrival = f.path("Livre/01 - L'arrivée.md");
    const QString keeper = f.path("Livre/03 - Le gardien.md");
    const QString yann = f.path("Personnages/Yann.md");
    const QByteArray arrivalBefore = readBytes(arrival);
    const QByteArray keeperBefore = readBytes(keeper);
    const QByteArray yannBefore = readBytes(yann);
    // The open page has a change of its own that must reach the file first.
    QCOMPARE(f.controller->pageEditor()->currentItem()->filePath(), arrival);
    f.typeAtEnd(QStringLiteral(" YANN !"));

    search(f, QStringLiteral("yann"));
    panel(f)->replaceField()->setText(QStringLiteral("Erwan"));
    QStringList previewed;
    QStringList keeperChange;
    ULReplacePreview::setRunner([&](ULReplacePreview &preview) {
        QTreeWidget *pages = preview.pagesView();
        for (int i = 0; i < pages->topLevelItemCount(); ++i)
            previewed.append(pages->topLevelItem(i)->text(0) + u' ' +
                             pages->topLevelItem(i)->text(1));
        // Each change is shown in its line, before and after.
        if (pages->topLevelItem(1)->childCount() > 0)
            keeperChange = pages->topLevelItem(1)->child(0)->text(0).split(u'\n');
        // The writer leaves the character's page alone.
        pages->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    QStringList snapshotOf;
    QByteArray seenBeforeWrite;
    connect(f.controller.get(), &ULProjectWindowController::pagesWillBeRewritten,
            f.controller.get(), [&](const QStringList &paths) {
                snapshotOf = paths;
                seenBeforeWrite = readBytes(keeper);
            });
    panel(f)->replaceAllButton()->click();

    QCOMPARE(previewed, QStringList({"L'arrivée 2", "Le gardien 1", "Yann 1"}));
    QCOMPARE(keeperChange.size(), 3);
    QVERIFY(keeperChange.at(0).startsWith(QStringLiteral("Ligne ")));
    QVERIFY2(keeperChange.at(1).startsWith(QStringLiteral("− Yann ouvrit")),
             qPrintable(keeperChange.at(1)));
    QVERIFY2(keeperChange.at(2).startsWith(QStringLiteral("+ Erwan ouvrit")),
             qPrintable(keeperChange.at(2)));
    QCOMPARE(snapshotOf, QStringList({arrival, keeper}));
    QCOMPARE(seenBeforeWrite, keeperBefore);
    QVERIFY(readBytes(arrival).contains("[[Erwan]]"));
    QVERIFY(readBytes(arrival).endsWith("ERWAN !"));
    QVERIFY(readBytes(keeper).contains("Erwan ouvrit"));
    // Tags and titles stay: only the text is replaced.
    QVERIFY(readBytes(keeper).contains("tags: Yann, Le phare"));
    QCOMPARE(readBytes(yann), yannBefore);
    QVERIFY(f.editorText().endsWith(QStringLiteral("ERWAN !")));
    QVERIFY(!f.controller->pageEditor()->isDirty());
    QVERIFY(panel(f)->undoButton()->isVisible());
    // The page's history holds the text from before the replace and the replace itself.
    f.controller->windowHistory()->history()->waitForIdle();
    {
        ULHistory history(f.folder);
        QVERIFY(history.open(false));
        const QList<ULHistory::Version> versions =
            history.versions(QStringLiteral("Livre/03 - Le gardien.md"));
        QVERIFY(versions.size() >= 2);
        QCOMPARE(versions.first().what, QStringLiteral("replace"));
        QCOMPARE(history.blobBytes(versions.first().blob), readBytes(keeper));
        QCOMPARE(history.blobBytes(versions.at(1).blob), keeperBefore);
    }

    panel(f)->undoButton()->click();
    QCOMPARE(readBytes(keeper), keeperBefore);
    QVERIFY(readBytes(arrival).endsWith("YANN !"));
    QCOMPARE(readBytes(arrival), arrivalBefore + " YANN !");
    QVERIFY(f.editorText().endsWith(QStringLiteral("YANN !")));
    QVERIFY(!panel(f)->undoButton()->isVisible());
    // The undo is a version of its own, named as what it was.
    f.controller->windowHistory()->history()->waitForIdle();
    {
        ULHistory history(f.folder);
        QVERIFY(history.open(false));
        const QList<ULHistory::Version> versions =
            history.versions(QStringLiteral("Livre/03 - Le gardien.md"));
        QCOMPARE(versions.first().what, QStringLiteral("undo replace"));
        QCOMPARE(history.blobBytes(versions.first().blob), keeperBefore);
    }
}

void tst_NotebookSearchWindow::replaceAllNamesThePageItCouldNotWrite()
{
    Fixture f;
    AlertRecorder alerts;
    f.open();
    const QString keeper = f.path("Livre/03 - Le gardien.md");
    const QByteArray keeperBefore = readBytes(keeper);
    QVERIFY(QFile::setPermissions(keeper, QFile::ReadOwner | QFile::ReadGroup));
    search(f, QStringLiteral("yann"));
    panel(f)->replaceField()->setText(QStringLiteral("Erwan"));
    ULReplacePreview::setRunner([](ULReplacePreview &) { return int(QDialog::Accepted); });
    panel(f)->replaceAllButton()->click();
    QFile::setPermissions(keeper, QFile::ReadOwner | QFile::WriteOwner);

    QCOMPARE(alerts.messages(), QStringList({"Ces pages n’ont pas pu être modifiées :"}));
    QVERIFY(alerts.shown.first().information.contains(QStringLiteral("Le gardien")));
    QCOMPARE(readBytes(keeper), keeperBefore);
    QVERIFY(readBytes(f.path("Livre/01 - L'arrivée.md")).contains("[[Erwan]]"));
    QVERIFY(readBytes(f.path("Personnages/Yann.md")).contains("# Erwan"));
}

void tst_NotebookSearchWindow::renameTagEverywhere()
{
    Fixture f;
    f.open();
    const QModelIndex tag = f.tagRow(QStringLiteral("Le phare"));
    QVERIFY(tag.isValid());
    f.click(tag);
    QVERIFY(f.isEnabled("renameTagEverywhere"));
    QString asked;
    ULTagRenamePrompt::setRunner([&](const QString &name) -> std::optional<QString> {
        asked = name;
        return QStringLiteral("Phare du Créac’h");
    });
    f.send("renameTagEverywhere");
    QCOMPARE(asked, QStringLiteral("Le phare"));
    QVERIFY(
        readBytes(f.path("Livre/03 - Le gardien.md")).contains("tags: Yann, Phare du Créac’h\n"));
    QVERIFY(readBytes(f.path("Personnages/Yann.md")).contains("tags: Yann, Phare du Créac’h\n"));
    QTRY_VERIFY(!f.tagRow(QStringLiteral("Le phare")).isValid());
    QVERIFY(f.tagRow(QStringLiteral("Phare du Créac’h")).isValid());
    // The same command undoes it.
    QVERIFY(f.isEnabled("undoReplaceInNotebook"));
    f.send("undoReplaceInNotebook");
    QVERIFY(readBytes(f.path("Personnages/Yann.md")).contains("tags: Yann, Le phare\n"));
}

// (a+)+$ over 40 a and a b would hold a search thread for good: the page says the expression
// is too complex, the other pages are listed, and the next query or closing the window stops
// whatever still runs.
void tst_NotebookSearchWindow::runawayExpressionIsShownAndStopped()
{
    Fixture f;
    writeBytes(f.path("Notes/Runaway.md"), QByteArray(40, 'a') + "b\naaa\n");
    f.open();
    ULSearchOptions regex;
    regex.regularExpression = true;
    panel(f)->setOptions(regex);
    search(f, QStringLiteral("(a+)+$"));
    QTreeWidget *results = panel(f)->resultsView();
    QStringList rows;
    for (int i = 0; i < results->topLevelItemCount(); ++i) {
        for (int c = 0; c < results->topLevelItem(i)->childCount(); ++c)
            rows.append(results->topLevelItem(i)->child(c)->text(0));
    }
    QVERIFY2(rows.contains(QStringLiteral("Expression trop complexe")),
             qPrintable(rows.join('|')));

    // Without a limit the thread would never end: a new query stops it inside the match.
    panel(f)->worker()->setTimeLimit(0);
    panel(f)->searchAgain();
    QTRY_VERIFY(panel(f)->worker()->isRunning());
    panel(f)->searchField()->setText(QStringLiteral("phare"));
    QTRY_VERIFY(!panel(f)->isSearching());
    QVERIFY(panel(f)->matchCount() > 0);
    QVERIFY(panel(f)->worker()->waitForDone(5000));
    // And closing the window with it under way.
    panel(f)->searchField()->setText(QStringLiteral("(a+)+$"));
    QTRY_VERIFY(panel(f)->worker()->isRunning());
}

QTEST_MAIN(tst_NotebookSearchWindow)
#include "tst_notebooksearchwindow.moc"
