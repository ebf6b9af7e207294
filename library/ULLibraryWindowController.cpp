/*
 * Builds the library window and keeps its shelf in step with the recent notebooks. reload() is the
 * centre: it reads the notebooks' metadata, fills the shelf with the covers already in memory and
 * sends the others to a small thread pool, whose results come back through coverDecoded(). Covers
 * are matched by their ULCoverCache key, held in m_thumbnails, m_pendingCovers and m_coverKeys.
 * Commands from buttons, menu and shelf act on the selected book, and those that change a cover or
 * the list end in reload(). Books handed out by the shelf view are treated as short-lived, because
 * reload() replaces them.
 */
#include "ULLibraryWindowController.h"

#include "ULAlert.h"
#include "ULCoverCache.h"
#include "ULFileBrowser.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrameAutosave.h"
#include "ULLibraryDelegate.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULProject.h"
#include "ULRecentProjects.h"
#include "ULSegmentedControl.h"
#include "ULShelfView.h"
#include "ULTheme.h"
#include "ULWoodBarView.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// The initial size, which also fixes the first position of the Open button; placeEdgeWidgets()
// takes over from there using the bars' real widths.
constexpr int WindowWidth = 900;
constexpr int WindowHeight = 640;
constexpr int TopBarHeight = 56;
constexpr int BottomBarHeight = 52;
constexpr int ButtonInsetX = 6;
constexpr int ButtonInsetY = 3;

// Computed afresh on each call because it passes through the theme; the shelf's colouring calls it
// again whenever the theme changes.
QColor wallColor()
{
    return ULTheme::wood(QColor::fromRgbF(92 / 255.0f, 56 / 255.0f, 32 / 255.0f));
}

} // namespace

// The default size and position come first and the frame autosave's restore() after them, so that
// nothing here overwrites what it sets. reload() comes last because it needs the shelf view and
// the Open button that buildContent() creates.
ULLibraryWindowController::ULLibraryWindowController(QObject *parent) : QObject(parent)
{
    // The clamp gives 2 threads on an eight-core machine and 1 on a single core, and never 0.
    m_coverPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 2));
    m_window = new QMainWindow;
    m_window->setObjectName(QString::fromLatin1(FrameAutosaveName));
    m_window->setProperty(ULWindowListRankProperty, 0);
    // Menu actions that the focused widgets do not answer come to this controller.
    m_window->setProperty("ulController", QVariant::fromValue<QObject *>(this));
    m_window->setWindowTitle(ULLocalizedString("Bibliothèque"));
    // m_window is used for the whole life of the controller, so closing must not delete it; the
    // destructor does.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->resize(WindowWidth, WindowHeight);
    m_window->setMinimumSize(560, 440);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centres the default size: an available area of 1920 by 1080 at the origin has its centre
        // at (959, 539), which puts the corner at (509, 219).
        m_window->move(available.center() - QPoint(WindowWidth / 2, WindowHeight / 2));
    }
    m_frameAutosave = new ULFrameAutosave(m_window, QString::fromLatin1(FrameAutosaveName));
    m_frameAutosave->restore();

    buildContent();
    reload();
}

// The filters and the shelf's delegate are detached before the window goes, so that destroying its
// widgets cannot call back into a controller that is itself being torn down.
ULLibraryWindowController::~ULLibraryWindowController()
{
    if (m_window->isVisible())
        m_frameAutosave->save();
    m_scrollArea->viewport()->removeEventFilter(this);
    m_topBar->removeEventFilter(this);
    m_bottomBar->removeEventFilter(this);
    m_shelfView->setDelegate(nullptr);
    // The window has no parent to delete it. The cover pool is destroyed after this body, as a
    // member, and its destructor waits for the decodes still running.
    delete m_window;
}

// The order matters: buildShelf() sets the mode control made by buildTopBar(), and
// placeEdgeWidgets() needs widgets from both bars.
void ULLibraryWindowController::buildContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildTopBar(column);
    buildShelf(column);
    buildBottomBar(column);

    m_topBar->installEventFilter(this);
    m_bottomBar->installEventFilter(this);
    m_window->setCentralWidget(content);
    // Places the right-hand widgets once directly; later moves come from the bars' resize events.
    placeEdgeWidgets();
    m_shelfView->setFocus(Qt::OtherFocusReason);
}

