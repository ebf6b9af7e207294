// The library window over real notebook folders, with a delegate that records what it is asked.
#include "LibraryTestSupport.h"

#include "ULAlert.h"
#include "ULCoverCache.h"
#include "ULFileBrowser.h"
#include "ULLibraryDelegate.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULProject.h"
#include "ULRecentProjects.h"
#include "ULSegmentedControl.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace LibraryTest;

namespace {

// Keeps each request as text in one list, so a test can check both what was asked and in which
// order. No request opens anything.
class RecordingLibraryDelegate : public ULLibraryDelegate
{
public:
    // Holds "newProject", "openProject" or "open " followed by the folder.
    QStringList calls;

    void newProject() override { calls.append(QStringLiteral("newProject")); }
    void openProject() override { calls.append(QStringLiteral("openProject")); }
    bool openNotebook(const QString &folder) override
    {
        calls.append(QStringLiteral("open ") + folder);
        return true;
    }
};

// The file format follows the extension of the path. The picture has no alpha channel, so the same
// helper serves JPEG as well as PNG and BMP. Returns false when the file cannot be written.
bool savePicture(const QString &path, const QSize &size, const QColor &color = Qt::darkGreen)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path);
}

// Asks the controller about an action by name, through a throwaway item that carries only the
// "ulAction" property. No menu needs to be built or shown for it.
bool enabled(ULLibraryWindowController &library, const char *action)
{
    QAction item;
    item.setProperty("ulAction", QByteArray(action));
    return library.validateMenuItem(&item);
}

} // namespace

// Covers are decoded off the window's thread: the shelf wears them once they are ready.
static bool coversShown(const ULLibraryWindowController &library)
{
    // Waiting runs the event loop, which lets results from other threads be delivered. It gives up
    // after Qt's default of five seconds and returns false, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([&library] { return !library.coversPending(); });
}

class TestLibraryWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coversArriveOffTheWindowThreadAndStayCached();
    void coverThatIsNoFileNeverHoldsAThread_data();
    void coverThatIsNoFileNeverHoldsAThread();

    void window();
    void emptyLibrary();
    void booksFromTheRecentList_data();
    void booksFromTheRecentList();
    void reloadKeepsTheSelectedNotebook();
    void thumbnailSizes_data();
    void thumbnailSizes();
    void thumbnailsAreDecodedOncePerModification();
    void menuValidation_data();
    void menuValidation();
    void contextMenuItems();
    void opening_data();
    void opening();
    void barButtons();
    void chooseCover();
    void droppedImageBecomesTheCover();
    void refusedCoverShowsTheError();
    void removeCover();
    void removeCoverFailureIsShownAndReloads();
    void revealSelected();
    void removeSelected();
    void modeIsRemembered();
    void frameIsRemembered();
    void shelfFollowsTheWindow();

private:
    // Creates a real notebook under m_root and returns its folder, or an empty string on failure.
    QString notebook(const QString &name, const QString &title = QString(),
                     const QString &author = QString());
    // Recent notebooks in shelf order (the list is stored most recent first).
    void setRecent(const QStringList &folders);

    // Holds all notebooks and pictures of the current test; resetting it deletes them from disk.
    std::unique_ptr<QTemporaryDir> m_root;
    RecordingLibraryDelegate m_delegate;
    // Alerts the code tried to show, in order; none appears on screen.
    QList<ULAlert> m_alerts;
    int m_beeps = 0;
    // Paths handed to the file browser, which is not started.
    QStringList m_revealed;
    // Options of each open panel that was requested.
    QList<ULPanels::OpenOptions> m_panels;
    // What the next open panel returns; without a value the panel counts as cancelled.
    std::optional<QString> m_panelAnswer;
};

// Data rows share this one object, so everything recorded by the previous run has to be cleared
// here as well as the stored preferences.
void TestLibraryWindow::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The recent list, the display mode and the window frame are read back by a new controller; a
    // leftover from one test would change the starting state of the next.
    for (const char *key :
         {ULRecentProjects::PreferenceKey, ULLibraryWindowController::SpineModePreferenceKey,
          ULLibraryWindowController::FrameAutosaveName})
        ULPreferences::remove(QString::fromLatin1(key));
    m_delegate.calls.clear();
    m_alerts.clear();
    m_beeps = 0;
    m_revealed.clear();
    m_panels.clear();
    m_panelAnswer.reset();
    // Answers at once with the first button. A real alert would wait for a user and stall the
    // test.
    ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
        m_alerts.append(alert);
        return int(ULAlert::FirstButton);
    });
    ULAlert::setBeepRunner([this] { ++m_beeps; });
    ULFileBrowser::setRunner([this](const QString &path) { m_revealed.append(path); });
    // m_panelAnswer is read when the panel is asked for, not now, so a test can change the answer
    // between two calls.
    ULPanels::setOpenRunner([this](const ULPanels::OpenOptions &options, QWidget *) {
        m_panels.append(options);
        return m_panelAnswer;
    });
}

