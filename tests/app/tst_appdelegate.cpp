/*
 * Drives the application delegate from launch to quit, with real windows on notebooks made in a
 * temporary folder. Alerts, file panels, the import preview, quitting and process starting are
 * replaced by callbacks, so a test supplies the writer's answers and records what was asked. init
 * and cleanup give each test a fresh folder, empty records and no remembered notebooks. Tests that
 * change permissions or user id put them back before they check results, since a failing check
 * leaves the function at once.
 */
#include "ULAlert.h"
#include "ULAppDelegate.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULImportPreviewDialog.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULPageTextView.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULRecentProjects.h"
#include "ULResponderChain.h"
#include "ULSpellingUnderliner.h"
#include "ULTestFiles.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// A slot with a "_data" twin runs once for each row of it, with init and cleanup around each row.
class tst_AppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void launchWithNothingShowsLibrary();
    void projetMdOpensItsFolderOnce();
    void missingNotebook_data();
    void missingNotebook();
    void plainFolderConversion_data();
    void plainFolderConversion();
    void openErrorIsShown();
    void newNotebookPanel();
    void openPanel();
    void importManuscriptShowsTheCutFirst();
    void importManuscriptIntoTheOpenNotebook();
    void quitWithPagesSaved();
    void relaunchRemembersAndStartsShell_data();
    void relaunchRemembersAndStartsShell();
    void reopenAfterRelaunch();
    void closingLastWindowBringsLibraryBack();
    void spellingWorksAgainAfterTheWindowsClosed();
    void sameNotebookThroughLinks_data();
    void sameNotebookThroughLinks();
    void unreadableFolder_data();
    void unreadableFolder();
    void burstOfRequestsOneAlertAtATime_data();
    void burstOfRequestsOneAlertAtATime();
    void quitAgainWhileAsking();
    void preferencesWindowHasNoMenuBar();
    void everyMenuItemHasAReceiver();
    void pageFileOpensItsNotebookAtIt_data();
    void pageFileOpensItsNotebookAtIt();
    void newWindowsCascade();
    void reopenAfterEverythingMinimisedRestoresTheLibrary();

private:
    QString makeNotebook(const QString &name);
    std::unique_ptr<ULAppDelegate> launch();

    // Made in init and deleted in cleanup, which also removes the folder and all that the test
    // wrote in it.
    QTemporaryDir *m_dir = nullptr;
    // The alerts asked for through the runner set in init, in order. Tests that install a runner
    // of their own fill this list only if that runner does so.
    QList<ULAlert> m_alerts;
    // Answers to give to the coming alerts, first one first; once it is empty, an alert gets the
    // first button.
    QList<int> m_answers;
    // How often the delegate asked to quit; the quitter set in launch counts instead of ending the
    // test process.
    int m_quits = 0;
};

// The tests compare French texts word for word, so the language is fixed here. The two preference
// keys outlive a test, and are removed so that neither the shelf nor the reopening list carries
// over to the next one.
void tst_AppDelegate::init()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    ULPreferences::remove(QLatin1String(ULRecentProjects::PreferenceKey));
    ULPreferences::remove(QLatin1String(ULAppDelegate::ReopenProjectsKey));
    m_dir = new QTemporaryDir;
    m_alerts.clear();
    m_answers.clear();
    m_quits = 0;
    // Answers in place of the writer, so no alert waits for a click. An alert that a test did not
    // expect is still recorded, and shows up in its count of m_alerts.
    ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
        m_alerts.append(alert);
        return m_answers.isEmpty() ? int(ULAlert::FirstButton) : m_answers.takeFirst();
    });
}

void tst_AppDelegate::cleanup()
{
    // The runners refer to this object or to locals of the test that has just ended, so they must
    // not stay installed.
    ULAlert::setRunner(nullptr);
    ULPanels::setSaveRunner(nullptr);
    ULPanels::setOpenRunner(nullptr);
    delete m_dir;
}

// Gives the notebook's path, which is also the form the shelf is compared with, or an empty string
// when it could not be created.
QString tst_AppDelegate::makeNotebook(const QString &name)
{
    const QString folder = m_dir->filePath(name);
    return ULProject::createNotebook(folder, name) ? folder : QString();
}

// A delegate that can neither end the test process nor start another one. Only the first launch
// step runs here; a test that needs the library or the reopening of notebooks calls
// applicationDidFinishLaunching itself, and may set preferences or another process starter before
// that.
std::unique_ptr<ULAppDelegate> tst_AppDelegate::launch()
{
    auto delegate = std::make_unique<ULAppDelegate>();
    delegate->setQuitter([this] { ++m_quits; });
    delegate->setProcessStarter([](const QString &, const QStringList &) { return true; });
    delegate->applicationWillFinishLaunching();
    return delegate;
}

void tst_AppDelegate::launchWithNothingShowsLibrary()
{
    auto delegate = launch();
    delegate->applicationDidFinishLaunching();
    QVERIFY(delegate->projectWindows().isEmpty());
    QVERIFY(delegate->library());
    QVERIFY(delegate->library()->window()->isVisible());

    // Opening a notebook hides the library and puts the notebook on the shelf.
    const QString folder = makeNotebook(u"Le phare"_qs);
    QVERIFY(delegate->openNotebook(folder));
    QVERIFY(!delegate->library()->window()->isVisible());
    // init emptied the shelf, so this notebook must be its one entry.
    QCOMPARE(ULRecentProjects::folderPaths(), QStringList{folder});
}