void ULLibraryWindowController::buildTopBar(QVBoxLayout *column)
{
    m_topBar = new ULWoodBarView;
    m_topBar->setAtTop(true);
    m_topBar->setFixedHeight(TopBarHeight);
    column->addWidget(m_topBar);

    auto *title = new QLabel(ULLocalizedString("Ma bibliothèque"), m_topBar);
    // Distances are counted from the bar's bottom edge: 56 - 14 - 28 puts the top of the label at
    // 14.
    title->setGeometry(22, TopBarHeight - 14 - 28, 360, 28);
    title->setFont(ULTheme::titleFont());
    title->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText,
                          QColor::fromRgbF(246 / 255.0f, 230 / 255.0f, 200 / 255.0f));
    title->setPalette(titlePalette);

    m_modeControl = new ULSegmentedControl(m_topBar);
    m_modeControl->setAccessibleName(ULLocalizedString("Présentation des carnets"));
    // The order of the segments is their meaning: index 0 is face on, index 1 is spines, as
    // buildShelf() and changeMode() assume.
    m_modeControl->addSegment(ULLocalizedString("De face"), 100);
    m_modeControl->addSegment(ULLocalizedString("Sur la tranche"), 122);
    m_modeControl->resize(230, 25);
    // On dark paper the style's checked segment is too close to the others to see: the segments
    // take the format bar's buttons, whose checked one stands out. By day they stay the style's.
    const auto styleSegments = [control = m_modeControl] {
        control->setStyleSheet(
            ULTheme::palette().segmentsLikeFormatBar ? ULTheme::formatBarStyleSheet() : QString());
    };
    styleSegments();
    ULTheme::whenChanged(m_modeControl, styleSegments);
    connect(m_modeControl, &ULSegmentedControl::segmentActivated, this,
            &ULLibraryWindowController::changeMode);
}

// Expects m_modeControl to exist already, since the stored mode is applied to the control and to
// the shelf together.
void ULLibraryWindowController::buildShelf(QVBoxLayout *column)
{
    m_scrollArea = new QScrollArea;
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroller does not impose a size on the shelf view; shelfAreaDidResize() asks the view to
    // lay itself out instead.
    m_scrollArea->setWidgetResizable(false);
    // Captures the scroll area rather than the controller, and runs once now and again at each
    // theme change, so the wall and its scroll bar keep the same colour.
    const auto colourWall = [area = m_scrollArea] {
        QPalette wall = area->palette();
        wall.setColor(QPalette::Window, wallColor());
        area->setPalette(wall);
        area->verticalScrollBar()->setStyleSheet(ULTheme::scrollBarStyleSheet(wallColor()));
    };
    colourWall();
    ULTheme::whenChanged(m_scrollArea, colourWall);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    m_scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    column->addWidget(m_scrollArea, 1);

    m_shelfView = new ULShelfView;
    m_shelfView->setDelegate(this);
    m_contextMenu = buildContextMenu();
    m_shelfView->setMenu(m_contextMenu);
    m_shelfView->setEmptyMessage(ULLocalizedString(
        "Votre bibliothèque est vide.\nCréez un premier carnet pour commencer à écrire."));
    // Gives the view the visible area's size before it is put in the scroller, as the scroller
    // will not do it.
    m_shelfView->resize(m_scrollArea->viewport()->size());
    m_scrollArea->setWidget(m_shelfView);

    // Every change of the visible area lays the shelf out again: a resize of the window, the
    // scroller coming or going.
    m_scrollArea->viewport()->installEventFilter(this);
    const bool spines = ULPreferences::value(QString::fromLatin1(SpineModePreferenceKey)).toBool();
    m_modeControl->setSelectedSegment(spines ? 1 : 0);
    m_shelfView->setSpineMode(spines);
}

// The left-hand buttons keep fixed positions, while the Open button is placed again by
// placeEdgeWidgets() whenever the bar is resized.
void ULLibraryWindowController::buildBottomBar(QVBoxLayout *column)
{
    m_bottomBar = new ULWoodBarView;
    m_bottomBar->setFixedHeight(BottomBarHeight);
    column->addWidget(m_bottomBar);
    // 52 - 10 - 32 leaves the frames 10 from the top and 10 from the bottom of the bar.
    const int buttonTop = BottomBarHeight - 10 - 32;
    m_newButton =
        buttonWithTitle(ULLocalizedString("Nouveau carnet…"), QRect(16, buttonTop, 150, 32),
                        &ULLibraryWindowController::newProject);
    m_newButton->setParent(m_bottomBar);
    // This frame starts at 164, two pixels before the previous one ends at 166. The inset of 6 on
    // each side turns that into a gap of 10, from 160 to 170.
    m_openOtherButton =
        buttonWithTitle(ULLocalizedString("Ouvrir un autre…"), QRect(164, buttonTop, 150, 32),
                        &ULLibraryWindowController::openOther);
    m_openOtherButton->setParent(m_bottomBar);
    m_openButton =
        buttonWithTitle(ULLocalizedString("Ouvrir"), QRect(WindowWidth - 122, buttonTop, 106, 32),
                        &ULLibraryWindowController::openSelected);
    m_openButton->setParent(m_bottomBar);
    m_openButton->setDefault(true);
    // Return anywhere in the window opens the selected book, as the button's key equivalent.
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), m_window);
    returnKey->setContext(Qt::WindowShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] {
        // The shortcut does not pass through the button, so it has to check the button's state
        // itself.
        if (m_openButton->isEnabled())
            openSelected();
    });
}

