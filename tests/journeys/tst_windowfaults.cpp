// Write faults while a writer works (disk full, I/O error, read-only stick), injected with libfiu
// into the real windows: the alert of the operation shows, the text stays in the editor, the old
// file is intact, and once the fault is lifted the next save writes the current text.
#include "FaultInjection.h"
#include "ULAlert.h"
#include "ULAppDelegate.h"
#include "ULEditorView.h"
#include "ULError.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNoticeBar.h"
#include "ULPageTextView.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULProjectWindowController.h"
#include "ULRecentProjects.h"
#include "ULResponderChain.h"
#include "ULShelfView.h"
#include "ULTestFiles.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// A file that does not exist reads as "<missing>", so a comparison tells it apart from an empty
// file, and a failed QCOMPARE shows which of the two was found.
QByteArray bytesOf(const QString &path)
{
    return QFile::exists(path) ? ULTestFiles::readBytes(path) : QByteArray("<missing>");
}

// Read on another thread, out of reach of a fault armed for this one.
QByteArray bytesOnDisk(const QString &path)
{
    QByteArray bytes;
    // The fault is armed with ThisThreadOnly, so a read made here still works while the test's own
    // thread is failing. The join comes before the return because the lambda writes into a local
    // by reference.
    std::thread reader([&] { bytes = bytesOf(path); });
    reader.join();
    return bytes;
}

bool write(const QString &path, const QByteArray &bytes)
{
    return ULTestFiles::writeBytes(path, bytes);
}

// Looks an item up by its action name, not by its label, so the French interface does not matter.
// The first match among all descendants of the window wins; nullptr when there is none.
QAction *menuItem(QWidget *window, const QByteArray &action)
{
    for (QAction *item : window->findChildren<QAction *>()) {
        if (ULActionName(item) == action)
            return item;
    }
    return nullptr;
}

// Translates the short call name used in the rows into the libfiu point that makes this POSIX call
// fail. Whatever is not open, write or fsync ends up as rename, so a new call name needs its own
// branch here.
const char *pointFor(const QByteArray &call)
{
    if (call == "open")
        return "posix/io/oc/open";
    if (call == "write")
        return "posix/io/rw/write";
    if (call == "fsync")
        return "posix/io/sync/fsync";
    return "posix/io/dir/rename";
}

} // namespace

// Each row starts from a fresh notebook whose chapter holds one saved line. A test types without a
// fault, arms one, then looks at the screen and the disk. The fault ends in one of two ways: the
// alert runner drops it as soon as an alert shows, or, where a notice is expected in place of an
// alert, the test drops it itself.
class tst_WindowFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void autosave_data();
    void autosave();
    void saveOnClose_data();
    void saveOnClose();
    void operations_data();
    void operations();
    void pulledOutStick();
    void otherVersionCannotBeWritten();

private:
    ULProjectWindowController *openNotebook();
    // Arms a fault that the next alert lifts, so that nothing but the operation meets it.
    void arm(const QByteArray &call, int err);

    // Made anew by init() and deleted by cleanup(), so no row finds files left by the one before.
    QTemporaryDir *m_dir = nullptr;
    QString m_folder;
    // Path of the chapter as init() wrote it; it is not updated when a test renames the chapter.
    QString m_page;
    std::unique_ptr<ULAppDelegate> m_delegate;
    // Alerts shown since init(), in order. Their count also proves that nothing else was asked.
    QList<ULAlert> m_alerts;
    // Answers for the coming alerts, taken from the front; once it is empty, an alert gets its
    // first button.
    QList<int> m_answers;
    // Null while no fault is armed; destroying the object lifts the fault.
    std::unique_ptr<FaultInjection> m_fault;
};

void tst_WindowFaults::initTestCase()
{
    // A skip here, in initTestCase, skips all the tests of the class, not just one row.
    if (!FaultInjection::available())
        QSKIP("needs fiu-run -x");
    // The tests compare notices, alerts and file names with French text, so the language is set
    // before a window or a notebook is made.
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    ULPreferences::setValue(u"ULPreviewVisible"_qs, false);
    // Every row waits for the autosave twice; what it meets does not depend on the delay.
    ULProjectWindowController::setAutosaveDelayForNewWindows(200);
}