// Three spellings of one notebook, its projet.md, a path that goes down into Livre and back up,
// and projet.md again, must all succeed and still leave a single window.
void tst_AppDelegate::projetMdOpensItsFolderOnce()
{
    const QString folder = makeNotebook(u"Carnet"_qs);
    auto delegate = launch();
    QVERIFY(delegate->openNotebook(folder + u"/projet.md"_qs));
    QCOMPARE(delegate->projectWindows().size(), 1);
    QCOMPARE(delegate->projectWindows().first()->project()->folderPath(), folder);
    QVERIFY(delegate->openNotebook(folder + u"/Livre/.."_qs));
    QVERIFY(delegate->openNotebook(folder + u"/projet.md"_qs));
    QCOMPARE(delegate->projectWindows().size(), 1);
    QVERIFY(m_alerts.isEmpty());
}

void tst_AppDelegate::missingNotebook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("keptInList");

    // The answer is the button pressed in the alert. Only the second button, "Retirer de la
    // liste", may take the path off the shelf.
    QTest::newRow("unplugged stick, OK") << "missing" << int(ULAlert::FirstButton) << true;
    QTest::newRow("unplugged stick, remove") << "missing" << int(ULAlert::SecondButton) << false;
    // A Markdown file is a page, which opens its notebook (pageFileOpensItsNotebookAtIt).
    QTest::newRow("a file that is no page") << "file" << int(ULAlert::FirstButton) << true;
}

void tst_AppDelegate::missingNotebook()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(bool, keptInList);
    const QString path = m_dir->filePath(kind == u"file" ? u"Brouillon.txt"_qs : u"Perdu"_qs);
    // An empty file is enough: what matters is that something exists at the path and is not a
    // folder. For the other kind nothing is created.
    if (kind == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The path is put on the shelf first, so that the check at the end can tell an entry that was
    // kept from one that was removed.
    ULRecentProjects::addFolder(path);
    auto delegate = launch();
    // Read by the runner when the alert comes up, so it has to be set before the notebook is
    // opened.
    m_answers = {answer};
    QVERIFY(!delegate->openNotebook(path));
    QCOMPARE(m_alerts.size(), 1);
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(m_alerts[0].messageText, u"Le carnet « "_qs + name + u" » est introuvable"_qs);
    QCOMPARE(
        m_alerts[0].informativeText,
        u"Le dossier "_qs + path +
            u" n'existe pas ou plus. S'il est sur une clé USB, branchez-la puis réessayez."_qs);
    QCOMPARE(m_alerts[0].buttons, (QStringList{u"OK"_qs, u"Retirer de la liste"_qs}));
    QCOMPARE(ULRecentProjects::folderPaths().contains(path), keptInList);
    QVERIFY(delegate->projectWindows().isEmpty());
}

void tst_AppDelegate::plainFolderConversion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("converted");
    QTest::newRow("make it a notebook") << int(ULAlert::FirstButton) << true;
    QTest::newRow("cancel") << int(ULAlert::SecondButton) << false;
}

// A folder with a page in it but no projet.md. openNotebook must ask first, and its result follows
// the answer: true with one window when the folder is converted, false with none when the writer
// cancels.
void tst_AppDelegate::plainFolderConversion()
{
    QFETCH(int, answer);
    QFETCH(bool, converted);
    const QString folder = m_dir->filePath(u"Brouillons"_qs);
    QVERIFY(QDir().mkpath(folder + u"/Livre"_qs));
    QFile page(folder + u"/Livre/Début.md"_qs);
    // The byte count must be positive, so a failed write stops the test here rather than at the
    // comparison of the content below.
    QVERIFY(page.open(QIODevice::WriteOnly) && page.write("mon début") > 0);
    page.close();
    auto delegate = launch();
    m_answers = {answer};
    QCOMPARE(delegate->openNotebook(folder), converted);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].messageText, u"« Brouillons » n'est pas encore un carnet"_qs);
    QCOMPARE(m_alerts[0].buttons, (QStringList{u"En faire un carnet"_qs, u"Annuler"_qs}));
    // Checked on the disk as well as by the window count: cancelling must leave the folder a plain
    // one.
    QCOMPARE(ULProject::isNotebookFolder(folder), converted);
    QCOMPARE(delegate->projectWindows().size(), converted ? 1 : 0);
    if (converted)
        QCOMPARE(delegate->projectWindows().first()->project()->title(), u"Brouillons"_qs);
    // The writer's page is never touched.
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll(), QByteArray("mon début"));
    QCOMPARE(QDir(folder + u"/Livre"_qs).entryList(QDir::Files), QStringList{u"Début.md"_qs});
}

void tst_AppDelegate::openErrorIsShown()
{
    const QString folder = m_dir->filePath(u"Abîmé"_qs);
    QVERIFY(QDir().mkpath(folder));
    QFile metadata(folder + u"/projet.md"_qs);
    // A lone E9 is "é" in Latin-1 but no valid UTF-8: it announces two more bytes, and here a "t"
    // or the end of the file follows. The file exists, so the folder passes for a notebook and the
    // failure comes from reading it.
    QVERIFY(metadata.open(QIODevice::WriteOnly) && metadata.write("titre: \xE9t\xE9") > 0);
    metadata.close();
    auto delegate = launch();
    QVERIFY(!delegate->openNotebook(folder));
    QCOMPARE(m_alerts.size(), 1);
    // EILSEQ is the system's error for an illegal byte sequence. Its text is taken from strerror
    // rather than written out, since the wording depends on the system and its locale.
    QCOMPARE(m_alerts[0].messageText, QString::fromLocal8Bit(strerror(EILSEQ)));
    QVERIFY(delegate->projectWindows().isEmpty());
}