// The runners capture this object, so they are taken out before the test object can go away. The
// folder is deleted last.
void TestLibraryWindow::cleanup()
{
    ULAlert::setRunner(nullptr);
    ULAlert::setBeepRunner(nullptr);
    ULFileBrowser::setRunner(nullptr);
    ULPanels::setOpenRunner(nullptr);
    m_root.reset();
}

QString TestLibraryWindow::notebook(const QString &name, const QString &title,
                                    const QString &author)
{
    const QString folder = m_root->filePath(name);
    // The notebook is created under the folder name when no title is given, and setTitle then
    // writes the title actually asked for. So notebook("dossier") ends with an empty title in its
    // metadata, which is what the "untitled" case needs.
    auto project = ULProject::createNotebook(folder, title.isEmpty() ? name : title);
    if (!project)
        return QString();
    project->setTitle(title);
    project->setAuthor(author);
    if (!project->saveMetadata())
        return QString();
    return folder;
}

void TestLibraryWindow::setRecent(const QStringList &folders)
{
    ULPreferences::remove(QString::fromLatin1(ULRecentProjects::PreferenceKey));
    // Each added folder goes to the front of the list, so they are added backwards: for {a, b, c}
    // the calls are c, b, a and the shelf shows a, b, c. An empty list leaves no recent notebooks
    // at all.
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        ULRecentProjects::addFolder(folders.at(i));
}

// Checks the window as first built, then its life: shown, closed and shown again by the same
// controller.
void TestLibraryWindow::window()
{
    ULLibraryWindowController library;
    QMainWindow *window = library.window();
    QCOMPARE(window->windowTitle(), ULLocalizedString("Bibliothèque"));
    QCOMPARE(window->size(), QSize(900, 640));
    QCOMPARE(window->minimumSize(), QSize(560, 440));
    // The window carries a pointer to its controller, so code that only has the window can find
    // it.
    QCOMPARE(window->property("ulController").value<QObject *>(), &library);
    QCOMPARE(library.modeControl()->labelForSegment(0), ULLocalizedString("De face"));
    QCOMPARE(library.modeControl()->labelForSegment(1), ULLocalizedString("Sur la tranche"));
    QCOMPARE(library.newProjectButton()->text(), ULLocalizedString("Nouveau carnet…"));
    QCOMPARE(library.openOtherButton()->text(), ULLocalizedString("Ouvrir un autre…"));
    QCOMPARE(library.openButton()->text(), ULLocalizedString("Ouvrir"));
    // The heading is looked up by its text among all labels of the window.
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return label->text() == ULLocalizedString("Ma bibliothèque");
    }));

    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The arrows work at once.
    QCOMPARE(QApplication::focusWidget(), library.shelfView());
    // Closing only hides: the controller and its window stay.
    window->close();
    QVERIFY(!window->isVisible());
    // The pointer taken at the start must still be good here, which holds only if closing did not
    // delete the window.
    library.showWindow();
    QVERIFY(window->isVisible());
}

// init has cleared the recent list, so the controller starts with nothing to show.
void TestLibraryWindow::emptyLibrary()
{
    ULLibraryWindowController library;
    library.setDelegate(&m_delegate);
    QVERIFY(library.shelfView()->books().isEmpty());
    QCOMPARE(library.shelfView()->selectedIndex(), qint64(-1));
    QVERIFY(!library.openButton()->isEnabled());
    QCOMPARE(
        library.shelfView()->emptyMessage(),
        ULLocalizedString(
            "Votre bibliothèque est vide.\nCréez un premier carnet pour commencer à écrire."));
    // The message is laid out on two lines, so its translation has to keep the line break.
    QVERIFY(library.shelfView()->emptyMessage().contains(u'\n'));
    // Called directly, past the disabled button: without a selection the request must stop before
    // the delegate.
    library.openSelected();
    QVERIFY(m_delegate.calls.isEmpty());
}

// The title, author and availability are what the shelf must show. For the "notebook" kind, title
// and author are also what is written to disk.
void TestLibraryWindow::booksFromTheRecentList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("available");

    QTest::newRow("a notebook with title and author") << "notebook"
                                                      << "Le Rivage"
                                                      << "Anne Ferrand" << true;
    QTest::newRow("an empty title gives the folder name") << "untitled"
                                                          << "dossier"
                                                          << "" << true;
    QTest::newRow("a deleted folder keeps its old folder name") << "missing"
                                                                << "Les Oiseaux"
                                                                << "" << false;
    QTest::newRow("a folder that is no longer a notebook") << "plain"
                                                           << "simple"
                                                           << "" << false;
}

