// Every button, click, wheel turn and menu key over the whole library window, in both of its
// modes: it stays up, and a right click on a book still offers the book's menu.
#include "LibraryTestSupport.h"

#include "ULInputStorm.h"
#include "ULLibraryDelegate.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULPreferences.h"
#include "ULProject.h"
#include "ULRecentProjects.h"
#include "ULSegmentedControl.h"

#include <QMainWindow>
#include <QTemporaryDir>

using namespace LibraryTest;

namespace {

// Takes the window's requests without opening anything, so the storm can press the New and Open
// buttons freely.
class QuietLibraryDelegate : public ULLibraryDelegate
{
public:
    QStringList calls;
    void newProject() override { calls.append(QStringLiteral("new")); }
    void openProject() override { calls.append(QStringLiteral("open")); }
    bool openNotebook(const QString &folder) override
    {
        // Answers true for any folder, even the one that was never created.
        calls.append(folder);
        return true;
    }
};

} // namespace

// The storm runs once for each data row, on a new window and new notebooks.
class TestLibraryInput : public QObject
{
    Q_OBJECT

private slots:
    // Set before any window exists, so that the window's labels and the text looked up at the end
    // are in the same language.
    void initTestCase() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }
    void stormKeepsTheShelf_data();
    void stormKeepsTheShelf();
};

void TestLibraryInput::stormKeepsTheShelf_data()
{
    // The number is the segment of the mode control to select.
    QTest::addColumn<int>("mode");
    QTest::newRow("covers") << 0;
    QTest::newRow("spines") << 1;
}

void TestLibraryInput::stormKeepsTheShelf()
{
    QFETCH(int, mode);
    QTemporaryDir root;
    // Without this the second row would start with the first row's notebooks and mode, and the
    // count of three books would fail.
    ULPreferences::remove(QString::fromLatin1(ULRecentProjects::PreferenceKey));
    ULPreferences::remove(QString::fromLatin1(ULLibraryWindowController::SpineModePreferenceKey));
    // Two notebooks, one of them dressed with a cover, and one that has gone away.
    const QStringList folders = {root.filePath(QStringLiteral("Le Phare")),
                                 root.filePath(QStringLiteral("Brumes")),
                                 root.filePath(QStringLiteral("Disparu"))};
    QVERIFY(ULProject::createNotebook(folders.at(0), QStringLiteral("Le Phare")));
    QVERIFY(ULProject::createNotebook(folders.at(1), QStringLiteral("Brumes")));
    QVERIFY(solidImage(QSize(300, 420), Qt::darkBlue)
                .save(folders.at(0) + QStringLiteral("/couverture.png")));
    // "Disparu" is listed but never created on disk; the shelf must still show it.
    for (const QString &folder : folders)
        ULRecentProjects::addFolder(folder);

    // The seams and the delegate are declared before the controller, so they are destroyed after
    // it and stay valid as long as it can use them.
    ULInputStorm::QuietSeams seams;
    QuietLibraryDelegate delegate;
    ULLibraryWindowController library;
    library.setDelegate(&delegate);
    library.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(library.window()));
    QCOMPARE(library.shelfView()->books().size(), 3);
    // Brings the window back to the row's mode. Selecting the segment is followed by an explicit
    // changeMode, and nothing happens when the mode is already right.
    const auto restore = [&] {
        if (library.modeControl()->selectedSegment() != mode) {
            library.modeControl()->setSelectedSegment(mode);
            library.changeMode();
        }
    };
    // Must come before the book positions are read, since the layout depends on the mode.
    restore();
    ULInputStorm::Storm storm(library.window());
    QList<QPoint> books;
    // One extra target per book, at its centre, in the shelf's own coordinates.
    for (int i = 0; i < 3; ++i)
        books.append(library.shelfView()->rectForBookAtIndex(i).center().toPoint());
    storm.alsoAt(library.shelfView(), books);
    const ULInputStorm::Report report = storm.run(restore);
    // It reached the bars and the shelf, and the books' menu opened on the way.
    QVERIFY2(report.widgets > 8, qPrintable(QString::number(report.widgets)));
    QVERIFY2(report.closed.contains(QStringLiteral("QMenu")),
             qPrintable(report.closed.join(u' ')));
    QVERIFY(library.window()->isVisible());

    // The storm may have left the other mode on or changed the list, so the mode is set again and
    // the first book's place is measured anew instead of reusing the earlier points.
    restore();
    QVERIFY(!library.shelfView()->books().isEmpty());
    const QPoint book = library.shelfView()->rectForBookAtIndex(0).center().toPoint();
    const QStringList items = ULInputStorm::rightClickMenuItems(library.shelfView(), book);
    QVERIFY2(items.contains(ULLocalizedString("Ouvrir")), qPrintable(items.join(u'|')));
}

UL_LIBRARY_TEST_MAIN(TestLibraryInput)
#include "tst_libraryinput.moc"