void tst_AppDelegate::newNotebookPanel()
{
    std::optional<ULPanels::SaveOptions> seen;
    QString answer = m_dir->filePath(u"Mon roman"_qs);
    // The answer is captured by reference, so changing it further down makes the same runner name
    // another place on the next call.
    ULPanels::setSaveRunner([&](const ULPanels::SaveOptions &options, QWidget *) {
        seen = options;
        return std::optional<QString>(answer);
    });
    auto delegate = launch();
    delegate->newProject();
    QVERIFY(seen);
    QCOMPARE(seen->title, u"Nouveau carnet"_qs);
    QCOMPARE(seen->prompt, u"Créer"_qs);
    QCOMPARE(seen->nameFieldLabel, u"Nom du carnet :"_qs);
    // The panel's suggested name, which comes from the delegate; the path that the runner gives
    // back plays no part in it.
    QCOMPARE(seen->nameFieldValue, u"Mon roman"_qs);
    QCOMPARE(delegate->projectWindows().size(), 1);
    QCOMPARE(delegate->projectWindows().first()->project()->title(), u"Mon roman"_qs);
    QVERIFY(QFile::exists(answer + u"/Livre/01 - Chapitre 1.md"_qs));

    // A file in the way: the error is shown, nothing opens.
    answer = m_dir->filePath(u"fichier"_qs);
    QFile blocker(answer);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    delegate->newProject();
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].messageText, u"« fichier » est un fichier, pas un dossier."_qs);
    // Still the window of the first notebook: the failed creation added none.
    QCOMPARE(delegate->projectWindows().size(), 1);

    // Cancelled: nothing at all.
    ULPanels::setSaveRunner(
        [](const ULPanels::SaveOptions &, QWidget *) { return std::optional<QString>(); });
    delegate->newProject();
    // The count is unchanged since the blocked attempt, so cancelling raised no alert of its own.
    QCOMPARE(m_alerts.size(), 1);
}

// The import runs twice with the same runners. The first time the preview is refused, and the save
// panel must not have been reached; the second time it is accepted, and the notebook is written at
// the place that the save panel gives.
void tst_AppDelegate::importManuscriptShowsTheCutFirst()
{
    std::optional<ULPanels::OpenOptions> asked;
    ULPanels::setOpenRunner([&](const ULPanels::OpenOptions &options, QWidget *) {
        asked = options;
        return std::optional<QString>(QStringLiteral(UL_FIXTURES_DIR "/import/manuscrit.docx"));
    });
    const QString answer = m_dir->filePath(u"Le Phare"_qs);
    std::optional<ULPanels::SaveOptions> saved;
    bool writtenBeforeNamed = false;
    ULPanels::setSaveRunner([&](const ULPanels::SaveOptions &options, QWidget *) {
        // Nothing is written before the writer has seen the cut and named the notebook.
        writtenBeforeNamed = QFile::exists(answer);
        saved = options;
        return std::optional<QString>(answer);
    });
    QStringList shown;
    bool accept = false;
    // The rows are copied before the rule changes, so they show the default cut into three
    // chapters. The page-break rule then gives four entries in Livre, which is how the last check
    // tells that the choice made in the preview was followed.
    ULImportPreviewDialog::setRunner([&](ULImportPreviewDialog &preview) {
        shown = preview.rows();
        preview.setRule(ULSplitRule::PageBreaks);
        return accept;
    });
    auto delegate = launch();

    // Cancelled in the preview: no panel, nothing written.
    delegate->importManuscript();
    QVERIFY(asked);
    QCOMPARE(asked->filterName, u"Manuscrits (DOCX, ODT, EPUB, Markdown, texte)"_qs);
    QVERIFY(asked->allowedExtensions.contains(u"docx"_qs));
    // Waits, with the event loop running, because the preview may come up after importManuscript
    // has returned.
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown, (QStringList{u"1. L'arrivée — 44 mots"_qs, u"2. La tempête — 16 mots"_qs,
                                 u"3. Le gardien — 7 mots"_qs}));
    QVERIFY(!saved);

    accept = true;
    delegate->importManuscript();
    QTRY_COMPARE(delegate->projectWindows().size(), 1);
    // cleanup does not reset this runner, and it refers to locals of this test, so it is removed
    // as soon as the import is done.
    ULImportPreviewDialog::setRunner(nullptr);
    QVERIFY(saved);
    // The save runner looked for the folder at the moment it was asked for a name, so this covers
    // everything done up to then.
    QVERIFY(!writtenBeforeNamed);
    QCOMPARE(saved->nameFieldValue, u"Le Phare"_qs);
    QCOMPARE(delegate->projectWindows().first()->project()->author(), u"Anne Martin"_qs);
    // The rule chosen in the preview made the chapters.
    QCOMPARE(ULTestFiles::entries(answer + u"/Livre"_qs).size(), 4);
}

void tst_AppDelegate::openPanel()
{
    const QString folder = makeNotebook(u"Ouessant"_qs);
    std::optional<ULPanels::OpenOptions> seen;
    ULPanels::setOpenRunner([&](const ULPanels::OpenOptions &options, QWidget *) {
        seen = options;
        // The panel answers with the notebook's projet.md, not its folder, so the single window
        // below also shows that the file leads to its notebook.
        return std::optional<QString>(folder + u"/projet.md"_qs);
    });
    auto delegate = launch();
    delegate->openProject();
    QVERIFY(seen);
    QCOMPARE(seen->title, u"Ouvrir un carnet"_qs);
    QCOMPARE(seen->message, u"Choisissez le dossier d'un carnet, ou son fichier projet.md."_qs);
    QVERIFY(seen->canChooseFiles && seen->canChooseDirectories);
    QCOMPARE(seen->allowedExtensions, QStringList{u"md"_qs});
    QCOMPARE(delegate->projectWindows().size(), 1);
}