// The button is returned without a parent; the caller must give it one, which then owns it. A
// frame of 150 by 32 at x 16 becomes 138 by 26 at x 22.
QPushButton *
ULLibraryWindowController::buttonWithTitle(const QString &title, const QRect &frame,
                                           void (ULLibraryWindowController::*action)())
{
    auto *button = new QPushButton(title);
    // The frames leave room for a bezel drawn inside them with a margin; Qt's buttons fill their
    // whole frame, so they are inset to keep neighbours apart.
    button->setGeometry(frame.adjusted(ButtonInsetX, ButtonInsetY, -ButtonInsetX, -ButtonInsetY));
    // Reached with Tab but not focused by a click, so clicking a button leaves the keyboard focus
    // on the shelf.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

// Each item carries its action's name in the "ulAction" property. The names must stay the same as
// those compared in validateMenuItem(), which enables by default a name it does not know.
QMenu *ULLibraryWindowController::buildContextMenu()
{
    auto *menu = new QMenu(ULLocalizedString("Carnet"), m_window);
    const auto addItem = [this, menu](const char *french, const char *name,
                                      void (ULLibraryWindowController::*action)()) {
        QAction *item = menu->addAction(ULLocalizedString(french));
        item->setProperty("ulAction", QByteArray(name));
        connect(item, &QAction::triggered, this, action);
    };
    addItem("Ouvrir", "openSelected", &ULLibraryWindowController::openSelected);
    menu->addSeparator();
    addItem("Choisir une image de couverture…", "chooseCover",
            &ULLibraryWindowController::chooseCover);
    addItem("Retirer l'image de couverture", "removeCover",
            &ULLibraryWindowController::removeCover);
    menu->addSeparator();
    addItem("Afficher dans le gestionnaire de fichiers", "revealSelected",
            &ULLibraryWindowController::revealSelected);
    addItem("Retirer de la bibliothèque", "removeSelected",
            &ULLibraryWindowController::removeSelected);
    // The state is worked out each time the menu opens, because it depends on the selected book
    // and its cover at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *item : menu->actions()) {
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
        }
    });
    return menu;
}

// Keeps the right-hand widgets at a constant distance from the edge. At a width of 900 the mode
// control, 230 wide, goes to x 650 and leaves 20 free; the Open button goes to 784. The offsets
// must agree with the frame given in buildBottomBar().
void ULLibraryWindowController::placeEdgeWidgets()
{
    m_modeControl->move(m_topBar->width() - 250, TopBarHeight - 15 - 25);
    m_openButton->move(m_bottomBar->width() - 122 + ButtonInsetX,
                       BottomBarHeight - 10 - 32 + ButtonInsetY);
}

// Only observes: the base class returns false, so the watched widgets still handle their own
// resize.
bool ULLibraryWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize) {
        shelfAreaDidResize();
    } else if ((watched == m_topBar || watched == m_bottomBar) &&
               event->type() == QEvent::Resize) {
        placeEdgeWidgets();
    }
    return QObject::eventFilter(watched, event);
}

void ULLibraryWindowController::shelfAreaDidResize()
{
    m_shelfView->layoutBooks();
}

