// The sidebar tree: what it shows for a notebook, the rows' texts, marks and buttons, and how
// the selection and the expansion of tags survive a rebuild from disk.
#include "WindowTestSupport.h"

#include "ULTheme.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QToolTip>

using namespace WindowTest;

// Most tests build a Fixture, open its notebook, change something on disk or in the tree, and
// compare the rows with what they should be. As rows are made anew by a rebuild, an index is
// looked up again after each one.
class tst_Sidebar : public QObject
{
    Q_OBJECT

private slots:
    // The application is set up once for all tests, while the language is set again before each
    // row, because rowToolTips changes it.
    void initTestCase() { setUpApplication(); }
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void treeOfExampleNotebook();
    void tagReferencesFollowSectionThenPageOrder();
    void tagOrder();
    void notebookWithoutTags();
    void rowHeights();
    void addButtonsAndTheirToolTips();
    void rowToolTips_data();
    void rowToolTips();
    void marks();
    void expandedTagSurvivesRebuild();
    void collapsedSectionComesBack();
    void refreshKeepsSelection_data();
    void refreshKeepsSelection();
    void openPageGoneFromDisk();
    void reloadSelectingPath_data();
    void reloadSelectingPath();
    void sectionItemForPathStandardizesPaths_data();
    void sectionItemForPathStandardizesPaths();
    void pagesAddedOutsideAppearWhenWindowReturns();
    void pageWrittenInPlaceShowsWhenWindowReturns();
    void pagesChangedOutsideAppearWhileWindowStaysInFront_data();
    void pagesChangedOutsideAppearWhileWindowStaysInFront();
    void keyboardMovesSelection();
};

// The whole tree is compared as text, in order, with two spaces in front of the rows under a
// section. Chapters follow their numbers and not their titles, so "Épilogue", chapter 10, comes
// after the others, and the unnumbered "Prologue" closes the book.
void tst_Sidebar::treeOfExampleNotebook()
{
    Fixture f;
    f.open();
    const QStringList expected = {
        QStringLiteral("LE LIVRE  \u00B7  5"),
        QStringLiteral("  L'arrivée"),
        QStringLiteral("  La tempête"),
        QStringLiteral("  Le gardien"),
        QStringLiteral("  Épilogue"),
        QStringLiteral("  Prologue"),
        QStringLiteral("PERSONNAGES  \u00B7  2"),
        QStringLiteral("  Anne Le Bihan"),
        QStringLiteral("  Yann"),
        QStringLiteral("LIEUX  \u00B7  2"),
        QStringLiteral("  Lampaul"),
        QStringLiteral("  Le phare"),
        QStringLiteral("FICHES  \u00B7  1"),
        QStringLiteral("  Chronologie"),
        QStringLiteral("NOTES DE RECHERCHE  \u00B7  3"),
        QStringLiteral("  Note UTF-16"),
        QStringLiteral("  Phares bretons"),
        QStringLiteral("  Vieille note"),
        // "le phare" of the place merges into the chapter's "Le phare", met first.
        QStringLiteral("TAGS  \u00B7  5"),
        QStringLiteral("  # Brest  (1)"),
        QStringLiteral("  # Le phare  (4)"),
        QStringLiteral("  # Ouessant  (3)"),
        QStringLiteral("  # Tempête  (2)"),
        QStringLiteral("  # Yann  (2)"),
    };
    QCOMPARE(f.visibleRows(), expected);
    // The list of tags has the order of the rows but neither their mark nor their count.
    QCOMPARE(f.controller->sidebar()->allTags(),
             QStringList({"Brest", "Le phare", "Ouessant", "Tempête", "Yann"}));
    // The first chapter is open.
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));
    // The page is not only selected: the editor is shown and holds its text.
    QVERIFY(f.controller->editorView()->isVisible());
    QVERIFY(f.editorText().startsWith(QStringLiteral("# L'arrivée\n")));
}