void tst_AppDelegate::importManuscriptIntoTheOpenNotebook()
{
    const QString folder = makeNotebook(u"Le phare"_qs);
    // A page with known content, compared byte for byte after the import to show that the chapters
    // brought in did not overwrite it.
    QVERIFY(ULTestFiles::writeBytes(folder + u"/Livre/01 - Avant.md"_qs,
                                    QByteArray("Ce qui était là.\n")));
    ULPanels::setOpenRunner([](const ULPanels::OpenOptions &, QWidget *) {
        return std::optional<QString>(QStringLiteral(UL_FIXTURES_DIR "/import/manuscrit.docx"));
    });
    bool saveAsked = false;
    ULPanels::setSaveRunner([&](const ULPanels::SaveOptions &, QWidget *) {
        saveAsked = true;
        // An empty answer stands for a cancelled panel. The flag is what counts: an import into an
        // open notebook has no new one to name, so the panel must not be asked for at all.
        return std::optional<QString>();
    });
    bool offered = false;
    QString opening;
    ULImportPreviewDialog::setRunner([&](ULImportPreviewDialog &preview) {
        // isHidden tells whether the widget itself was hidden. isVisible would also be false for
        // as long as the dialog around it is not on screen.
        offered = !preview.findChild<QWidget *>(u"IntoOpenNotebook"_qs)->isHidden();
        // The pane shows the opening of the chapter chosen in the list.
        preview.selectChapter(1);
        // Chapters count from 0, so index 1 is the second one, "La tempête", and the text must
        // begin with its heading.
        opening = preview.shownOpening();
        preview.setIntoOpenNotebook(true);
        return true;
    });
    // Taken after the extra page was written and before the import, so the three entries added
    // later are the chapters of the default cut.
    const QStringList before = ULTestFiles::entries(folder + u"/Livre"_qs);
    auto delegate = launch();
    QVERIFY(delegate->openNotebook(folder));
    ULProjectWindowController *controller = delegate->projectWindows().constFirst();
    // The notebook's window is made active before the import begins, and the next line waits until
    // the window system has confirmed it.
    QApplication::setActiveWindow(controller->window());
    QVERIFY(QTest::qWaitForWindowActive(controller->window()));

    delegate->importManuscript();
    QTRY_VERIFY(offered);
    ULImportPreviewDialog::setRunner(nullptr);
    QVERIFY(opening.startsWith(u"# La tempête\n\n"_qs));
    // No new notebook: the chapters follow the Book, whose page is untouched.
    QTRY_COMPARE(ULTestFiles::entries(folder + u"/Livre"_qs).size(), before.size() + 3);
    QVERIFY(!saveAsked);
    QCOMPARE(delegate->projectWindows().size(), 1);
    QCOMPARE(ULTestFiles::readBytes(folder + u"/Livre/01 - Avant.md"_qs),
             QByteArray("Ce qui était là.\n"));
    // The first page brought in is the one shown.
    QTRY_VERIFY(controller->pageEditor()->currentItem() &&
                controller->pageEditor()->currentItem()->filePath().contains(u"02 - "_qs));
}

// Nothing was typed in either notebook, so quitting has nothing to ask. The reopening list must be
// absent too: a plain quit, unlike a relaunch, leaves no notebooks to bring back.
void tst_AppDelegate::quitWithPagesSaved()
{
    auto delegate = launch();
    QVERIFY(delegate->openNotebook(makeNotebook(u"Un"_qs)));
    QVERIFY(delegate->openNotebook(makeNotebook(u"Deux"_qs)));
    delegate->terminate();
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(m_quits, 1);
    QVERIFY(!ULPreferences::contains(QLatin1String(ULAppDelegate::ReopenProjectsKey)));
}

void tst_AppDelegate::relaunchRemembersAndStartsShell_data()
{
    QTest::addColumn<QStringList>("notebooks");
    // The names are out of alphabetical order, so opening order and name order differ.
    QTest::newRow("two notebooks in opening order") << QStringList{"B", "A"};
    QTest::newRow("no notebook") << QStringList{};
}

void tst_AppDelegate::relaunchRemembersAndStartsShell()
{
    QFETCH(QStringList, notebooks);
    auto delegate = launch();
    QStringList folders;
    for (const QString &name : notebooks) {
        folders << makeNotebook(name);
        QVERIFY(delegate->openNotebook(folders.last()));
    }
    QString program;
    QStringList arguments;
    // Replaces the starter set in launch, to catch the command instead of dropping it.
    delegate->setProcessStarter([&](const QString &p, const QStringList &a) {
        program = p;
        arguments = a;
        return true;
    });
    delegate->relaunch();
    QCOMPARE(m_quits, 1);
    // The key must exist even for the row without notebooks, where the list has no entries.
    // reopenAfterRelaunch covers what the next launch does with such a list.
    QVERIFY(ULPreferences::contains(QLatin1String(ULAppDelegate::ReopenProjectsKey)));
    QCOMPARE(ULPreferences::list(QLatin1String(ULAppDelegate::ReopenProjectsKey))
                 .value_or(QVariantList())
                 .size(),
             folders.size());
    QCOMPARE(program, u"/bin/sh"_qs);
    QCOMPARE(arguments.size(), 3);
    QCOMPARE(arguments[0], u"-c"_qs);
    // kill -0 sends no signal and only tells whether the process still exists. The shell thus
    // waits for this process to end, for at most 100 turns of 0.2 seconds, about 20 seconds,
    // before it starts the program again.
    QCOMPARE(arguments[1], u"i=0; while kill -0 %1 2>/dev/null && [ $i -lt 100 ]; do sleep 0.2; "
                           u"i=$((i+1)); done; exec \"$0\""_qs.arg(::getpid()));
    // With sh -c, the first argument after the script becomes $0. The program's path reaches exec
    // that way without being pasted into the script, so spaces or quotes in it need no escaping.
    QCOMPARE(arguments[2], QCoreApplication::applicationFilePath());
}