void TestLibraryWindow::booksFromTheRecentList()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, author);
    QFETCH(bool, available);

    QString folder;
    if (kind == QLatin1String("notebook")) {
        folder = notebook(QStringLiteral("rivage"), title, author);
    } else if (kind == QLatin1String("untitled")) {
        // An empty title in the metadata makes the shelf fall back on "dossier", the folder's
        // name.
        folder = notebook(QStringLiteral("dossier"), QString());
    } else if (kind == QLatin1String("missing")) {
        folder = m_root->filePath(QStringLiteral("Les Oiseaux"));
    } else {
        folder = m_root->filePath(QStringLiteral("simple"));
        // A folder that exists but holds no notebook, to tell this case from a deleted one.
        QVERIFY(QDir().mkpath(folder));
    }
    QVERIFY(!folder.isEmpty());
    // A cover file is shown only for a notebook that can be read.
    QDir().mkpath(folder);
    // Every kind gets a cover file, so a book without a cover below is one whose cover was held
    // back, not one that had none.
    QVERIFY(savePicture(folder + QStringLiteral("/couverture.png"), QSize(40, 60)));
    // The folder was created only to be dressed; it must be gone before the controller reads the
    // list.
    if (kind == QLatin1String("missing"))
        QVERIFY(QDir(folder).removeRecursively());
    setRecent({folder});

    ULLibraryWindowController library;
    QVERIFY(coversShown(library));
    QCOMPARE(library.shelfView()->books().size(), 1);
    const ULShelfBook &book = library.shelfView()->books().first();
    QCOMPARE(book.url, folder);
    QCOMPARE(book.title, title);
    QCOMPARE(book.author, author);
    QCOMPARE(book.available, available);
    // The "plain" folder still holds its couverture.png here, yet shows no cover because the book
    // is unavailable. At 40 x 60 the picture is below the size limit, so it comes through
    // unscaled.
    QCOMPARE(book.cover.isNull(), !available);
    if (available)
        QCOMPARE(book.cover.size(), QSize(40, 60));
    // The first book is selected, and an unavailable one can still be opened.
    QCOMPARE(library.shelfView()->selectedIndex(), qint64(0));
    QVERIFY(library.openButton()->isEnabled());
}

// The selection has to follow the notebook's folder and not its position, since the recent list is
// reordered as notebooks are used.
void TestLibraryWindow::reloadKeepsTheSelectedNotebook()
{
    const QString a = notebook(QStringLiteral("a"), QStringLiteral("A"));
    const QString b = notebook(QStringLiteral("b"), QStringLiteral("B"));
    const QString c = notebook(QStringLiteral("c"), QStringLiteral("C"));
    setRecent({a, b, c});
    ULLibraryWindowController library;
    library.setDelegate(&m_delegate);
    // Selects c, the last of the three, so that a selection kept by index would be wrong after the
    // next reload.
    library.shelfView()->setSelectedIndex(2);

    // The selected notebook moved to the front of the list: it stays selected.
    setRecent({c, a, b});
    library.reload();
    QCOMPARE(library.shelfView()->selectedIndex(), qint64(0));
    QCOMPARE(library.shelfView()->selectedBook()->url, c);

    // Gone from the list: the first book is selected instead.
    setRecent({a, b});
    library.reload();
    QCOMPARE(library.shelfView()->selectedIndex(), qint64(0));
    QCOMPARE(library.shelfView()->selectedBook()->url, a);

    // An empty list: nothing is selected and Open is disabled.
    setRecent({});
    library.reload();
    QCOMPARE(library.shelfView()->selectedIndex(), qint64(-1));
    QVERIFY(!library.openButton()->isEnabled());
}

// The longer side is held to 360 and the other follows in proportion: 4000 x 3000 is scaled by
// 0.09 to 360 x 270.
void TestLibraryWindow::thumbnailSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("thumbnail");

    QTest::newRow("4000 x 3000 becomes 360 x 270")
        << "big.jpg" << QSize(4000, 3000) << QSize(360, 270);
    QTest::newRow("200 x 100 is never enlarged")
        << "small.png" << QSize(200, 100) << QSize(200, 100);
    QTest::newRow("tall: the longer side is 360")
        << "tall.png" << QSize(500, 1000) << QSize(180, 360);
    // 500 x 360 / 721 is 249.65, which must round to 250; cutting off the fraction would give 249.
    QTest::newRow("sides rounded to the nearest point")
        << "odd.bmp" << QSize(721, 500) << QSize(360, 250);
    // An invalid size stands for no picture, both for the file to write and for the result
    // expected.
    QTest::newRow("a file that is no image gives none") << "broken.png" << QSize() << QSize();
}

void TestLibraryWindow::thumbnailSizes()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QSize, thumbnail);

    const QString path = m_root->filePath(name);
    // A default QSize is -1 x -1 and so invalid; that row writes plain text under an image name.
    if (size.isValid()) {
        QVERIFY(savePicture(path, size));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    ULLibraryWindowController library;
    // Asked directly, with no book on the shelf, so the answer is here on return and there is no
    // cover thread to wait for.
    const QImage image = library.thumbnailForImageAtPath(path);
    QCOMPARE(image.isNull(), !thumbnail.isValid());
    if (thumbnail.isValid())
        QCOMPARE(image.size(), thumbnail);
    // A picture that cannot be decoded leaves no entry in the cache.
    QCOMPARE(library.thumbnails().size(), thumbnail.isValid() ? 1 : 0);
    QCOMPARE(library.thumbnailForImageAtPath(m_root->filePath(QStringLiteral("absent.png"))),
             QImage());
}