// The pages under a tag follow the order of the sections: a chapter, a character, a place, then a
// research note. The sheets give none here. The four rows match the count shown beside the tag.
void tst_Sidebar::tagReferencesFollowSectionThenPageOrder()
{
    Fixture f;
    f.open();
    const QModelIndex tag = f.tagRow(QStringLiteral("Le phare"));
    f.outline()->expand(tag);
    QStringList references;
    for (int row = 0; row < f.model()->rowCount(tag); ++row)
        references.append(f.model()->index(row, 0, tag).data().toString());
    QCOMPARE(references, QStringList({"Le gardien", "Yann", "Le phare", "Phares bretons"}));
    // A reference is the very page that its section holds.
    const ULSidebarObject reference = f.model()->objectAtIndex(f.model()->index(0, 0, tag));
    // The row under a tag is of a kind of its own: it knows the tag it stands under as well as the
    // page it refers to.
    QCOMPARE(reference.kind(), ULSidebarObject::Reference);
    QCOMPARE(reference.reference()->parentTagName, QStringLiteral("Le phare"));
    // The pointers are compared, not the titles: the third page of the book and the row under the
    // tag must be one object, or a change made to one would not be seen through the other.
    QCOMPARE(reference.reference()->referencedItem.get(),
             f.controller->sidebar()->sections().at(0)->items.at(2).get());
}

// Tags are sorted without regard to case and with their digits read as numbers. A plain comparison
// of characters would put "Banana" before "apple" and "tag10" before "tag2".
void tst_Sidebar::tagOrder()
{
    Fixture f(Fixture::NewNotebook);
    // "Deux" lists before "Une": its spelling of the tag is the one shown.
    QVERIFY(writeBytes(f.path("Notes/Deux.md"), "---\ntags: tag10, Banana\n---\n\nDeux\n"));
    // Both pages are written before the notebook is opened, so the first reading already finds
    // them and no refresh is needed.
    QVERIFY(writeBytes(f.path("Notes/Une.md"), "---\ntags: tag2, apple, banana\n---\n\n"));
    f.open();
    QCOMPARE(f.controller->sidebar()->allTags(),
             QStringList({"apple", "Banana", "tag2", "tag10"}));
    // "Banana" and "banana" count as one tag carried by two pages.
    QCOMPARE(f.tagRow(QStringLiteral("Banana")).data().toString(),
             QStringLiteral("# Banana  (2)"));
}

// A section without pages shows its bare name, with neither the dot nor a zero, and the tag
// section stays in the tree even when there is no tag.
void tst_Sidebar::notebookWithoutTags()
{
    Fixture f(Fixture::NewNotebook);
    f.open();
    const QStringList expected = {
        QStringLiteral("LE LIVRE  \u00B7  1"),
        QStringLiteral("  Chapitre 1"),
        QStringLiteral("PERSONNAGES"),
        QStringLiteral("LIEUX"),
        QStringLiteral("FICHES"),
        QStringLiteral("NOTES DE RECHERCHE"),
        QStringLiteral("TAGS"),
    };
    QCOMPARE(f.visibleRows(), expected);
    QVERIFY(f.controller->sidebar()->allTags().isEmpty());
    // The empty tag section is open all the same, so a first tag would appear without a click.
    QVERIFY(f.outline()->isExpanded(f.tagSectionRow()));
}

// Section rows are higher than the rows under them. "Yann" is both a page and a tag, which gives
// one row of each kind to measure.
void tst_Sidebar::rowHeights()
{
    Fixture f;
    f.open();
    QCOMPARE(f.outline()->visualRect(f.sectionRow(ULSection::Book)).height(), 28);
    QCOMPARE(f.outline()->visualRect(f.tagSectionRow()).height(), 28);
    QCOMPARE(f.outline()->visualRect(f.rowNamed(QStringLiteral("Yann"))).height(), 22);
    QCOMPARE(f.outline()->visualRect(f.tagRow(QStringLiteral("Yann"))).height(), 22);
}