void tst_AppDelegate::reopenAfterRelaunch()
{
    const QString kept = makeNotebook(u"Gardé"_qs);
    // One notebook that exists, one folder that does not, and a number in place of a path. Only
    // the first may open a window, and the other two must not stop it.
    ULPreferences::setValue(QLatin1String(ULAppDelegate::ReopenProjectsKey),
                            QVariantList{kept, m_dir->filePath(u"Disparu"_qs), 42});
    auto delegate = launch();
    delegate->applicationDidFinishLaunching();
    // The list serves once: left in place, it would open the same notebooks again at every later
    // launch.
    QVERIFY(!ULPreferences::contains(QLatin1String(ULAppDelegate::ReopenProjectsKey)));
    QCOMPARE(delegate->projectWindows().size(), 1);
    QCOMPARE(delegate->projectWindows().first()->project()->folderPath(), kept);
    QVERIFY(m_alerts.isEmpty()); // a vanished notebook is skipped without a word
    // With a notebook reopened, the library has not even been created.
    QVERIFY(!delegate->library());

    // An empty list: removed, nothing opened, the library instead.
    ULPreferences::setValue(QLatin1String(ULAppDelegate::ReopenProjectsKey), QStringList{});
    // A new delegate, because the first one has already been through its launch. It has no windows
    // of its own yet, so the library must appear.
    auto second = launch();
    second->applicationDidFinishLaunching();
    QVERIFY(!ULPreferences::contains(QLatin1String(ULAppDelegate::ReopenProjectsKey)));
    QVERIFY(second->library() && second->library()->window()->isVisible());
}

void tst_AppDelegate::closingLastWindowBringsLibraryBack()
{
    auto delegate = launch();
    delegate->applicationDidFinishLaunching();
    QVERIFY(delegate->openNotebook(makeNotebook(u"Seul"_qs)));
    QVERIFY(!delegate->library()->window()->isVisible());
    delegate->projectWindows().first()->window()->close();
    // The controller may leave the list only after close has returned, hence the wait. The library
    // is checked once the list is empty.
    QTRY_VERIFY(delegate->projectWindows().isEmpty());
    QVERIFY(delegate->library()->window()->isVisible());
}

// Closing the last window lets go of its dictionary; the next window opens it again.
void tst_AppDelegate::spellingWorksAgainAfterTheWindowsClosed()
{
    const QString folder = makeNotebook(u"Orthographe"_qs);
    // The word goes in the chapter a new notebook opens at.
    const QString chapters = folder + u"/Livre"_qs;
    // Sorted by name, so the first file is the first chapter. The word has to be in the page that
    // the window shows, since only that page's underlines are read below.
    const QString first = QDir(chapters).entryList({u"*.md"_qs}, QDir::Files, QDir::Name).value(0);
    QVERIFY(!first.isEmpty());
    QVERIFY(ULTestFiles::writeBytes(chapters + u'/' + first, "La maison zqvbnmwtr du port.\n"));
    auto delegate = launch();
    delegate->applicationDidFinishLaunching();
    // The first round opens and closes the last window; the second repeats the same checks on a
    // window made after that.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(delegate->openNotebook(folder));
        ULSpellingUnderliner *spelling =
            delegate->projectWindows().first()->editorView()->textView()->spelling();
        // Without a dictionary no word can be underlined, so the test is skipped rather than
        // failed on such a machine.
        if (!spelling->isAvailable())
            QSKIP("no French dictionary (hunspell-fr) on this machine");
        spelling->checkNow();
        // "La maison " takes positions 0 to 9, so the invented word starts at 10, and it is 9
        // letters long. The other words are French and stay unmarked.
        QCOMPARE(spelling->underlinedWords(), QList<ULTextRange>({{10, 9}}));
        delegate->projectWindows().first()->window()->close();
        QTRY_VERIFY(delegate->projectWindows().isEmpty());
        // Objects given to deleteLater are destroyed only when this event reaches them, and
        // processEvents alone may leave it pending. Sending it here makes sure they are gone
        // before the next round opens a window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(delegate->library()->window()->isVisible());
    }
}

void tst_AppDelegate::sameNotebookThroughLinks_data()
{
    // Paths opened one after the other, relative to the temporary folder; "Carnet" is the
    // notebook, "Lien" a link to it, "Lien du lien" a link to the link, "Dossier" a link to the
    // folder that holds it.
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("real path, link, link to the link")
        << QStringList{"Carnet", "Lien", "Lien du lien"};
    QTest::newRow("link first, then the real path") << QStringList{"Lien", "Carnet"};
    QTest::newRow("projet.md through a link") << QStringList{"Carnet", "Lien/projet.md"};
    QTest::newRow("through a linked parent") << QStringList{"Dossier/Carnet", "Carnet"};
}

void tst_AppDelegate::sameNotebookThroughLinks()
{
    QFETCH(QStringList, opened);
    const QString folder = makeNotebook(u"Carnet"_qs);
    QVERIFY(QFile::link(folder, m_dir->filePath(u"Lien"_qs)));
    // QFile::link takes the target first and the new link second, so this link leads to the other
    // link and needs two steps to reach the notebook.
    QVERIFY(QFile::link(m_dir->filePath(u"Lien"_qs), m_dir->filePath(u"Lien du lien"_qs)));
    // A link inside the temporary folder that leads back to that folder: "Dossier/Carnet" is the
    // notebook with the link in the middle of the path, not at its end.
    QVERIFY(QFile::link(m_dir->path(), m_dir->filePath(u"Dossier"_qs)));
    auto delegate = launch();
    for (const QString &path : opened)
        QVERIFY(delegate->openNotebook(m_dir->filePath(path)));
    // Every open succeeded, yet the paths share one window. A comparison of the paths as text
    // would have given one for each.
    QCOMPARE(delegate->projectWindows().size(), 1);
    // The shelf keeps the path the writer first gave, once.
    QCOMPARE(ULRecentProjects::folderPaths(), QStringList{m_dir->filePath(opened.first())});
    QVERIFY(m_alerts.isEmpty());
}