void tst_WindowFaults::init()
{
    // Forgets the notebooks of earlier rows; the cover operation expects exactly one book on the
    // shelf.
    ULPreferences::remove(QLatin1String(ULRecentProjects::PreferenceKey));
    m_dir = new QTemporaryDir;
    m_folder = m_dir->filePath(u"Carnet"_qs);
    QVERIFY(ULProject::createNotebook(m_folder, u"Carnet"_qs));
    m_page = m_folder + u"/Livre/01 - Chapitre 1.md"_qs;
    QVERIFY(write(m_page, "Le texte d'hier.\n"));
    m_alerts.clear();
    m_answers.clear();
    // Stands in for the user, so no alert blocks the run. The fault is dropped before the answer
    // is given: what the application does after the alert, a second alert included, already runs
    // with the disk working again.
    ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
        m_fault.reset(); // the user reads the alert; the stick is back
        m_alerts.append(alert);
        return m_answers.isEmpty() ? int(ULAlert::FirstButton) : m_answers.takeFirst();
    });
    m_delegate = std::make_unique<ULAppDelegate>();
    // A quit asked for by the delegate must not end the test process.
    m_delegate->setQuitter([] {});
    m_delegate->applicationWillFinishLaunching();
}

// Runs after a failed row too, when a fault may still be armed. It is lifted first, so that taking
// the windows down does not meet it; the delegate goes while the alert runner is still set, and
// the folder goes last, once no window is open on it.
void tst_WindowFaults::cleanup()
{
    m_fault.reset();
    m_delegate.reset();
    ULAlert::setRunner(nullptr);
    ULPanels::setSaveRunner(nullptr);
    delete m_dir;
}

void tst_WindowFaults::arm(const QByteArray &call, int err)
{
    m_fault =
        std::make_unique<FaultInjection>(pointFor(call), err, FaultInjection::ThisThreadOnly);
}

// Returns null when the notebook does not open. Otherwise the text has the focus and the caret is
// at its very end, after the newline of "Le texte d'hier.\n", which is why text typed next forms a
// second line in the expected results.
ULProjectWindowController *tst_WindowFaults::openNotebook()
{
    if (!m_delegate->openNotebook(m_folder))
        return nullptr;
    ULProjectWindowController *window = m_delegate->projectWindows().last();
    QApplication::setActiveWindow(window->window());
    window->editorView()->textView()->setFocus();
    QTest::keyClick(window->editorView()->textView(), Qt::Key_End, Qt::ControlModifier);
    return window;
}

// With everyError, each call gets a row per error: four calls give twelve rows. Without it, each
// call gets one row and the errors take turns: open with ENOSPC, write with EIO, fsync with EROFS,
// then rename with ENOSPC again.
static void addFaultRows(const QList<QByteArray> &calls, bool everyError)
{
    const QList<QPair<const char *, int>> errors{
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EROFS", EROFS}};
    int rotate = 0;
    for (const QByteArray &call : calls) {
        for (int i = 0; i < errors.size(); ++i) {
            // The counter moves on only when errors take turns; it lives outside the loops so that
            // the turn carries over from one call to the next.
            const auto &e = errors.at(everyError ? i : (rotate++ % errors.size()));
            QTest::addRow("%s fails with %s", call.constData(), e.first) << call << e.second;
            if (!everyError)
                break;
        }
    }
}

void tst_WindowFaults::autosave_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("err");
    addFaultRows({"open", "write", "fsync", "rename"}, true);
}