// The button is not a widget but a part of the row, so the test asks the delegate where it lies
// and sends the help event that a resting mouse would cause.
void tst_Sidebar::addButtonsAndTheirToolTips()
{
    Fixture f;
    f.open();
    // The texts stand in the order of the sections, because each is picked below by the section's
    // own number.
    const QStringList expected = {"Nouveau chapitre", "Nouveau personnage", "Nouveau lieu",
                                  "Nouvelle fiche", "Nouvelle note de recherche"};
    for (const ULSection section : ULAllSections) {
        const QModelIndex row = f.sectionRow(section);
        QVERIFY(row.data(ULSidebarModel::AddButtonVisibleRole).toBool());
        const QRect button = ULSidebarRowDelegate::addButtonRect(f.outline()->visualRect(row));
        // The event carries the point twice: in the viewport's coordinates, to find the row and
        // the button, and on the screen, to place the tip.
        QHelpEvent help(QEvent::ToolTip, button.center(),
                        f.outline()->viewport()->mapToGlobal(button.center()));
        QApplication::sendEvent(f.outline()->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), expected.at(int(section)));
        // The tip is taken away before the next row, so that each text read comes from its own
        // event.
        QToolTip::hideText();
    }
    // Tags come from the pages that carry them, so their section offers nothing to add.
    QVERIFY(!f.tagSectionRow().data(ULSidebarModel::AddButtonVisibleRole).toBool());
}

// Only a numbered chapter has a tip, made from its number. An empty text stands for a row without
// one.
void tst_Sidebar::rowToolTips_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("book: numbered chapter, French") << "fr"
                                                    << "Épilogue"
                                                    << "Chapitre 10";
    QTest::newRow("book: numbered chapter, English") << "en"
                                                     << "Épilogue"
                                                     << "Chapter 10";
    QTest::newRow("book: unnumbered page has none") << "fr"
                                                    << "Prologue"
                                                    << "";
    QTest::newRow("characters: never one") << "fr"
                                           << "Yann"
                                           << "";
}

void tst_Sidebar::rowToolTips()
{
    QFETCH(QString, language);
    QFETCH(QString, row);
    QFETCH(QString, toolTip);
    // The language is set before the notebook is opened, so the rows are built under it.
    ULLocalization::setCurrentLanguage(language);
    Fixture f;
    f.open();
    QCOMPARE(f.rowNamed(row).data(Qt::ToolTipRole).toString(), toolTip);
}

// The colours are compared with those the theme gives, not with fixed values, so a change to the
// theme does not break the test.
void tst_Sidebar::marks()
{
    Fixture f;
    f.open();
    for (const ULSection section : ULAllSections)
        QCOMPARE(f.sectionRow(section).data(ULSidebarModel::MarkColorRole).value<QColor>(),
                 ULTheme::colorForSection(section));
    QCOMPARE(f.tagSectionRow().data(ULSidebarModel::MarkColorRole).value<QColor>(),
             ULTheme::tagsColor());
    // Under a tag each page carries the mark and the name of its own section.
    const QModelIndex tag = f.tagRow(QStringLiteral("Ouessant"));
    // The second row under "Ouessant" is a character, as a page of the book comes first.
    const QModelIndex anne = f.model()->index(1, 0, tag);
    QCOMPARE(anne.data().toString(), QStringLiteral("Anne Le Bihan"));
    QCOMPARE(anne.data(ULSidebarModel::MarkColorRole).value<QColor>(),
             ULTheme::colorForSection(ULSection::Characters));
    // In her own section a character has no tip; under a tag the row is away from its section, so
    // the tip names it.
    QCOMPARE(anne.data(Qt::ToolTipRole).toString(), QStringLiteral("Personnages"));
}