void tst_AppDelegate::unreadableFolder_data()
{
    QTest::addColumn<bool>("notebook");
    QTest::addColumn<int>("mode");
    // Mode 0 takes away every right. The last row's 0111 is octal and leaves only the right to
    // pass through, so a file inside can be reached by name while listing the folder fails.
    QTest::newRow("notebook closed to us") << true << 0;
    QTest::newRow("plain folder closed to us") << false << 0;
    QTest::newRow("notebook that can be entered, not listed") << true << 0111;
}

void tst_AppDelegate::unreadableFolder()
{
    QFETCH(bool, notebook);
    QFETCH(int, mode);
    const QString folder = m_dir->filePath(u"Verrouillé"_qs);
    if (notebook)
        makeNotebook(u"Verrouillé"_qs);
    else
        QVERIFY(QDir().mkpath(folder + u"/Livre"_qs));
    // Both snapshots are taken while the folder can still be read, and compared once its rights
    // are back.
    const QMap<QString, QByteArray> before = ULTestFiles::filesOf(folder);
    const QStringList entriesBefore = ULTestFiles::entries(folder);
    const QByteArray native = QFile::encodeName(folder);
    // QTemporaryDir makes its folder for the owner alone. Other users need to pass through it
    // here, so that the refusal comes from the folder under test and not from its parent.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0);
    auto delegate = launch();
    // Root reads every folder: the opening runs as nobody, which the folder's mode shuts out.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        QVERIFY(::seteuid(65534) == 0);
    // The result is kept and checked further down. A check that failed here would leave the
    // function with the user id and the folder's mode still changed, which would upset the
    // following tests and the removal of the temporary folder.
    const bool opened = delegate->openNotebook(folder);
    if (asRoot)
        QVERIFY(::seteuid(0) == 0);
    QVERIFY(::chmod(native.constData(), 0755) == 0);

    QVERIFY(!opened);
    QVERIFY(delegate->projectWindows().isEmpty());
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].messageText, u"Le dossier « Verrouillé » ne peut pas être lu"_qs);
    QCOMPARE(m_alerts[0].informativeText,
             u"Umberleaf n'a pas pu lire le contenu du dossier "_qs + folder + u" ("_qs +
                 ULError::system(EACCES).description +
                 u"). Vérifiez ses droits d'accès, puis réessayez."_qs);
    // A single button: the folder exists, so unlike the alert for a missing notebook this one does
    // not offer to take it off the list.
    QCOMPARE(m_alerts[0].buttons, QStringList{u"OK"_qs});
    // Nothing in the folder was touched.
    QCOMPARE(ULTestFiles::entries(folder), entriesBefore);
    QCOMPARE(ULTestFiles::filesOf(folder), before);
}

void tst_AppDelegate::burstOfRequestsOneAlertAtATime_data()
{
    // folders: how many different missing folders the burst names; inOne: all in the first
    // request (one launch naming them all) rather than one a launch while the first alert is
    // up, as they would arrive in the alert's own event loop.
    QTest::addColumn<int>("folders");
    QTest::addColumn<bool>("inOne");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("4,000 launches for one unplugged stick")
        << 1 << false << QStringList{u"Le carnet « Débranché 1 » est introuvable"_qs};
    QTest::newRow("2,314 folders named by one launch")
        << 2314 << true << QStringList{u"2314 carnets sont introuvables"_qs};
    // The first alert names one folder. The launches that arrive meanwhile name the 2,313 others,
    // and the first one again, which has been reported already and is not counted twice.
    QTest::newRow("2,314 launches, each for another folder")
        << 2314 << false
        << QStringList{u"Le carnet « Débranché 1 » est introuvable"_qs,
                       u"2313 carnets sont introuvables"_qs};
}

void tst_AppDelegate::burstOfRequestsOneAlertAtATime()
{
    QFETCH(int, folders);
    QFETCH(bool, inOne);
    QFETCH(QStringList, titles);
    constexpr int Requests = 4000;
    // Numbers wrap after 2,314: request 2,313 names "Débranché 2314" and request 2,314 names
    // "Débranché 1" again. 4,000 requests therefore repeat many folders without adding new ones.
    const auto missing = [this](int i) {
        return m_dir->filePath(u"Débranché %1"_qs.arg(i % 2314 + 1));
    };
    auto delegate = launch();
    int depth = 0;
    int deepest = 0;
    // Starts at 1 because the request that raises the first alert is one of the 4,000.
    int sent = 1;
    QList<ULAlert> alerts;
    // depth counts the alerts open at the same moment. It rises on entry and falls on exit, so an
    // alert raised from inside another would take deepest to 2.
    ULAlert::setRunner([&](const ULAlert &alert, QWidget *) {
        ++depth;
        deepest = std::max(deepest, depth);
        alerts.append(alert);
        // The requests are sent while the first alert is still up. sent keeps its value between
        // alerts, so a second alert finds the burst already spent and sends nothing.
        if (depth == 1 && !inOne) {
            while (sent < Requests) {
                delegate->handleOpenRequest({missing(folders == 1 ? 0 : sent)});
                ++sent;
            }
        }
        --depth;
        return int(ULAlert::FirstButton);
    });
    QStringList first{missing(0)};
    // When the requests come one by one, inOne is false and the loop does not run, which leaves
    // the first request with a single folder.
    for (int i = 1; inOne && i < folders; ++i)
        first.append(missing(i));
    delegate->handleOpenRequest(first);
    QCOMPARE(deepest, 1);
    QStringList shown;
    for (const ULAlert &alert : alerts)
        shown.append(alert.messageText);
    QCOMPARE(shown, titles);
    if (folders > 1) {
        // The first folders by name, then how many more.
        const QString list = alerts.last().informativeText;
        QVERIFY2(list.startsWith(u"Ces dossiers n'existent pas ou plus :\n"_qs + m_dir->path()),
                 qPrintable(list));
        // One line break after the heading, one after each of the ten folders named, and one after
        // the line that counts the rest: 1 + 10 + 1 = 12.
        QCOMPARE(list.count(u'\n'), 12);
        // Ten folders are named, so 2,314 leave 2,304 and 2,313 leave 2,303. The row decides which
        // of the two applies.
        QVERIFY2(list.contains(u"\n… et 2304 autres\n"_qs) ||
                     list.contains(u"\n… et 2303 autres\n"_qs),
                 qPrintable(list));
    }
    QVERIFY(delegate->projectWindows().isEmpty());

    // Once the burst is over, the next request is handled at once.
    const QString folder = makeNotebook(u"Présent"_qs);
    // Shows that the burst left nothing behind that would hold back or swallow a later request.
    delegate->handleOpenRequest({folder});
    QCOMPARE(delegate->projectWindows().size(), 1);
}