// Met by the autosave, the fault is told above the page, where it takes no key; the save is
// tried again every few seconds, so that once room is made the text is written with no key
// pressed, and the notice goes.
void tst_WindowFaults::autosave()
{
    QFETCH(QByteArray, call);
    QFETCH(int, err);
    ULProjectWindowController *window = openNotebook();
    QVERIFY(window);
    QTest::keyClicks(window->editorView()->textView(), u"Et ce matin encore."_qs);
    // Armed after the typing and before the event loop runs again, so that the autosave, 200 ms
    // later, is what meets the fault.
    arm(call, err);
    ULNoticeBar *notices = window->pageEditor()->noticeBar();
    QTRY_VERIFY_WITH_TIMEOUT(notices->hasNotice(u"save"_qs), 5000);
    QCOMPARE(notices->noticeText(u"save"_qs),
             u"Impossible d'enregistrer « Chapitre 1 » : "_qs + m_page + u": "_qs +
                 ULError::system(err).description +
                 u"\nUn nouvel essai est fait toutes les quelques secondes ; votre texte reste "
                 u"affiché tant que la fenêtre est ouverte."_qs);
    // An alert would also have lifted the fault through the runner, and the retries below would
    // then have nothing to fail on.
    QVERIFY(m_alerts.isEmpty());
    QVERIFY(window->editorView()->textView()->hasFocus());
    QCOMPARE(window->editorView()->textView()->toPlainText(),
             u"Le texte d'hier.\nEt ce matin encore."_qs);
    QVERIFY(window->pageEditor()->isDirty());
    // The fault is still armed on this thread and could break a plain read, hence the read from
    // another one.
    QCOMPARE(bytesOnDisk(m_page), QByteArray("Le texte d'hier.\n"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    QCOMPARE(QDir(m_folder + u"/Livre"_qs).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"01 - Chapitre 1.md"_qs});

    // Still failing: still told, still unsaved.
    QTest::qWait(ULPageEditor::SaveRetryInterval + 500);
    QVERIFY(notices->hasNotice(u"save"_qs));
    QCOMPARE(bytesOnDisk(m_page), QByteArray("Le texte d'hier.\n"));

    // Room again: the next try writes everything typed, without a key.
    m_fault.reset();
    // One interval for the next retry to come round, plus two seconds of margin for the write.
    QTRY_COMPARE_WITH_TIMEOUT(bytesOf(m_page), QByteArray("Le texte d'hier.\nEt ce matin encore."),
                              ULPageEditor::SaveRetryInterval + 2000);
    QVERIFY(!window->pageEditor()->isDirty());
    QVERIFY(!notices->hasNotice(u"save"_qs));
    QVERIFY(m_alerts.isEmpty());
}

void tst_WindowFaults::saveOnClose_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("err");
    addFaultRows({"open", "write", "fsync", "rename"}, false);
}

// Closing with a failing save raises two alerts in a row: the error, then the question whether to
// close without saving. The first one lifts the fault, yet the file must still hold the old text
// afterwards, since the writer chose to stay.
void tst_WindowFaults::saveOnClose()
{
    QFETCH(QByteArray, call);
    QFETCH(int, err);
    ULProjectWindowController *window = openNotebook();
    QVERIFY(window);
    QTest::keyClicks(window->editorView()->textView(), u"Dernier mot."_qs);
    arm(call, err);
    m_answers = {ULAlert::FirstButton, ULAlert::FirstButton}; // OK, then "Ne pas fermer"
    // Called straight after the typing, without running the event loop, so the save made by
    // closing meets the fault before the autosave can.
    window->window()->close();
    QCOMPARE(m_alerts.size(), 2);
    QCOMPARE(m_alerts[1].messageText, u"Fermer sans enregistrer ?"_qs);
    QCOMPARE(m_alerts[1].buttons, (QStringList{u"Ne pas fermer"_qs, u"Fermer quand même"_qs}));
    QVERIFY(window->window()->isVisible());
    QCOMPARE(m_delegate->projectWindows().size(), 1);
    QCOMPARE(window->editorView()->textView()->toPlainText(),
             u"Le texte d'hier.\nDernier mot."_qs);
    QCOMPARE(bytesOf(m_page), QByteArray("Le texte d'hier.\n"));

    // Fault lifted: closing now saves and closes.
    window->window()->close();
    // Compared at once, as the save happens inside close(); the controller may leave the
    // delegate's list later, hence the QTRY below.
    QCOMPARE(bytesOf(m_page), QByteArray("Le texte d'hier.\nDernier mot."));
    QTRY_VERIFY(m_delegate->projectWindows().isEmpty());
    QCOMPARE(m_alerts.size(), 2);
}

