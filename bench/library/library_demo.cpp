// Shows the library over a few throw-away notebooks: cloth covers, a picture cover and a missing
// notebook. Opening a book shows a stand-in notebook window and hides the library; closing that
// window brings the library back, as the application does.
//   library_demo [--spines] [--select N] [--drop N] [--empty] [--auto-close]
// --auto-close closes each stand-in notebook window two seconds after it opens.
#include "ULLibraryDelegate.h"
#include "ULLibraryWindowController.h"
#include "ULPreferences.h"
#include "ULProject.h"
#include "ULRecentProjects.h"
#include "ULShelfView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

class DemoNotebookWindow : public QLabel
{
public:
    // Called from within the close event. It may be left empty.
    std::function<void()> closed;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The base class accepts the event first. The callback then runs while this window still
        // exists and is still visible, so the library is back on screen before this window goes
        // and the application never lacks a visible window, which would end it.
        QLabel::closeEvent(event);
        if (closed)
            closed();
    }
};

class DemoDelegate : public ULLibraryDelegate
{
public:
    // Not owned, and used without a check by openNotebook(): main() has to set it before a book
    // can be opened.
    ULLibraryWindowController *library = nullptr;
    bool autoClose = false;

    void newProject() override { std::puts("newProject"); }
    void openProject() override { std::puts("openProject"); }
    // Returns false for a folder that is not a notebook, such as the missing one on the shelf,
    // before anything is shown or hidden.
    bool openNotebook(const QString &folder) override
    {
        std::printf("openNotebook %s\n", qPrintable(folder));
        if (!ULProject::isNotebookFolder(folder))
            return false;
        // Has no parent, so Qt::WA_DeleteOnClose is what frees it. The callback captures this
        // delegate, which therefore has to outlive the window.
        auto *window = new DemoNotebookWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setText(folder);
        window->resize(500, 300);
        window->closed = [this] {
            library->reload();
            library->showWindow();
        };
        window->show();
        // The window is the context object of the timer: if it is closed and deleted by hand
        // within the two seconds, the call is dropped.
        if (autoClose)
            QTimer::singleShot(2000, window, &QWidget::close);
        // The folder is recorded before the reload so that the shelf is rebuilt from the updated
        // list. The library is hidden last, once the notebook window is up.
        ULRecentProjects::addFolder(folder);
        library->reload();
        library->hideWindow();
        return true;
    }
};

// Returns the folder path even when the notebook could not be made or its author not saved, so the
// caller's list keeps its length and its positions.
QString makeNotebook(const QString &root, const QString &name, const QString &title,
                     const QString &author)
{
    const QString folder = root + u'/' + name;
    auto project = ULProject::createNotebook(folder, title);
    if (!project)
        return folder;
    project->setAuthor(author);
    if (!project->saveMetadata())
        qWarning("library-demo: the notebook %s keeps no author", qPrintable(folder));
    return folder;
}

// The sun is centred at x = 450, the middle of the 900-pixel width, so it survives a crop to the
// centre. It spans y = 200 to 320 and stays clear of the dark band starting at 330.
QString makePicture(const QString &root)
{
    // A landscape picture, wider than a cover, so the crop to its centre shows.
    QImage image(900, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 500);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(0.6, QColor(240, 170, 90));
    sky.setColorAt(1, QColor(60, 40, 30));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 230, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(450, 260), 60, 60);
    painter.setBrush(QColor(30, 30, 40));
    painter.drawRect(0, 330, 900, 170);
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString path = root + QStringLiteral("/Phare au soir.PNG");
    image.save(path, "PNG");
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool spines = args.contains(QStringLiteral("--spines"));
    const bool empty = args.contains(QStringLiteral("--empty"));
    // Gives -1 when the option is absent or is the last argument, which the callers take as "not
    // asked for". Text that is not a number gives 0, so "--select x" selects the first book.
    const auto number = [&](const QString &option) {
        const qsizetype at = args.indexOf(option);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toLongLong() : -1;
    };

    QTemporaryDir root;
    // Empties the stored list, so the shelf holds only the folders added below, or none with
    // --empty.
    ULPreferences::remove(QString::fromLatin1(ULRecentProjects::PreferenceKey));
    // Written on every start, so a run without --spines also undoes the mode an earlier run
    // stored.
    ULPreferences::setValue(QString::fromLatin1(ULLibraryWindowController::SpineModePreferenceKey),
                            spines);
    if (!empty) {
        // Positions matter: the entry at index 1 receives the picture cover below. The fifth is a
        // bare path that is never created, which makes it the missing notebook. Empty titles and
        // authors are there on purpose, to show books without them.
        const QStringList folders = {
            makeNotebook(root.path(), QStringLiteral("rivage"),
                         QStringLiteral("Le Rivage des brumes"), QStringLiteral("Anne Ferrand")),
            makeNotebook(root.path(), QStringLiteral("phare"), QStringLiteral("Le Phare"),
                         QStringLiteral("Anne Ferrand")),
            makeNotebook(root.path(), QStringLiteral("hiver"),
                         QStringLiteral("Un hiver très long au bord du lac gelé de Saint-Point"),
                         QString()),
            makeNotebook(root.path(), QStringLiteral("Carnet de voyage"), QString(), QString()),
            root.path() + QStringLiteral("/cle-usb/Les Oiseaux de passage"),
            makeNotebook(root.path(), QStringLiteral("marge"), QStringLiteral("La Marge"),
                         QStringLiteral("Paul Henry Marchetti de la Tour")),
            makeNotebook(root.path(), QStringLiteral("nuit"), QStringLiteral("Nuit blanche"),
                         QStringLiteral("J. Morel")),
            makeNotebook(root.path(), QStringLiteral("ete"), QStringLiteral("L'Été indien"),
                         QStringLiteral("Claire Dumas")),
        };
        if (!ULProject::setCoverImageFromPath(makePicture(root.path()), folders.at(1)))
            qWarning("library-demo: the second notebook has no cover");
        // Stored most recent first: add them backwards so they stand in the order above.
        for (qsizetype i = folders.size() - 1; i >= 0; --i)
            ULRecentProjects::addFolder(folders.at(i));
    }

    DemoDelegate delegate;
    ULLibraryWindowController library;
    // The delegate and the library refer to each other, so both links are made before the window
    // is shown and a book can be opened.
    delegate.library = &library;
    delegate.autoClose = args.contains(QStringLiteral("--auto-close"));
    library.setDelegate(&delegate);
    library.reload();
    // Comes after reload() because the value is an index into the books on the shelf. Negative
    // values are ignored.
    if (const qint64 select = number(QStringLiteral("--select")); select >= 0)
        library.shelfView()->setSelectedIndex(select);
    // Sets the drop mark directly, so it can be looked at without a drag under way.
    if (const qint64 drop = number(QStringLiteral("--drop")); drop >= 0) {
        library.shelfView()->setDropIndex(drop);
        library.shelfView()->update();
    }
    library.window()->move(40, 40);
    library.showWindow();
    return app.exec();
}