// The tag's spelling changes between two rebuilds, from "Brest" to "BREST", and the row must still
// be found open.
void tst_Sidebar::expandedTagSurvivesRebuild()
{
    Fixture f;
    f.open();
    f.outline()->expand(f.tagRow(QStringLiteral("Brest")));
    // The open tags are kept in lower case, so the spelling shown in the tree does not matter when
    // they are looked up after a rebuild.
    QVERIFY(f.controller->sidebar()->expandedTags().contains(QStringLiteral("brest")));
    // The only page with the tag now writes it in capitals.
    QVERIFY(writeBytes(f.path("Personnages/Anne Le Bihan.md"),
                       "---\ntype: personnage\ntags: BREST\n---\n\nAnne\n"));
    // The refresh is called directly, so the test does not depend on when a change on disk is
    // noticed.
    f.controller->sidebar()->refreshSidebar();
    const QModelIndex tag = f.tagRow(QStringLiteral("BREST"));
    QVERIFY(tag.isValid());
    QVERIFY(f.outline()->isExpanded(tag));
    // A tag that was never opened must stay closed: the rebuild brings back what was open and does
    // not open everything.
    QVERIFY(!f.outline()->isExpanded(f.tagRow(QStringLiteral("Yann"))));

    // Collapsing forgets it.
    f.outline()->collapse(tag);
    // The state follows the tree at once, before any rebuild, so the next refresh has nothing left
    // to open.
    QVERIFY(f.controller->sidebar()->expandedTags().isEmpty());
    f.controller->sidebar()->refreshSidebar();
    QVERIFY(!f.outline()->isExpanded(f.tagRow(QStringLiteral("BREST"))));
}

// Sections are treated unlike tags: their collapsed state is not kept, and a rebuild opens them
// again.
void tst_Sidebar::collapsedSectionComesBack()
{
    Fixture f;
    f.open();
    f.outline()->collapse(f.sectionRow(ULSection::Characters));
    f.outline()->collapse(f.tagSectionRow());
    f.controller->sidebar()->refreshSidebar();
    QVERIFY(f.outline()->isExpanded(f.sectionRow(ULSection::Characters)));
    QVERIFY(f.outline()->isExpanded(f.tagSectionRow()));
}

// The rows go from the nearest match to the farthest: the same row, then the page under its own
// section, then the tag section when the tag itself is gone.
void tst_Sidebar::refreshKeepsSelection_data()
{
    QTest::addColumn<QString>("select");   // "tag/page", "tag", "section", "page"
    QTest::addColumn<QString>("change");   // what another program does meanwhile
    QTest::addColumn<QString>("selected"); // what is selected after the refresh
    QTest::addColumn<QString>("under");    // the row holding it

    QTest::newRow("page under tag: same page, same tag") << "Yann/Yann"
                                                         << ""
                                                         << "Yann"
                                                         << "# Yann  (2)";
    // The page still exists but no longer carries the tag, so the selection moves to its row under
    // the section.
    QTest::newRow("page under tag: tag removed from page, page under its section")
        << "Yann/Yann"
        << "untag Yann"
        << "Yann"
        << "PERSONNAGES  \u00B7  2";
    QTest::newRow("tag: still carried") << "Tempête"
                                        << ""
                                        << "# Tempête  (2)"
                                        << "TAGS  \u00B7  5";
    // One page alone carries "Brest". Once it drops the tag, the row goes, the count falls from 5
    // to 4, and the section's row takes the selection. That row has no parent, hence the empty
    // last column.
    QTest::newRow("tag: no page carries it any more, tag section") << "Brest"
                                                                   << "untag Anne"
                                                                   << "TAGS  \u00B7  4"
                                                                   << "";
    QTest::newRow("section") << "section 2"
                             << ""
                             << "LIEUX  \u00B7  2"
                             << "";
    QTest::newRow("page") << "Lampaul"
                          << ""
                          << "Lampaul"
                          << "LIEUX  \u00B7  2";
}