void tst_WindowFaults::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("err");
    const QList<QPair<const char *, int>> errors{
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EROFS", EROFS}};
    // The turn runs on across operations, not just within one: "new page" ends on ENOSPC, so
    // "rename" gets EIO and "new notebook" starts with EROFS. The thirteen rows thus share the
    // three errors about evenly.
    int rotate = 0;
    const QList<QPair<QString, QList<QByteArray>>> operations = {
        {u"new page"_qs, {"open", "write", "fsync", "rename"}},
        {u"rename"_qs, {"rename"}},
        {u"new notebook"_qs, {"open", "write", "fsync", "rename"}},
        {u"cover"_qs, {"open", "write", "fsync", "rename"}},
    };
    for (const auto &[operation, calls] : operations) {
        for (const QByteArray &call : calls) {
            const auto &e = errors.at(rotate++ % errors.size());
            QTest::addRow("%s: %s fails with %s", qPrintable(operation), call.constData(), e.first)
                << operation << call << e.second;
        }
    }
}

// Each branch does the same thing twice: once with the fault, where a single alert shows and
// nothing half-made may remain, and once after that alert has lifted it, where the operation must
// succeed. The chapter rename has no test of its own name: it is what runs when no other branch
// has returned.
void tst_WindowFaults::operations()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, call);
    QFETCH(int, err);
    // The alert names the file or folder that failed, then the system's error.
    const QString message = u": "_qs + ULError::system(err).description;
    // Which file fails depends on the call and the operation, so the path is checked only as far
    // as the temporary folder, and the end of the text against the system's error.
    auto namesFileAndError = [&](const QString &text) {
        return text.startsWith(m_dir->path() + u'/') && text.endsWith(message);
    };

    if (operation == u"new notebook") {
        const QString target = m_dir->filePath(u"Nouveau"_qs);
        // Gives the same folder both times, so the second try also shows that remains of the first
        // do not stand in its way.
        ULPanels::setSaveRunner([&](const ULPanels::SaveOptions &, QWidget *) {
            return std::optional<QString>(target);
        });
        arm(call, err);
        m_delegate->newProject();
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(namesFileAndError(m_alerts[0].messageText), qPrintable(m_alerts[0].messageText));
        QVERIFY(m_delegate->projectWindows().isEmpty());
        QVERIFY(!QFile::exists(target + u"/projet.md"_qs));
        m_delegate->newProject();
        QCOMPARE(m_delegate->projectWindows().size(), 1);
        QVERIFY(QFile::exists(target + u"/Livre/01 - Chapitre 1.md"_qs));
        return;
    }

    if (operation == u"cover") {
        // The old cover and the new one differ in extension, so they are two files: a failure must
        // leave the .jpg and no .png, a success the .png and no .jpg.
        QVERIFY(write(m_folder + u"/couverture.jpg"_qs, "ancienne"));
        const QString image = m_dir->filePath(u"phare.png"_qs);
        QVERIFY(write(image, "nouvelle"));
        ULRecentProjects::addFolder(m_folder);
        m_delegate->showLibrary();
        ULLibraryWindowController *library = m_delegate->library();
        QCOMPARE(library->shelfView()->books().size(), 1);
        // A copy, not a reference into the shelf's list, as it is used again after the first
        // attempt.
        const ULShelfBook book = library->shelfView()->books().first();
        arm(call, err);
        library->setCoverImage(image, book);
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(namesFileAndError(m_alerts[0].messageText), qPrintable(m_alerts[0].messageText));
        QCOMPARE(bytesOf(m_folder + u"/couverture.jpg"_qs), QByteArray("ancienne"));
        QVERIFY(!QFile::exists(m_folder + u"/couverture.png"_qs));
        library->setCoverImage(image, book);
        QCOMPARE(bytesOf(m_folder + u"/couverture.png"_qs), QByteArray("nouvelle"));
        QVERIFY(!QFile::exists(m_folder + u"/couverture.jpg"_qs));
        return;
    }

    ULProjectWindowController *window = openNotebook();
    QVERIFY(window);
    QTest::keyClicks(window->editorView()->textView(), u"Non enregistre."_qs);
    const QString typed = u"Le texte d'hier.\nNon enregistre."_qs;
    if (operation == u"new page") {
        // Saved first, so that only the new page's file meets the fault.
        QVERIFY(
            ULResponderChain::send(window->window(), menuItem(window->window(), "saveDocument")));
        arm(call, err);
        ULResponderChain::send(window->window(), menuItem(window->window(), "newCharacter"));
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(namesFileAndError(m_alerts[0].messageText), qPrintable(m_alerts[0].messageText));
        // Hidden files count here as well: a failed creation may leave neither the page nor a
        // temporary file.
        QCOMPARE(QDir(m_folder + u"/Personnages"_qs).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(window->editorView()->textView()->toPlainText(), typed);
        QCOMPARE(bytesOf(m_page), typed.toUtf8());
        // Lifted: the command works.
        ULResponderChain::send(window->window(), menuItem(window->window(), "newCharacter"));
        QTRY_VERIFY(QFile::exists(m_folder + u"/Personnages/Nouveau personnage.md"_qs));
        QCOMPARE(bytesOf(m_page), typed.toUtf8());
        return;
    }

    // Rename the open chapter in place; the page is saved first, so the rename itself meets
    // the fault.
    QVERIFY(ULResponderChain::send(window->window(), menuItem(window->window(), "saveDocument")));
    QCOMPARE(bytesOf(m_page), typed.toUtf8());
    QVERIFY(ULResponderChain::send(window->window(),
                                   menuItem(window->window(), "renameSelectedItem")));
    QTRY_VERIFY(window->sidebar()->isEditingName());
    QWidget *field = QApplication::focusWidget();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, u"Tempete"_qs);
    // Armed just before Return, the key that commits the name, so that opening the field and
    // typing in it go undisturbed.
    arm(call, err);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(m_alerts.size(), 1);
    QVERIFY2(namesFileAndError(m_alerts[0].messageText), qPrintable(m_alerts[0].messageText));
    QVERIFY(QFile::exists(m_page));
    // Only the title is typed; the "01 - " in front of it belongs to the file name and is kept by
    // the rename.
    QVERIFY(!QFile::exists(m_folder + u"/Livre/01 - Tempete.md"_qs));
    QCOMPARE(window->editorView()->textView()->toPlainText(), typed);
    QCOMPARE(bytesOf(m_page), typed.toUtf8());

    // Lifted: the same rename goes through, and the page keeps being saved under its new name.
    QVERIFY(ULResponderChain::send(window->window(),
                                   menuItem(window->window(), "renameSelectedItem")));
    QTRY_VERIFY(window->sidebar()->isEditingName());
    // Asked for again: this is a new editing session, and the field of the first one may be gone.
    field = QApplication::focusWidget();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, u"Tempete"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    const QString renamed = m_folder + u"/Livre/01 - Tempete.md"_qs;
    QTRY_VERIFY(QFile::exists(renamed));
    QVERIFY(!QFile::exists(m_page));
    window->editorView()->textView()->setFocus();
    QTest::keyClicks(window->editorView()->textView(), u" Suite."_qs);
    QVERIFY(ULResponderChain::send(window->window(), menuItem(window->window(), "saveDocument")));
    // The added words follow the earlier text directly, so the rename has also left the caret
    // where it was.
    QCOMPARE(bytesOf(renamed), (typed + u" Suite."_qs).toUtf8());
    QCOMPARE(m_alerts.size(), 1);
}

