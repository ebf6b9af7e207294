#pragma once

#include "ULShelfBook.h"
#include "ULShelfViewDelegate.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QRect;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class ULFrameAutosave;
class ULLibraryDelegate;
class ULSegmentedControl;
class ULShelfView;
class ULWoodBarView;

// The library window: a bookshelf of the notebooks opened before, from which the user opens,
// creates, dresses with a cover or takes off the shelf a notebook. Opening and creating are
// handed to the delegate, the application. Closing the window only hides it.
//
// The public slots are the window's commands, named after the menu actions that reach them.
class ULLibraryWindowController : public QObject, public ULShelfViewDelegate
{
    Q_OBJECT

public:
    static constexpr const char *SpineModePreferenceKey = "ULShelfSpineMode";
    static constexpr const char *FrameAutosaveName = "ULLibrary";

    explicit ULLibraryWindowController(QObject *parent = nullptr);
    ~ULLibraryWindowController() override;

    QMainWindow *window() const { return m_window; }
    QPushButton *openButton() const { return m_openButton; }
    ULSegmentedControl *modeControl() const { return m_modeControl; }
    ULShelfView *shelfView() const { return m_shelfView; }
    ULLibraryDelegate *delegate() const { return m_delegate; }
    void setDelegate(ULLibraryDelegate *delegate) { m_delegate = delegate; }
    // Reduced cover pictures by file path and modification date.
    const QHash<QString, QImage> &thumbnails() const { return m_thumbnails; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QPushButton *newProjectButton() const { return m_newButton; }
    QPushButton *openOtherButton() const { return m_openOtherButton; }

    // Rebuilds the shelf from the recent notebooks, keeping the selected notebook selected.
    void reload();
    // A picture of the cover file no larger than 360 on its longer side; null when the file
    // cannot be decoded. Decoded once per file path and modification date.
    QImage thumbnailForImageAtPath(const QString &path);
    // Whether covers are still being decoded for the shelf: until each is ready, its book shows
    // its cloth.
    bool coversPending() const { return !m_pendingCovers.isEmpty(); }
    void updateButtons();
    // Stores the picture as the notebook's cover and shows it, or tells the user why not.
    void setCoverImage(const QString &imagePath, const ULShelfBook &book);
    // Whether a menu item may be chosen now, by the action it carries (ULActionName).
    Q_INVOKABLE bool validateMenuItem(QAction *item) const;

    // Brings the window up in front; creates nothing.
    void showWindow();
    // Takes the window off the screen without closing anything.
    void hideWindow();

    void shelfViewOpenBook(ULShelfView *view, const ULShelfBook &book) override;
    void shelfViewDidDropImageAtPath(ULShelfView *view, const QString &imagePath,
                                     const ULShelfBook &book) override;
    void shelfViewSelectionDidChange(ULShelfView *view) override;

public slots:
    void changeMode();
    void newProject();
    void openOther();
    void openSelected();
    void chooseCover();
    void removeCover();
    void revealSelected();
    void removeSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    // The window's column, top to bottom: the bar with the title and the way books stand, the
    // shelf in its scroller, the bar of buttons.
    void buildTopBar(QVBoxLayout *column);
    void buildShelf(QVBoxLayout *column);
    void buildBottomBar(QVBoxLayout *column);
    QPushButton *buttonWithTitle(const QString &title, const QRect &frame,
                                 void (ULLibraryWindowController::*action)());
    QMenu *buildContextMenu();
    void shelfAreaDidResize();
    void placeEdgeWidgets();

    // Decodes the cover off the window's thread, and shows it on the books that wear it.
    void requestCover(const QString &path, const QString &key);
    void coverDecoded(const QString &key, const QImage &image);

    QMainWindow *m_window = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_openOtherButton = nullptr;
    ULSegmentedControl *m_modeControl = nullptr;
    ULShelfView *m_shelfView = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    ULWoodBarView *m_topBar = nullptr;
    ULWoodBarView *m_bottomBar = nullptr;
    QMenu *m_contextMenu = nullptr;
    ULFrameAutosave *m_frameAutosave = nullptr;
    ULLibraryDelegate *m_delegate = nullptr;
    QHash<QString, QImage> m_thumbnails;
    QSet<QString> m_pendingCovers;
    // The cover version each book of the shelf wears, by the notebook's path.
    QHash<QString, QString> m_coverKeys;
    // Two covers at a time at most, and never more than the machine has cores.
    QThreadPool m_coverPool;
};