// Follows one cover through three loads: first decoded, then reused, then decoded again after the
// file has changed.
void TestLibraryWindow::thumbnailsAreDecodedOncePerModification()
{
    const QString folder = notebook(QStringLiteral("phare"), QStringLiteral("Le Phare"));
    const QString cover = folder + QStringLiteral("/couverture.png");
    QVERIFY(savePicture(cover, QSize(400, 200)));
    setRecent({folder});

    ULLibraryWindowController library;
    QVERIFY(coversShown(library));
    // Copies of a QImage share their cache key until one is modified, so an equal key later means
    // the very same decoded picture and not merely an equal one.
    const qint64 first = library.shelfView()->books().first().cover.cacheKey();
    QCOMPARE(library.thumbnails().size(), 1);
    // The path comes first in the key, then a bar; what follows sets one state of the file apart
    // from the next.
    QVERIFY(library.thumbnails().cbegin().key().startsWith(cover + u'|'));

    // Unchanged file: the same picture comes back from the cache.
    library.reload();
    // Read right after the reload, without waiting: a picture already in the cache must be on the
    // book at once.
    QCOMPARE(library.shelfView()->books().first().cover.cacheKey(), first);
    QCOMPARE(library.thumbnails().size(), 1);

    // A new modification date: decoded again under a new key; the old entry stays.
    QVERIFY(savePicture(cover, QSize(100, 300), Qt::red));
    QFile file(cover);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The date is pushed 60 seconds ahead because the two saves can fall so close together that
    // their dates would not differ. The file has to be open for its time to be set.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                             QFileDevice::FileModificationTime));
    file.close();
    library.reload();
    QVERIFY(coversShown(library));
    // One entry for the earlier date and one for the new date of the same path.
    QCOMPARE(library.thumbnails().size(), 2);
    const ULShelfBook &book = library.shelfView()->books().first();
    QVERIFY(book.cover.cacheKey() != first);
    // Within 360 on both sides, so the new picture keeps its own size.
    QCOMPARE(book.cover.size(), QSize(100, 300));
}

// Each row names the selected book and the actions that must be allowed; the test expects the
// others of the five to be refused.
void TestLibraryWindow::menuValidation_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QStringList>("enabledActions");

    const QStringList all = {"openSelected", "chooseCover", "removeCover", "revealSelected",
                             "removeSelected"};
    QTest::newRow("available with a cover") << "cover" << all;
    // Only removeCover drops out, as there is no cover to take away.
    QTest::newRow("available without a cover")
        << "plain"
        << QStringList{"openSelected", "chooseCover", "revealSelected", "removeSelected"};
    QTest::newRow("missing notebook: open and remove only")
        << "missing" << QStringList{"openSelected", "removeSelected"};
    QTest::newRow("nothing selected") << "none" << QStringList();
}

void TestLibraryWindow::menuValidation()
{
    QFETCH(QString, book);
    QFETCH(QStringList, enabledActions);

    const QString withCover = notebook(QStringLiteral("cover"));
    QVERIFY(savePicture(withCover + QStringLiteral("/couverture.jpg"), QSize(30, 30)));
    const QString plain = notebook(QStringLiteral("plain"));
    const QString missing = m_root->filePath(QStringLiteral("missing"));
    setRecent({withCover, plain, missing});

    ULLibraryWindowController library;
    const QStringList order = {"cover", "plain", "missing"};
    // "none" is not in the list, so indexOf gives -1 and the selection is cleared; the other names
    // give 0, 1 and 2, the order passed to setRecent.
    library.shelfView()->setSelectedIndex(order.indexOf(book));
    // Compares in both directions, so an action wrongly allowed fails as surely as one wrongly
    // refused.
    for (const char *action :
         {"openSelected", "chooseCover", "removeCover", "revealSelected", "removeSelected"})
        QCOMPARE(enabled(library, action), enabledActions.contains(QLatin1String(action)));
    // Actions the library does not own are not its to refuse.
    QVERIFY(enabled(library, "showLibrary"));
}

// The only notebook listed was never created, which leaves just two items usable.
void TestLibraryWindow::contextMenuItems()
{
    setRecent({m_root->filePath(QStringLiteral("missing"))});
    ULLibraryWindowController library;
    QMenu *menu = library.contextMenu();
    QCOMPARE(menu->title(), ULLocalizedString("Carnet"));
    // Separators are written as "-" so that their places are checked along with the texts.
    QStringList seen;
    for (QAction *item : menu->actions())
        seen.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(seen, (QStringList{ULLocalizedString("Ouvrir"), "-",
                                ULLocalizedString("Choisir une image de couverture…"),
                                ULLocalizedString("Retirer l'image de couverture"), "-",
                                ULLocalizedString("Afficher dans le gestionnaire de fichiers"),
                                ULLocalizedString("Retirer de la bibliothèque")}));
    QCOMPARE(library.shelfView()->menu(), menu);

    // Showing the menu validates its items against the selected (missing) notebook.
    emit menu->aboutToShow();
    QStringList enabledItems;
    for (QAction *item : menu->actions()) {
        if (!item->isSeparator() && item->isEnabled())
            enabledItems.append(item->text());
    }
    QCOMPARE(enabledItems, (QStringList{ULLocalizedString("Ouvrir"),
                                        ULLocalizedString("Retirer de la bibliothèque")}));
}

