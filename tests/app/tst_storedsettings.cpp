// What the program keeps in the preferences file, and its two delays, checked against the values
// written out here: a renamed key would lose every writer's stored settings (the recent
// notebooks first), and a changed delay would change when pages save themselves.
#include "ULAppDelegate.h"
#include "ULEditorView.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULPreviewEngine.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULQuietPreview.h"
#include "ULRecentProjects.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Makes each change a writer can make through the real application classes, then looks in the
// preferences for the key spelt out in the test data. The notebook created once in initTestCase
// serves every row, and the quiet preview installed there stands in until cleanupTestCase takes it
// away. For the preview engine the check runs the other way: the key is written by hand and the
// program must read it. The delays are read from the timers that one typed letter sets running, so
// no test has to wait for them.
class tst_StoredSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void keysAsStored_data();
    void keysAsStored();
    void previewEngineKeyIsRead_data();
    void previewEngineKeyIsRead();
    void delays_data();
    void delays();

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

void tst_StoredSettings::initTestCase()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    // Has to come before the tests open their first notebook window, since the factory is set for
    // the whole class and not for one editor.
    ULEditorView::setPreviewFactory([](QWidget *parent) { return new ULQuietPreview(parent); });
    m_folder = m_dir.filePath(u"Carnet"_qs);
    QVERIFY(ULProject::createNotebook(m_folder, u"Carnet"_qs));
}

void tst_StoredSettings::cleanupTestCase()
{
    ULEditorView::setPreviewFactory(nullptr);
}

// The texts under "change" are compared word for word in keysAsStored(). A text that matches no
// branch there falls through to the last one, which moves the library, so a new row needs a branch
// of its own.
void tst_StoredSettings::keysAsStored_data()
{
    // What the writer does, and the key it must be kept under.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("key");
    QTest::newRow("recent notebooks") << "open a notebook"
                                      << "ULRecentProjects";
    QTest::newRow("interface language") << "choose a language"
                                        << "ULInterfaceLanguage";
    QTest::newRow("notebooks to reopen") << "restart"
                                         << "ULReopenProjects";
    QTest::newRow("preview shown") << "hide the preview"
                                   << "ULPreviewVisible";
    QTest::newRow("spell checking") << "stop spell checking"
                                    << "ULContinuousSpellChecking";
    QTest::newRow("shelf of spines") << "show spines"
                                     << "ULShelfSpineMode";
    QTest::newRow("library frame") << "move the library"
                                   << "ULLibrary";
    QTest::newRow("notebook frame") << "close a notebook"
                                    << "ULProject %1";
}

void tst_StoredSettings::keysAsStored()
{
    QFETCH(QString, change);
    QFETCH(QString, key);
    // Only the notebook frame has a key with a placeholder, because the folder is known only at
    // run time: for /tmp/x/Carnet the key is "ULProject /tmp/x/Carnet".
    if (key.contains(u"%1"))
        key = key.arg(m_folder);
    // Several rows open a notebook and so can write the same keys. Removing this one first means
    // that finding it at the end proves this row wrote it.
    ULPreferences::remove(key);
    QVERIFY(!ULPreferences::contains(key));

    ULAppDelegate delegate;
    delegate.setQuitter([] {});
    delegate.setProcessStarter([](const QString &, const QStringList &) { return true; });
    delegate.applicationWillFinishLaunching();
    if (change == u"open a notebook") {
        QVERIFY(delegate.openNotebook(m_folder));
    } else if (change == u"choose a language") {
        ULLocalization::setPreferredLanguage(u"en"_qs);
    } else if (change == u"restart") {
        QVERIFY(delegate.openNotebook(m_folder));
        // The notebook is opened first so that the restart has something to list for reopening.
        delegate.relaunch();
    } else if (change == u"hide the preview" || change == u"stop spell checking" ||
               change == u"close a notebook") {
        // Three changes need a notebook window. Once openNotebook() has succeeded, the list of
        // windows has a first element to take.
        QVERIFY(delegate.openNotebook(m_folder));
        ULProjectWindowController *window = delegate.projectWindows().first();
        if (change == u"hide the preview")
            window->editorView()->setPreviewVisible(false);
        else if (change == u"stop spell checking")
            window->editorView()->textView()->setContinuousSpellCheckingEnabled(false);
        else
            window->window()->close();
    } else {
        delegate.showLibrary();
        ULLibraryWindowController *library = delegate.library();
        if (change == u"show spines") {
            library->changeMode();
        } else {
            // The frame is moved by 20 points each way and the window then hidden; the key is
            // looked for after both steps, whichever of them stores it.
            library->window()->move(library->window()->pos() + QPoint(20, 20));
            library->window()->hide();
        }
    }
    QVERIFY2(ULPreferences::contains(key), qPrintable(key));
    ULPreferences::remove(key);
    // Removed after each row and not just the language one, so that a stored choice of English
    // does not reach the delegate of a later row.
    ULPreferences::remove(QLatin1String(ULLocalization::InterfaceLanguageKey));
}