// The text in the first column decides what is clicked. The tree is then rebuilt after the change
// on disk, and both the selected row and its parent are compared, since a page can be listed in
// several places.
void tst_Sidebar::refreshKeepsSelection()
{
    QFETCH(QString, select);
    QFETCH(QString, change);
    QFETCH(QString, selected);
    QFETCH(QString, under);
    Fixture f;
    f.open();
    // "Yann/Yann" means the page "Yann" under the tag "Yann": the part before the slash names the
    // tag, which has to be expanded before its page can be clicked.
    if (select.contains(u'/')) {
        const QModelIndex tag = f.tagRow(select.section(u'/', 0, 0));
        f.outline()->expand(tag);
        f.click(f.rowNamed(select.section(u'/', 1), tag));
    } else if (select.startsWith(QStringLiteral("section "))) {
        // The word "section" and its space take 8 characters, so "section 2" leaves "2", the third
        // section, LIEUX.
        f.click(f.sectionRow(ULAllSections.at(select.mid(8).toInt())));
    } else if (f.tagRow(select).isValid()) {
        // Tags are tried before pages. "Tempête" and "Brest" are found here, while "Lampaul" is no
        // tag and falls through to the page of that name.
        f.click(f.tagRow(select));
    } else {
        f.clickRow(select);
    }
    if (change == QStringLiteral("untag Yann"))
        QVERIFY(writeBytes(f.path("Personnages/Yann.md"),
                           "---\ntype: personnage\ntags: Le phare\n---\n\n# Yann\n"));
    else if (change == QStringLiteral("untag Anne"))
        QVERIFY(writeBytes(f.path("Personnages/Anne Le Bihan.md"),
                           "---\ntype: personnage\ntags: Ouessant\n---\n\n# Anne\n"));
    // The text is taken after the click, which may have opened another page, and after the change
    // on disk, so only the refresh can alter it from here on.
    const QString textBefore = f.editorText();

    f.controller->sidebar()->refreshSidebar();
    const QModelIndex index = f.outline()->selectedIndex();
    QCOMPARE(index.data().toString(), selected);
    // A section's row has an invalid parent, whose data gives an empty text, as the rows of
    // sections expect.
    QCOMPARE(index.parent().data().toString(), under);
    // The open page is never read again by a refresh.
    QCOMPARE(f.editorText(), textBefore);
}

// With its file gone the open page must leave the editor too, and the invitation to choose a page
// takes its place.
void tst_Sidebar::openPageGoneFromDisk()
{
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Lampaul"));
    QVERIFY(QFile::remove(f.path("Lieux/Lampaul.md")));
    f.controller->sidebar()->refreshSidebar();
    QVERIFY(!f.outline()->selectedIndex().isValid());
    QVERIFY(!f.controller->pageEditor()->currentItem());
    QVERIFY(f.controller->pageEditor()->placeholderLabel()->isVisible());
    QCOMPARE(f.controller->pageEditor()->placeholderLabel()->text(),
             QStringLiteral("Choisissez une page dans la liste,\nou ajoutez-en une avec le + "
                            "d'une catégorie."));
    // Closing the page must not write it back, or a page removed by another program would return.
    QVERIFY(!QFile::exists(f.path("Lieux/Lampaul.md")));
}

// The number is the section to fall back on when the path finds no page. Here -1 stands for none
// and 6 lies past the last of the five sections.
void tst_Sidebar::reloadSelectingPath_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("selected");
    QTest::newRow("existing page") << "Lieux/Lampaul.md" << -1 << "Lampaul";
    QTest::newRow("missing file, no section: nothing") << "Lieux/Absent.md" << -1 << "";
    // The page cannot be selected, so the row of the section is selected instead, not a page in
    // it.
    QTest::newRow("missing file, section 3: Sheets")
        << "Lieux/Absent.md" << 3 << "FICHES  \u00B7  1";
    QTest::newRow("section out of range: nothing") << "" << 6 << "";
}

void tst_Sidebar::reloadSelectingPath()
{
    QFETCH(QString, file);
    QFETCH(int, section);
    QFETCH(QString, selected);
    Fixture f;
    f.open();
    f.controller->sidebar()->reloadSidebarSelectingPath(file.isEmpty() ? QString() : f.path(file),
                                                        ULSectionAt(section));
    // Opening the notebook had selected the first chapter, so an empty text shows that the reload
    // does not keep the old selection when it finds nothing to select.
    QCOMPARE(f.selectedText(), selected);
}