// Five ways to open a book that must all end in the same single request to the delegate.
void TestLibraryWindow::opening_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the Open button") << "button";
    QTest::newRow("Return in the window") << "return";
    QTest::newRow("keypad Enter on the shelf") << "enter";
    QTest::newRow("a double click") << "double click";
    QTest::newRow("the menu item") << "menu";
}

void TestLibraryWindow::opening()
{
    QFETCH(QString, how);

    const QString a = notebook(QStringLiteral("a"));
    const QString missing = m_root->filePath(QStringLiteral("gone"));
    setRecent({a, missing});
    ULLibraryWindowController library;
    library.setDelegate(&m_delegate);
    library.showWindow();
    // Key presses and focus depend on an active window, so the test waits for it before sending
    // any.
    QVERIFY(QTest::qWaitForWindowActive(library.window()));
    // The missing notebook is opened all the same: the application offers to forget it.
    library.shelfView()->setSelectedIndex(1);

    if (how == QLatin1String("button")) {
        QTest::mouseClick(library.openButton(), Qt::LeftButton);
    } else if (how == QLatin1String("return")) {
        // Focus leaves the shelf first, so this row does not rest on the shelf's own key handling.
        library.openButton()->setFocus();
        QTest::keyClick(library.window(), Qt::Key_Return);
    } else if (how == QLatin1String("enter")) {
        // Keypad Enter is a different key code from Return and carries its own modifier, so it
        // needs a row of its own.
        QTest::keyClick(library.shelfView(), Qt::Key_Enter, Qt::KeypadModifier);
    } else if (how == QLatin1String("double click")) {
        // The place comes from the shelf's layout, so the clicks land on the second book wherever
        // the rows put it.
        const QPoint at = library.shelfView()->rectForBookAtIndex(1).center().toPoint();
        QTest::mouseClick(library.shelfView(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(library.shelfView(), Qt::LeftButton, {}, at);
    } else {
        // The first item is "Ouvrir", as contextMenuItems checks; it is triggered without showing
        // the menu.
        library.contextMenu()->actions().first()->trigger();
    }
    // The whole list is compared, so a request sent twice, for instance once per click, fails too.
    QCOMPARE(m_delegate.calls, QStringList{QStringLiteral("open ") + missing});
}

// The exact list shows that each button sends its own request, once, and in the order of the
// clicks.
void TestLibraryWindow::barButtons()
{
    ULLibraryWindowController library;
    library.setDelegate(&m_delegate);
    QTest::mouseClick(library.newProjectButton(), Qt::LeftButton);
    QTest::mouseClick(library.openOtherButton(), Qt::LeftButton);
    QCOMPARE(m_delegate.calls, (QStringList{"newProject", "openProject"}));
}

void TestLibraryWindow::chooseCover()
{
    const QString folder = notebook(QStringLiteral("rivage"), QStringLiteral("Le Rivage"));
    setRecent({folder});
    const QString picture = m_root->filePath(QStringLiteral("Photo.JPEG"));
    QVERIFY(savePicture(picture, QSize(800, 600)));
    ULLibraryWindowController library;

    // Cancelled: nothing changes.
    library.chooseCover();
    QCOMPARE(m_panels.size(), 1);
    // A reference into m_panels: it has to be used before the next chooseCover, which appends to
    // the list and can move its contents.
    const ULPanels::OpenOptions &options = m_panels.first();
    QCOMPARE(options.title, ULLocalizedString("Image de couverture"));
    QCOMPARE(options.prompt, ULLocalizedString("Choisir"));
    // The book's title must have taken the place of the "%@" in the translated message.
    QVERIFY(options.message.contains(QStringLiteral("Le Rivage")));
    QVERIFY(!options.message.contains(QStringLiteral("%@")));
    QCOMPARE(options.allowedExtensions, ULProject::coverImageExtensions());
    QVERIFY(options.canChooseFiles && !options.canChooseDirectories);
    QVERIFY(!ULProject::coverImagePathOfNotebook(folder));

    m_panelAnswer = picture;
    library.chooseCover();
    // "Photo.JPEG" is stored as "couverture.jpeg": the name is fixed and the extension goes to
    // lower case.
    QCOMPARE(ULProject::coverImagePathOfNotebook(folder),
             std::optional<QString>(folder + QStringLiteral("/couverture.jpeg")));
    QVERIFY(coversShown(library));
    // 800 x 600 is scaled by 0.45 to 360 x 270, which shows that the shelf was reloaded with the
    // new cover.
    QCOMPARE(library.shelfView()->books().first().cover.size(), QSize(360, 270));
    // The picture is copied into the notebook, not moved; the user's own file stays.
    QVERIFY(QFile::exists(picture));
    QVERIFY(m_alerts.isEmpty());
}

// The same result as choosing a file, reached through the shelf's drag handling and its delegate.
void TestLibraryWindow::droppedImageBecomesTheCover()
{
    const QString folder = notebook(QStringLiteral("phare"));
    setRecent({folder});
    const QString picture = m_root->filePath(QStringLiteral("Phare.PNG"));
    QVERIFY(savePicture(picture, QSize(50, 80)));
    ULLibraryWindowController library;
    ULShelfView *shelf = library.shelfView();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture)});
    const QPointF onBook = shelf->rectForBookAtIndex(0).center();
    // The order matters: performDragOperation is given no position, so the book under the pointer
    // has to be settled by updateDrag first.
    QCOMPARE(shelf->updateDrag(&data, onBook), Qt::CopyAction);
    QVERIFY(shelf->performDragOperation(&data));
    QVERIFY(QFile::exists(folder + QStringLiteral("/couverture.png")));
    QVERIFY(coversShown(library));
    QCOMPARE(shelf->books().first().cover.size(), QSize(50, 80));
}