// Only the minimised flag is cleared, so a window that was maximised comes back maximised.
void ULLibraryWindowController::showWindow()
{
    // Asked for after it was minimised (a second launch, the Window menu), it comes back whole.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ULLibraryWindowController::hideWindow()
{
    m_window->hide();
}

// Runs on the window's thread and does not wait for covers: a book whose picture is not in memory
// is shown without one until coverDecoded() supplies it.
void ULLibraryWindowController::reload()
{
    const ULShelfBook *selected = m_shelfView->selectedBook();
    // The path is copied because `selected` belongs to the shelf view and must not be read once
    // setBooks() has replaced the books.
    const QString remembered = selected ? selected->url : QString();

    QList<ULShelfBook> books;
    QHash<QString, QString> coverKeys;
    qint64 selection = -1;
    for (const QString &url : ULRecentProjects::folderPaths()) {
        ULShelfBook book;
        book.url = url;
        const std::optional<ULFrontMatter::Fields> metadata = ULProject::metadataOfNotebook(url);
        book.available = metadata.has_value();
        const QString title = metadata ? metadata->value(QStringLiteral("titre")) : QString();
        // A notebook with no metadata, or with an empty title, is shown under its folder's name.
        book.title = !title.isEmpty() ? title : ULFileSystem::lastComponent(url);
        if (metadata)
            book.author = metadata->value(QStringLiteral("auteur"));
        if (book.available) {
            if (const std::optional<QString> cover = ULProject::coverImagePathOfNotebook(url)) {
                const QString key = ULCoverCache::keyOf(*cover);
                // Recorded even when the picture is not ready: coverDecoded() finds the book
                // through this key, and validateMenuItem() uses it to know that a cover exists.
                coverKeys.insert(url, key);
                const auto known = m_thumbnails.constFind(key);
                if (known != m_thumbnails.cend())
                    book.cover = known.value();
                else
                    requestCover(*cover, key);
            }
        }
        // The size before the append is the index this book is about to get. If a path came twice,
        // the first one would be selected.
        if (selected && selection < 0 && url == remembered)
            selection = books.size();
        books.append(book);
    }

    // Replaced as a whole, so notebooks that left the shelf or lost their cover leave no key
    // behind.
    m_coverKeys = coverKeys;
    m_shelfView->setBooks(books);
    // The first book is selected when the remembered one is gone or nothing was selected; an empty
    // shelf keeps -1.
    if (selection < 0 && !books.isEmpty())
        selection = 0;
    m_shelfView->setSelectedIndex(selection);
    updateButtons();
}

// Loads on the calling thread, unlike requestCover(), so the caller waits for the decode. A
// failure is not remembered, and the next call tries again.
QImage ULLibraryWindowController::thumbnailForImageAtPath(const QString &path)
{
    const QString key = ULCoverCache::keyOf(path);
    const auto cached = m_thumbnails.constFind(key);
    if (cached != m_thumbnails.cend())
        return cached.value();
    const QImage image = ULCoverCache::load(path, key);
    if (!image.isNull())
        m_thumbnails.insert(key, image);
    return image;
}

// The key stays in m_pendingCovers from here until coverDecoded(), so reloading meanwhile does not
// start a second decode of the same version.
void ULLibraryWindowController::requestCover(const QString &path, const QString &key)
{
    if (m_pendingCovers.contains(key))
        return;
    m_pendingCovers.insert(key);
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture(), so that a decode that ends at once is not missed. The signal
    // arrives on the controller's thread, where the maps and widgets may be touched without a
    // lock.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        coverDecoded(key, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&m_coverPool, &ULCoverCache::load, path, key));
}

void ULLibraryWindowController::coverDecoded(const QString &key, const QImage &image)
{
    // Removed before the null test: otherwise a file that cannot be decoded would leave
    // coversPending() true for good and block any later attempt.
    m_pendingCovers.remove(key);
    if (image.isNull())
        return; // the cloth stays
    m_thumbnails.insert(key, image);
    // The keys are those of the latest reload, not of the request. If the cover changed or its
    // notebook left the shelf during the decode, the old key matches nothing and no book gets a
    // stale picture.
    for (auto it = m_coverKeys.cbegin(); it != m_coverKeys.cend(); ++it) {
        if (it.value() == key)
            m_shelfView->setCoverOfBook(it.key(), image);
    }
}

// An unavailable book also enables Open: the delegate receives it like any other.
void ULLibraryWindowController::updateButtons()
{
    m_openButton->setEnabled(m_shelfView->selectedBook() != nullptr);
}

void ULLibraryWindowController::shelfViewOpenBook(ULShelfView *, const ULShelfBook &book)
{
    if (m_delegate)
        m_delegate->openNotebook(book.url);
}

void ULLibraryWindowController::shelfViewDidDropImageAtPath(ULShelfView *,
                                                            const QString &imagePath,
                                                            const ULShelfBook &book)
{
    setCoverImage(imagePath, book);
}

void ULLibraryWindowController::shelfViewSelectionDidChange(ULShelfView *)
{
    updateButtons();
}

// The common end of a drop and of chooseCover(). `book` may refer to an entry of the shelf view,
// so it must not be read after reload(). On failure the shelf is left as it was.
void ULLibraryWindowController::setCoverImage(const QString &imagePath, const ULShelfBook &book)
{
    ULError error;
    if (ULProject::setCoverImageFromPath(imagePath, book.url, &error))
        reload();
    else
        ULAlert::presentError(error, m_window);
}

// Stores the choice under the preference that buildShelf() reads when the next window is built.
void ULLibraryWindowController::changeMode()
{
    const bool spines = m_modeControl->selectedSegment() == 1;
    m_shelfView->setSpineMode(spines);
    ULPreferences::setValue(QString::fromLatin1(SpineModePreferenceKey), spines);
}

void ULLibraryWindowController::newProject()
{
    if (m_delegate)
        m_delegate->newProject();
}

void ULLibraryWindowController::openOther()
{
    if (m_delegate)
        m_delegate->openProject();
}

void ULLibraryWindowController::openSelected()
{
    const ULShelfBook *book = m_shelfView->selectedBook();
    if (book && m_delegate) {
        // The path is copied first because opening may lead to a reload, which would replace the
        // book the pointer refers to.
        const QString url = book->url;
        m_delegate->openNotebook(url);
    }
}

void ULLibraryWindowController::chooseCover()
{
    const ULShelfBook *selected = m_shelfView->selectedBook();
    if (!selected || !selected->available)
        return;
    // A copy, not the pointer: the shelf may be rebuilt while the panel is open, and the book is
    // needed after it closes. Cancelling returns no path and changes nothing.
    const ULShelfBook book = *selected;
    ULPanels::OpenOptions options;
    options.title = ULLocalizedString("Image de couverture");
    options.prompt = ULLocalizedString("Choisir");
    options.message =
        ULFormat(ULLocalizedString("Choisissez une image pour la couverture de « %@ ». Elle sera "
                                   "copiée dans le dossier du carnet."),
                 {book.title});
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowedExtensions = ULProject::coverImageExtensions();
    options.filterName = ULLocalizedString("Images (JPEG, PNG, GIF, TIFF, BMP)");
    if (const std::optional<QString> image = ULPanels::runOpenPanel(options, m_window))
        setCoverImage(*image, book);
}

void ULLibraryWindowController::removeCover()
{
    const ULShelfBook *book = m_shelfView->selectedBook();
    if (!book || !book->available)
        return;
    ULError error;
    // The shelf is reloaded whether or not the removal succeeded, so it shows what is really in
    // the folder.
    if (!ULProject::removeCoverImageOfNotebook(book->url, &error))
        ULAlert::presentError(error, m_window);
    reload();
}

// With no selection or an unavailable notebook there is no folder to show, and the user only hears
// a beep.
void ULLibraryWindowController::revealSelected()
{
    const ULShelfBook *book = m_shelfView->selectedBook();
    if (book && book->available)
        ULFileBrowser::showItem(book->url, this, [this](const QString &folder) {
            ULFileBrowser::failureAlert(folder).run(m_window);
        });
    else
        ULAlert::beep();
}

// Does not ask for an available notebook, so that one whose folder has gone can still be taken off
// the shelf.
void ULLibraryWindowController::removeSelected()
{
    const ULShelfBook *book = m_shelfView->selectedBook();
    if (!book)
        return;
    // The removed notebook cannot be found again by the reload, which selects the first book.
    ULRecentProjects::removeFolder(book->url);
    reload();
}

// Follows the conditions the commands test themselves: cover and reveal actions need an available
// notebook, opening and removing only a selected one.
bool ULLibraryWindowController::validateMenuItem(QAction *item) const
{
    const QByteArray action = ULActionName(item);
    const ULShelfBook *book = m_shelfView->selectedBook();
    if (action == QByteArrayLiteral("chooseCover") ||
        action == QByteArrayLiteral("revealSelected"))
        return book && book->available;
    if (action == QByteArrayLiteral("removeCover"))
        // A cover file counts while its picture is still being decoded.
        return book && book->available &&
               (!book->cover.isNull() || m_coverKeys.contains(book->url));
    if (action == QByteArrayLiteral("openSelected") ||
        action == QByteArrayLiteral("removeSelected"))
        return book != nullptr;
    // Any other action is not this controller's to restrict and stays enabled.
    return true;
}