void tst_StoredSettings::previewEngineKeyIsRead_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("light");
    QTest::newRow("light") << "light" << true;
    // The "web" row exists only when the web engine is built in; without it a stored "web" could
    // not be expected to choose that kind.
    if (ULPreviewEngine::isWebEngineBuilt())
        QTest::newRow("web") << "web" << false;
}

void tst_StoredSettings::previewEngineKeyIsRead()
{
    QFETCH(QString, stored);
    QFETCH(bool, light);
    ULPreferences::setValue(u"ULPreviewEngine"_qs, stored);
    const ULPreviewEngine::Kind kind = ULPreviewEngine::chosenKind();
    // Removed before the comparison, because a failed QCOMPARE leaves the function at once and
    // would leave the value stored.
    ULPreferences::remove(u"ULPreviewEngine"_qs);
    QCOMPARE(kind == ULPreviewEngine::Kind::Light, light);
}

void tst_StoredSettings::delays_data()
{
    // "owner" tells delays() which object to search for the timer, "milliseconds" the interval
    // that must be found there.
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("quiet before the preview follows") << "editor" << 300;
    QTest::newRow("quiet before the page saves itself") << "window" << 2000;
}

void tst_StoredSettings::delays()
{
    QFETCH(QString, owner);
    QFETCH(int, milliseconds);
    ULProjectWindowController window(ULProject::openNotebook(m_folder));
    window.showWindow();
    QVERIFY(window.editorView()->textView());
    // One letter is enough to start both waits, the one for the preview and the one for saving the
    // page.
    QTest::keyClicks(window.editorView()->textView(), u"a"_qs);
    QVERIFY(window.pageEditor()->isDirty());
    // The timers that one key started, and how long each waits.
    QObject *parent = owner == u"editor" ? static_cast<QObject *>(window.editorView())
                                         : static_cast<QObject *>(&window);
    QList<int> running;
    QStringList shown;
    // The window's autosave timer belongs to the session of its open page, one level down.
    const Qt::FindChildOptions depth =
        owner == u"editor" ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively;
    for (const QTimer *timer : parent->findChildren<QTimer *>(depth)) {
        // Stopped timers and repeating ones are passed over: what counts is a single wait still
        // pending after the key.
        if (timer->isActive() && timer->isSingleShot()) {
            running.append(timer->interval());
            shown.append(QString::number(timer->interval()));
        }
    }
    // The list need only contain the delay, as the deeper search made for the window can bring in
    // other pending timers too. On failure the intervals found are printed.
    QVERIFY2(running.contains(milliseconds), qPrintable(u"running: "_qs + shown.join(u", "_qs)));
    // Saves the typed letter, so the page is no longer dirty when the window is destroyed at the
    // end of the function.
    QVERIFY(window.pageEditor()->saveCurrentItem());
}

QTEST_MAIN(tst_StoredSettings)
#include "tst_storedsettings.moc"