void TestLibraryWindow::refusedCoverShowsTheError()
{
    const QString folder = notebook(QStringLiteral("phare"));
    QVERIFY(savePicture(folder + QStringLiteral("/couverture.png"), QSize(20, 20)));
    setRecent({folder});
    const QString webp = m_root->filePath(QStringLiteral("image.webp"));
    // Written as PNG and then renamed, since writing real WebP needs a Qt plugin that may not be
    // installed. The bytes are a good picture, so unreadable content cannot be the reason for the
    // refusal.
    QVERIFY(savePicture(webp + QStringLiteral(".png"), QSize(20, 20)));
    QVERIFY(QFile::rename(webp + QStringLiteral(".png"), webp));
    ULLibraryWindowController library;

    library.setCoverImage(webp, library.shelfView()->books().first());
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().messageText,
             ULLocalizedString(
                 "Ce fichier n'est pas une image reconnue (JPEG, PNG, GIF, TIFF ou BMP)."));
    // The cover already in place must survive a refused one.
    QCOMPARE(ULProject::coverImagePathOfNotebook(folder),
             std::optional<QString>(folder + QStringLiteral("/couverture.png")));
}

void TestLibraryWindow::removeCover()
{
    const QString folder = notebook(QStringLiteral("phare"));
    QVERIFY(savePicture(folder + QStringLiteral("/couverture.png"), QSize(20, 20)));
    // Two cover files under different extensions: if only one were deleted, the other would be
    // found by the check below and become the cover.
    QVERIFY(savePicture(folder + QStringLiteral("/couverture.jpg"), QSize(20, 20)));
    setRecent({folder});
    ULLibraryWindowController library;
    QVERIFY(coversShown(library));
    QVERIFY(!library.shelfView()->books().first().cover.isNull());

    library.removeCover();
    QVERIFY(!ULProject::coverImagePathOfNotebook(folder));
    // No wait is needed, as there is no cover left to decode.
    QVERIFY(library.shelfView()->books().first().cover.isNull());
    QVERIFY(m_alerts.isEmpty());
}

void TestLibraryWindow::removeCoverFailureIsShownAndReloads()
{
    // A folder named like a cover cannot be deleted as a file.
    const QString folder = notebook(QStringLiteral("phare"));
    // The inner folder makes "couverture.jpg" a directory that is not empty, so removing it as an
    // empty directory fails too.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/couverture.jpg/inside")));
    setRecent({folder});
    ULLibraryWindowController library;
    QVERIFY(library.shelfView()->books().first().available);

    // Done after the controller has read the notebook as available. The change can then be seen
    // only if the failed removal is followed by a reload.
    QDir(folder).rename(QStringLiteral("projet.md"), QStringLiteral("projet.md.away"));
    library.removeCover();
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(!m_alerts.first().messageText.isEmpty());
    // Reloaded all the same: the notebook, its projet.md gone, now reads as missing.
    QVERIFY(!library.shelfView()->books().first().available);
}

void TestLibraryWindow::revealSelected()
{
    const QString folder = notebook(QStringLiteral("phare"));
    const QString missing = m_root->filePath(QStringLiteral("gone"));
    setRecent({folder, missing});
    ULLibraryWindowController library;

    // The first book is selected from the start, so this reveals the notebook that exists.
    library.revealSelected();
    QCOMPARE(m_revealed, QStringList{folder});
    QCOMPARE(m_beeps, 0);

    library.shelfView()->setSelectedIndex(1);
    // A notebook that is gone has nothing to show: the user hears a beep, and the file browser is
    // not asked again.
    library.revealSelected();
    QCOMPARE(m_revealed.size(), 1);
    QCOMPARE(m_beeps, 1);
}