void tst_AppDelegate::quitAgainWhileAsking()
{
    // A page that cannot be saved: its folder is closed to writing (as nobody, for root).
    const QString folder = makeNotebook(u"Figé"_qs);
    auto delegate = launch();
    QVERIFY(delegate->openNotebook(folder));
    // One typed letter makes the page differ from its file, so quitting has something to save.
    QTest::keyClicks(delegate->projectWindows().first()->editorView()->textView(), u"x"_qs);
    QVERIFY(delegate->projectWindows().first()->pageEditor()->isDirty());
    const QByteArray book = QFile::encodeName(folder + u"/Livre"_qs);
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    // 0555 lets the folder be read and entered but not written to, so saving the page in it fails.
    QVERIFY(::chmod(book.constData(), 0555) == 0);
    // A second Quit (a stop signal) comes while the program asks about the page.
    int depth = 0;
    int deepest = 0;
    // Each alert asks to quit again before it is answered. If terminate took such a request at
    // face value, it would raise a further alert inside this one, and deepest would show it.
    ULAlert::setRunner([&](const ULAlert &alert, QWidget *) {
        m_alerts.append(alert);
        deepest = std::max(deepest, ++depth);
        delegate->terminate();
        --depth;
        // The second button answers both alerts, and with it the quit goes through: m_quits must
        // end at 1, not one for each request.
        return int(ULAlert::SecondButton);
    });
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        QVERIFY(::seteuid(65534) == 0);
    delegate->terminate();
    // The user id and the folder's mode are put back before the results are looked at, so that a
    // failed check cannot leave them changed.
    if (asRoot)
        QVERIFY(::seteuid(0) == 0);
    QVERIFY(::chmod(book.constData(), 0755) == 0);
    // The page's error, then the one question; neither stacked on another.
    QCOMPARE(deepest, 1);
    QCOMPARE(m_alerts.size(), 2);
    QCOMPARE(m_alerts[0].messageText, u"Impossible d'enregistrer « Chapitre 1 »"_qs);
    QCOMPARE(m_alerts[1].messageText, u"Quitter sans enregistrer ?"_qs);
    QCOMPARE(m_quits, 1);
}

// Every action that a menu of the notebook window names, with the page being written, and every
// action of the sidebar's and the shelf's context menus reaches an object of the chain: an item
// that nobody answers would stay grey for good.
void tst_AppDelegate::everyMenuItemHasAReceiver()
{
    const QString folder = m_dir->filePath(u"Le Phare"_qs);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), folder));
    const QStringList before = ULTestFiles::entries(folder + u"/Livre"_qs);
    auto delegate = launch();
    QVERIFY(delegate->openNotebook(folder));
    ULProjectWindowController *controller = delegate->projectWindows().first();
    QWidget *window = controller->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A chapter is selected and its text has the focus, so the search for receivers starts from
    // the state a writer is in when using the menus.
    controller->sidebar()->selectFirstChapter();
    QVERIFY(controller->pageEditor()->currentItem());
    controller->editorView()->textView()->setFocus();
    QTRY_VERIFY(controller->editorView()->textView()->hasFocus());

    // Walks the menus from the given actions, adding the content of each submenu to the list still
    // to visit. It returns the names that no object answers, so a failed comparison prints the
    // missing ones.
    const auto unanswered = [](QWidget *chainOf, const QList<QAction *> &roots) {
        QStringList missing;
        QList<QAction *> items = roots;
        while (!items.isEmpty()) {
            QAction *item = items.takeFirst();
            if (item->menu())
                items += item->menu()->actions();
            const QByteArray name = ULActionName(item);
            // Items without an action name, which separators and submenu titles may be, are passed
            // over: there is nothing to look up for them.
            if (!name.isEmpty() && !ULResponderChain::responderFor(chainOf, name))
                missing << QString::fromLatin1(name);
        }
        return missing;
    };
    QMenuBar *bar = window->findChild<QMenuBar *>(u"MainMenu"_qs);
    QVERIFY(bar);
    QCOMPARE(unanswered(window, bar->actions()), QStringList());
    QVERIFY(controller->sidebar()->contextMenu());
    QCOMPARE(unanswered(window, controller->sidebar()->contextMenu()->actions()), QStringList());

    // The shelf's menu is checked against the library's own window, so the library is brought up
    // first.
    delegate->showLibrary();
    ULLibraryWindowController *library = delegate->library();
    QVERIFY(library && library->contextMenu());
    QCOMPARE(unanswered(library->window(), library->contextMenu()->actions()), QStringList());
}