// A path may be written in several ways. "Lieux/../Personnages/Yann.md" must find the same page as
// the plain form, while another letter case must find nothing.
void tst_Sidebar::sectionItemForPathStandardizesPaths_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "Personnages/Yann.md"
                           << "Yann";
    QTest::newRow("redundant current folder") << "Personnages/./Yann.md"
                                              << "Yann";
    QTest::newRow("folder then parent") << "Lieux/../Personnages/Yann.md"
                                        << "Yann";
    QTest::newRow("other letter case is another file") << "Personnages/yann.md"
                                                       << "";
    QTest::newRow("hidden page is not in the tree") << "Notes/.cachée.md"
                                                    << "";
}

void tst_Sidebar::sectionItemForPathStandardizesPaths()
{
    QFETCH(QString, relative);
    QFETCH(QString, title);
    Fixture f;
    f.open(false);
    const ULProjectItemPtr page = f.controller->sidebar()->sectionItemForPath(f.path(relative));
    // No page gives a null string, which compares equal to the empty title expected in such rows.
    QCOMPARE(page ? page->title() : QString(), title);
}

// The changes are made while another window is in front, and one return must bring them all: a
// page added with its tags and a page renamed.
void tst_Sidebar::pagesAddedOutsideAppearWhenWindowReturns()
{
    Fixture f;
    f.open();
    f.switchAwayAndBack([&] {
        QVERIFY(writeBytes(f.path("Lieux/Brest.md"), "---\ntags: Brest, Port\n---\n\n# Brest\n"));
        QVERIFY(QFile::rename(f.path("Personnages/Yann.md"), f.path("Personnages/Yannick.md")));
    });
    // Only this first check waits. The ones after it look at once, so they rely on the same
    // rebuild having brought the other changes too.
    QTRY_VERIFY(f.rowNamed(QStringLiteral("Brest")).isValid());
    QVERIFY(f.rowNamed(QStringLiteral("Yannick")).isValid());
    QVERIFY(!f.rowNamed(QStringLiteral("Yann")).isValid());
    QVERIFY(f.tagRow(QStringLiteral("Port")).isValid());
    // The example notebook has one page tagged "Brest"; the added page makes two.
    QCOMPARE(f.tagRow(QStringLiteral("Brest")).data().toString(), QStringLiteral("# Brest  (2)"));
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));
}

// Written in place by another editor, a page changes no folder: coming back to the front still
// finds its new tags, by the file's stamp.
void tst_Sidebar::pageWrittenInPlaceShowsWhenWindowReturns()
{
    Fixture f;
    f.open();
    // The spy is made after opening, so the reset of the first filling is not counted. A rebuild
    // resets the model, which is how the test can tell that none took place.
    QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);
    f.switchAwayAndBack();
    QCOMPARE(resets.size(), 0); // nothing changed: nothing rebuilt
    f.switchAwayAndBack([&] {
        // The file is opened and emptied rather than replaced, so no name in the folder changes.
        // It is closed, and its text written out, when the variable goes at the end of the block.
        QFile page(f.path("Lieux/Le phare.md"));
        QVERIFY(page.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(page.write("---\ntags: Sardinier\n---\n\n# Le phare\n") > 0);
    });
    QTRY_VERIFY(f.tagRow(QStringLiteral("Sardinier")).isValid());
    QCOMPARE(f.selectedText(), QStringLiteral("L'arrivée"));
}

void tst_Sidebar::pagesChangedOutsideAppearWhileWindowStaysInFront_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("appears");
    QTest::addColumn<QString>("goes");
    QTest::newRow("a chapter added") << "add"
                                     << "Le retour"
                                     << "";
    QTest::newRow("a page removed") << "remove"
                                    << ""
                                    << "Lampaul";
    QTest::newRow("a page renamed") << "rename"
                                    << "Yannick"
                                    << "Yann";
    QTest::newRow("a section folder made") << "make folder"
                                           << "Molène"
                                           << "";
    // Nothing appears and nothing goes: with both columns empty the test checks that there was no
    // rebuild at all.
    QTest::newRow("the window's own save") << "own save"
                                           << ""
                                           << "";
}