// Removing takes the notebook off the recent list only; its files stay on disk.
void TestLibraryWindow::removeSelected()
{
    const QString a = notebook(QStringLiteral("a"));
    const QString b = notebook(QStringLiteral("b"));
    const QString c = notebook(QStringLiteral("c"));
    setRecent({a, b, c});
    ULLibraryWindowController library;
    library.shelfView()->setSelectedIndex(1);

    library.removeSelected();
    QCOMPARE(ULRecentProjects::folderPaths(), (QStringList{a, c}));
    QVERIFY(QFile::exists(b + QStringLiteral("/projet.md")));
    QCOMPARE(library.shelfView()->books().size(), 2);
    // The removed notebook was the selected one, so the selection falls back on the first book, as
    // after any reload that no longer finds it.
    QCOMPARE(library.shelfView()->selectedIndex(), qint64(0));
    QVERIFY(m_alerts.isEmpty());
}

void TestLibraryWindow::modeIsRemembered()
{
    setRecent({notebook(QStringLiteral("a")), notebook(QStringLiteral("b"))});
    {
        // The inner scope destroys this controller before the next one is built, so the mode can
        // only come back through the preferences.
        ULLibraryWindowController library;
        QCOMPARE(library.modeControl()->selectedSegment(), 0);
        QVERIFY(!library.shelfView()->spineMode());
        // A real click on the segment, so the path from the control to the shelf and to the
        // preferences is tested as a whole.
        QTest::mouseClick(library.modeControl()->buttonForSegment(1), Qt::LeftButton);
        QVERIFY(library.shelfView()->spineMode());
        QCOMPARE(library.shelfView()->rowHeight(), 256.0);
    }
    QCOMPARE(ULPreferences::value(
                 QString::fromLatin1(ULLibraryWindowController::SpineModePreferenceKey))
                 .toBool(),
             true);
    ULLibraryWindowController again;
    QCOMPARE(again.modeControl()->selectedSegment(), 1);
    QVERIFY(again.shelfView()->spineMode());

    // Switching back must store false as well; otherwise the spine mode, once chosen, would return
    // at each launch.
    QTest::mouseClick(again.modeControl()->buttonForSegment(0), Qt::LeftButton);
    QVERIFY(!again.shelfView()->spineMode());
    QCOMPARE(ULPreferences::value(
                 QString::fromLatin1(ULLibraryWindowController::SpineModePreferenceKey))
                 .toBool(),
             false);
}

// The size is stored by the first controller and read by the second, with the scope in between
// ending the first one's life.
void TestLibraryWindow::frameIsRemembered()
{
    {
        ULLibraryWindowController library;
        library.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(library.window()));
        // Differs from the 900 x 640 of a new window and stays above the 560 x 440 minimum, so
        // finding it again proves that it was restored.
        library.window()->resize(700, 500);
        // The window system may apply a resize late, so the size is polled before closing; closing
        // too early could store the old one.
        QTRY_COMPARE(library.window()->size(), QSize(700, 500));
        library.window()->close();
    }
    QVERIFY(
        !ULPreferences::value(QString::fromLatin1(ULLibraryWindowController::FrameAutosaveName))
             .toByteArray()
             .isEmpty());
    ULLibraryWindowController again;
    QCOMPARE(again.window()->size(), QSize(700, 500));
}

// The shelf lies in a scroll area and takes its width, so the number of books in a row changes
// with the window.
void TestLibraryWindow::shelfFollowsTheWindow()
{
    QStringList folders;
    for (int i = 0; i < 6; ++i)
        folders.append(notebook(QStringLiteral("n%1").arg(i)));
    setRecent(folders);
    ULLibraryWindowController library;
    library.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(library.window()));
    auto *area = library.window()->findChild<QScrollArea *>();
    QVERIFY(area);
    QCOMPARE(library.shelfView()->width(), area->viewport()->width());
    // 900 wide: five covers on the first row.
    QCOMPARE(library.shelfView()->rectForBookAtIndex(5).top(), 280.0);

    library.window()->resize(600, 500);
    QTRY_COMPARE(library.shelfView()->width(), area->viewport()->width());
    // At 600 wide three covers fit, so the fourth book, index 3, now starts the second row.
    QVERIFY(library.shelfView()->rectForBookAtIndex(3).top() == 280.0);
    // The shelf fills the visible area even when its rows need less height.
    QVERIFY(library.shelfView()->height() >= area->viewport()->height());
    // The Open button keeps to the right edge.
    QCOMPARE(library.openButton()->geometry().right() + 1 + 16 + 6, library.window()->width());
}