void tst_AppDelegate::pageFileOpensItsNotebookAtIt_data()
{
    QTest::addColumn<QString>("page");     // relative to the temporary folder
    QTest::addColumn<bool>("alreadyOpen"); // the notebook's window is open before
    QTest::addColumn<int>("answer");       // to the question, if one is asked
    QTest::addColumn<QString>("shown");    // the page then open, or "" for no window
    QTest::addColumn<int>("alerts");
    // The answer is 0 in the rows where no question is expected; there the alert count of 0 shows
    // that it was not used.
    QTest::newRow("a chapter") << u"Le Phare/Livre/02 - La tempête.md"_qs << false << 0
                               << u"La tempête"_qs << 0;
    QTest::newRow("a place, notebook open")
        << u"Le Phare/Lieux/Lampaul.md"_qs << true << 0 << u"Lampaul"_qs << 0;
    QTest::newRow("a page of no notebook, declined")
        << u"Brouillons/Idée.md"_qs << false << int(ULAlert::SecondButton) << QString() << 1;
    QTest::newRow("a page of no notebook, made one")
        << u"Brouillons/Idée.md"_qs << false << int(ULAlert::FirstButton) << QString() << 1;
}

void tst_AppDelegate::pageFileOpensItsNotebookAtIt()
{
    QFETCH(QString, page);
    QFETCH(bool, alreadyOpen);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(int, alerts);
    const QString notebook = m_dir->filePath(u"Le Phare"_qs);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), notebook));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"Brouillons"_qs)));
    QFile draft(m_dir->filePath(u"Brouillons/Idée.md"_qs));
    QVERIFY(draft.open(QIODevice::WriteOnly));
    draft.write("# Idée\n\nUn phare, une femme.\n");
    draft.close();
    auto delegate = launch();
    if (alreadyOpen)
        QVERIFY(delegate->openNotebook(notebook));
    m_answers = {answer};
    // The result is not looked at here: the alerts, the windows and the page shown tell the rows
    // apart.
    delegate->openNotebook(m_dir->filePath(page));
    QCOMPARE(m_alerts.size(), alerts);
    // The answer alone is not enough: the question must also have been asked for the folder to
    // become a notebook.
    const bool madeNotebook = answer == int(ULAlert::FirstButton) && alerts == 1;
    // projet.md in the drafts folder is the trace of a conversion, and it must be absent in every
    // other row, including those that open the example notebook.
    QCOMPARE(QFile::exists(m_dir->filePath(u"Brouillons/projet.md"_qs)), madeNotebook);
    if (shown.isEmpty()) {
        // Declining leaves no window, while accepting opens one on the new notebook. These rows
        // name no page to compare, so the test ends here.
        QCOMPARE(delegate->projectWindows().size(), madeNotebook ? 1 : 0);
        return;
    }
    QCOMPARE(delegate->projectWindows().size(), 1);
    ULProjectWindowController *controller = delegate->projectWindows().first();
    QVERIFY(controller->pageEditor()->currentItem());
    QCOMPARE(controller->pageEditor()->currentItem()->title(), shown);
}

void tst_AppDelegate::newWindowsCascade()
{
    auto delegate = launch();
    for (const QString &name : {u"Un"_qs, u"Deux"_qs, u"Trois"_qs})
        QVERIFY(delegate->openNotebook(makeNotebook(name)));
    QCOMPARE(delegate->projectWindows().size(), 3);
    // A set of positions drops repeats, so two windows at the same place would leave fewer than
    // three entries.
    QSet<QPair<int, int>> places;
    for (ULProjectWindowController *controller : delegate->projectWindows())
        places.insert({controller->window()->x(), controller->window()->y()});
    // Three windows, three places: none hides another.
    QCOMPARE(places.size(), 3);
}

void tst_AppDelegate::reopenAfterEverythingMinimisedRestoresTheLibrary()
{
    auto delegate = launch();
    delegate->applicationDidFinishLaunching();
    QWidget *library = delegate->library()->window();
    QVERIFY(QTest::qWaitForWindowExposed(library));
    library->showMinimized();
    // Minimising goes through the window system and may take effect later, so the state is awaited
    // here and again after the reopen.
    QTRY_VERIFY(library->isMinimized());
    delegate->applicationShouldHandleReopen();
    // Qt counts a minimised window as visible, so isVisible alone would pass even if nothing had
    // been restored.
    QTRY_VERIFY(!library->isMinimized());
    QVERIFY(library->isVisible());
}

// Defines main, with the application object that the windows need, and runs the slots in the order
// the class declares them. The slot defined below is included, since its declaration is what
// counts.
QTEST_MAIN(tst_AppDelegate)
// The small preferences window carries no menu bar of its own, and closes with Ctrl+W.
void tst_AppDelegate::preferencesWindowHasNoMenuBar()
{
    auto delegate = launch();
    delegate->showPreferences();
    QWidget *preferences = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // init set the language to French, and the title is looked up through the same translation
        // call. Asking for a visible window leaves out top-level widgets that exist without being
        // shown.
        if (w->isVisible() && w->windowTitle() == ULLocalizedString("Préférences"))
            preferences = w;
    }
    QVERIFY(preferences);
    // The key press below is meant for the window in use, so the test waits until it is active.
    QVERIFY(QTest::qWaitForWindowActive(preferences));
    // findChild searches all levels below the window, so a menu bar nested in another widget would
    // be found too.
    QCOMPARE(preferences->findChild<QMenuBar *>(), nullptr);
    QTest::keyClick(preferences, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!preferences->isVisible());
}

#include "tst_appdelegate.moc"