// No injection here: the folder really moves away, so the save fails with a true ENOENT. The move
// must come within the 200 ms autosave delay, or the text would already be on disk.
void tst_WindowFaults::pulledOutStick()
{
    ULProjectWindowController *window = openNotebook();
    QVERIFY(window);
    QTest::keyClicks(window->editorView()->textView(), u"Pendant la tempete."_qs);
    // The stick goes: the notebook folder is no longer there.
    const QString away = m_dir->filePath(u"ailleurs"_qs);
    QVERIFY(QDir().rename(m_folder, away));
    ULNoticeBar *notices = window->pageEditor()->noticeBar();
    QTRY_VERIFY_WITH_TIMEOUT(notices->hasNotice(u"save"_qs), 5000);
    QVERIFY(notices->noticeText(u"save"_qs)
                .startsWith(u"Impossible d'enregistrer « Chapitre 1 » : "_qs + m_page + u": "_qs +
                            ULError::system(ENOENT).description));
    QVERIFY(m_alerts.isEmpty());
    QVERIFY(window->pageEditor()->isDirty());
    QCOMPARE(window->editorView()->textView()->toPlainText(),
             u"Le texte d'hier.\nPendant la tempete."_qs);
    QTest::qWait(ULPageEditor::SaveRetryInterval + 500);
    QVERIFY(!QFile::exists(m_folder)); // nothing re-created in its place, by any retry

    // Plugged in again: the next try writes what is on screen.
    QVERIFY(QDir().rename(away, m_folder));
    QTRY_COMPARE_WITH_TIMEOUT(bytesOf(m_page), QByteArray("Le texte d'hier.\nPendant la tempete."),
                              ULPageEditor::SaveRetryInterval + 2000);
    QVERIFY(!window->pageEditor()->isDirty());
    QVERIFY(!notices->hasNotice(u"save"_qs));
}