// The window shows at once with the books in their cloth; each cover follows once decoded, at
// its drawn size, and the reduced picture is kept in the cache for the next launch, until the
// cover file changes.
void TestLibraryWindow::coversArriveOffTheWindowThreadAndStayCached()
{
    const QString folder = notebook(QStringLiteral("phare"), QStringLiteral("Le Phare"));
    const QString cover = folder + QStringLiteral("/couverture.jpg");
    QVERIFY(savePicture(cover, QSize(2000, 1500)));
    setRecent({folder});
    const QString cached = ULCoverCache::cacheFileOf(ULCoverCache::keyOf(cover));
    // A cache file left by an earlier run would spare the decoding that this part wants to see.
    QFile::remove(cached);
    {
        ULLibraryWindowController library;
        // Checked right after construction, before anything waits: the book is on the shelf while
        // its cover is still being decoded.
        QVERIFY(library.coversPending());
        QVERIFY(library.shelfView()->books().first().cover.isNull());
        QVERIFY(coversShown(library));
        QCOMPARE(library.shelfView()->books().first().cover.size(), QSize(360, 270));
    }
    QVERIFY2(cached.startsWith(qEnvironmentVariable("XDG_CACHE_HOME")), qPrintable(cached));
    // The file on disk holds the reduced picture, 2000 x 1500 scaled by 0.18, and not a copy of
    // the original.
    QCOMPARE(QImage(cached).size(), QSize(360, 270));

    // The next launch reads the cache: a red picture put there is what the shelf shows.
    QVERIFY(savePicture(cached, QSize(360, 270), Qt::red));
    {
        ULLibraryWindowController library;
        QVERIFY(coversShown(library));
        QCOMPARE(library.shelfView()->books().first().cover.pixelColor(10, 10), QColor(Qt::red));
    }
    // A cover changed since is decoded again.
    QFile file(cover);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Only the date changes, not the content, and that alone must put the red cache file out of
    // use.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(120),
                             QFileDevice::FileModificationTime));
    file.close();
    ULLibraryWindowController library;
    QVERIFY(coversShown(library));
    const QImage shown = library.shelfView()->books().first().cover;
    QCOMPARE(shown.size(), QSize(360, 270));
    // Compared with red and not with dark green, because JPEG does not keep colours exactly.
    QVERIFY(shown.pixelColor(10, 10) != QColor(Qt::red));
}

// Each kind is something other than a regular file under the cover's name, reached directly or
// through a link.
void TestLibraryWindow::coverThatIsNoFileNeverHoldsAThread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link";
    QTest::newRow("socket") << "socket";
    QTest::newRow("link to a device") << "device";
}

// A received notebook's "couverture.jpg" that is a FIFO held a cover thread in open() for good,
// and quitting waits for the cover threads: it is refused at once.
void TestLibraryWindow::coverThatIsNoFileNeverHoldsAThread()
{
    QFETCH(QString, kind);
    const QString folder = notebook(QStringLiteral("tube"));
    const QString cover = folder + QStringLiteral("/couverture.jpg");
    const QString fifo = m_root->filePath(QStringLiteral("tube-fifo"));
    // Path of the pipe itself: the cover in the "fifo" row, a file beside the notebook in the
    // "link" row. The other rows create nothing there.
    const QByteArray native = QFile::encodeName(kind == u"fifo" ? cover : fifo);
    if (kind == u"fifo" || kind == u"link") {
        QVERIFY(::mkfifo(native.constData(), 0644) == 0);
        if (kind == u"link")
            QVERIFY(QFile::link(fifo, cover));
    } else if (kind == u"socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // sun_path has a small fixed size; qstrncpy stops at it and always ends the text with a
        // zero.
        qstrncpy(address.sun_path, QFile::encodeName(cover).constData(), sizeof address.sun_path);
        // Binding creates the socket's entry in the folder, and it stays there after the
        // descriptor is closed.
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        ::close(fd);
    } else {
        // /dev/zero opens at once but never comes to an end, so this row would catch a reader that
        // tries to take in the whole file.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), cover));
    }
    std::atomic<bool> decoded{false};
    // Written by the thread and read only after it has been waited for, so they need no lock.
    QImage loaded, plain;
    // Both ways to a cover are tried, through the cache and by direct decoding, on a thread of the
    // test's own so that a blocked one does not block the test as well.
    QThread *thread = QThread::create([&] {
        loaded = ULCoverCache::load(cover, ULCoverCache::keyOf(cover));
        plain = ULCoverCache::decode(cover);
        decoded = true;
    });
    thread->start();
    const bool inTime = thread->wait(5000);
    if (!inTime) {
        // A watchdog: the reader stuck in open() is let go by a writer at the other end.
        for (int i = 0; i < 2 && !thread->wait(200); ++i) {
            // Without O_NONBLOCK this open would itself wait for a reader; with it, the call fails
            // at once when there is none.
            const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        // The thread uses this function's local variables and a running QThread must not be
        // deleted, so it has to end before the code goes on.
        thread->wait();
    }
    delete thread;
    // Checked only after the thread has ended and been deleted, since a failing QVERIFY2 returns
    // from the function on the spot.
    QVERIFY2(inTime, "a cover thread waited on a file that is no picture");
    QVERIFY(decoded);
    QVERIFY(loaded.isNull());
    QVERIFY(plain.isNull());
}

UL_LIBRARY_TEST_MAIN(TestLibraryWindow)
#include "tst_librarywindow.moc"