// A sync client changes the notebook while the writer types in it: the list (which the search,
// Replace All and Rename Tag read) follows without the window leaving the front, the selection
// and the open page with its unsaved text stay, and the window's own saves rebuild nothing.
void tst_Sidebar::pagesChangedOutsideAppearWhileWindowStaysInFront()
{
    // A rename fills both columns: the new title must come and the old one must go.
    QFETCH(QString, change);
    QFETCH(QString, appears);
    QFETCH(QString, goes);
    Fixture f;
    // The folder is removed before the notebook is opened, so the window starts without it and has
    // to notice that it is made later.
    if (change == QStringLiteral("make folder"))
        QVERIFY(QDir(f.path("Lieux")).removeRecursively());
    f.open();
    // The window must be in front from the start, or coming back to it could cause the refresh
    // that the test means to see without it.
    QVERIFY(f.controller->window()->isActiveWindow());
    f.clickRow(QStringLiteral("La tempête"));
    f.typeAtEnd(QStringLiteral("Pas encore enregistré."));
    const QString typed = f.editorText();
    QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);

    if (change == QStringLiteral("add")) {
        QVERIFY(writeBytes(f.path("Livre/04 - Le retour.md"), "# Le retour\n"));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(f.path("Lieux/Lampaul.md")));
    } else if (change == QStringLiteral("rename")) {
        QVERIFY(QFile::rename(f.path("Personnages/Yann.md"), f.path("Personnages/Yannick.md")));
    } else if (change == QStringLiteral("make folder")) {
        // Two changes follow each other here, the folder and then the page in it. Noticing the
        // folder alone would not be enough for the page to appear.
        QVERIFY(QDir().mkpath(f.path("Lieux")));
        QVERIFY(writeBytes(f.path("Lieux/Molène.md"), "# Molène\n"));
    } else {
        // The save writes into a folder of the notebook just as another program would, and must
        // still cause no rebuild.
        f.send("saveDocument");
        QVERIFY(!f.controller->pageEditor()->isDirty());
    }

    // Looks in the controller's sections rather than in the rows of the view, so that the list
    // itself is checked as well as what the tree shows.
    const auto listed = [&f](const QString &title) {
        for (const ULSidebarSectionPtr &section : f.controller->sidebar()->sections()) {
            for (const ULProjectItemPtr &page : section->items) {
                if (page->title() == title)
                    return true;
            }
        }
        return false;
    };
    if (!appears.isEmpty()) {
        QTRY_VERIFY(f.rowNamed(appears).isValid());
        QVERIFY(listed(appears));
    }
    if (!goes.isEmpty()) {
        QTRY_VERIFY(!f.rowNamed(goes).isValid());
        QVERIFY(!listed(goes));
    }
    if (appears.isEmpty() && goes.isEmpty()) {
        // The wait is 300 milliseconds longer than the controller's own delay, so a rebuild put
        // off by that delay would have been counted.
        QTest::qWait(ULSidebarController::FolderChangeDelay + 300);
        QCOMPARE(resets.size(), 0);
    }
    QVERIFY(f.controller->window()->isActiveWindow());
    QCOMPARE(f.selectedText(), QStringLiteral("La tempête"));
    QCOMPARE(f.editorText(), typed);
    // Only the window's own save clears the unsaved mark; a rebuild caused by another program must
    // leave it set.
    QCOMPARE(f.controller->pageEditor()->isDirty(), change != QStringLiteral("own save"));
}

// Opening selects the first chapter, so one press of the down key reaches the second. Its text and
// tags must follow, as after a click.
void tst_Sidebar::keyboardMovesSelection()
{
    Fixture f;
    f.open();
    f.outline()->setFocus();
    QTest::keyClick(f.outline(), Qt::Key_Down);
    QCOMPARE(f.selectedText(), QStringLiteral("La tempête"));
    QVERIFY(f.editorText().startsWith(QStringLiteral("# La tempête")));
    QCOMPARE(f.controller->editorView()->tags(), QStringList({"Ouessant", "Tempête"}));
}

// The tests use real widgets, so a full application is needed, unlike for the page session.
QTEST_MAIN(tst_Sidebar)
#include "tst_sidebar.moc"