// The file changes on disk while the editor holds unsaved text. Saving then has to put the outside
// text in a second file before writing its own, and the fault hits that first write: the notice
// names the second file, and the page keeps the outside text.
void tst_WindowFaults::otherVersionCannotBeWritten()
{
    ULProjectWindowController *window = openNotebook();
    QVERIFY(window);
    QTest::keyClicks(window->editorView()->textView(), u"Ma suite."_qs);
    QVERIFY(write(m_page, "Leur texte.\n"));
    const QString other = m_folder + u"/Livre/01 - Chapitre 1 (autre version).md"_qs;
    // The other version cannot be kept: nothing at all is written.
    arm("write", ENOSPC);
    ULNoticeBar *notices = window->pageEditor()->noticeBar();
    QTRY_VERIFY_WITH_TIMEOUT(notices->hasNotice(u"save"_qs), 5000);
    QVERIFY(notices->noticeText(u"save"_qs)
                .startsWith(u"Impossible d'enregistrer « Chapitre 1 » : "_qs + other + u": "_qs +
                            ULError::system(ENOSPC).description));
    // A plain read is enough this time: the armed fault concerns write, which reading does not
    // call.
    QCOMPARE(bytesOf(m_page), QByteArray("Leur texte.\n"));
    QVERIFY(!QFile::exists(other));
    QVERIFY(window->pageEditor()->isDirty());

    // Room again: both texts end up on disk, and the notice says where the other one went.
    m_fault.reset();
    QTest::keyClicks(window->editorView()->textView(), u" Fin."_qs);
    QTRY_VERIFY_WITH_TIMEOUT(notices->hasNotice(u"otherVersion"_qs), 5000);
    QCOMPARE(bytesOf(other), QByteArray("Leur texte.\n"));
    QCOMPARE(bytesOf(m_page), QByteArray("Le texte d'hier.\nMa suite. Fin."));
    QVERIFY(!window->pageEditor()->isDirty());
    QVERIFY(!notices->hasNotice(u"save"_qs));
    QVERIFY(m_alerts.isEmpty());
}

QTEST_MAIN(tst_WindowFaults)
#include "tst_windowfaults.moc"
