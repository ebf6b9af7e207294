// A writer's whole journey through the real application, offscreen: new notebook, a chapter
// written and tagged, a character added and named, a page trashed, the window closed, the
// notebook reopened from the shelf, then a restart. The files are checked byte for byte after
// every step.
#include "ULAlert.h"
#include "ULAppDelegate.h"
#include "ULEditorView.h"
#include "ULHistory.h"
#include "ULLibraryWindowController.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookHistory.h"
#include "ULPageTextView.h"
#include "ULPanels.h"
#include "ULPreferences.h"
#include "ULProjectWindowController.h"
#include "ULRecentProjects.h"
#include "ULResponderChain.h"
#include "ULShelfView.h"
#include "ULTestFiles.h"
#include "ULTokenField.h"
#include "history/ULWindowHistory.h"

#include <QApplication>
#include <QDirIterator>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Files = QMap<QString, QByteArray>;

// The notebook's files but for its history (.umberleaf/), which every save may add to.
Files filesOf(const QString &folder)
{
    Files files = ULTestFiles::filesOf(folder);
    files.removeIf([](const auto &file) { return file.key().startsWith(u".umberleaf/"_qs); });
    return files;
}

// Types like a keyboard, accents included (QTest::keyClicks knows ASCII only).
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

QAction *menuItem(QWidget *window, const QByteArray &action)
{
    for (QAction *item : window->findChildren<QAction *>()) {
        if (ULActionName(item) == action)
            return item;
    }
    return nullptr;
}

} // namespace

class tst_Journeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aWritersDay();

private:
    QTemporaryDir m_dir;
    QList<ULAlert> m_alerts;
    QList<int> m_answers;
};

void tst_Journeys::initTestCase()
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    ULAlert::setRunner([this](const ULAlert &alert, QWidget *) {
        m_alerts.append(alert);
        return m_answers.isEmpty() ? int(ULAlert::FirstButton) : m_answers.takeFirst();
    });
    ULPreferences::remove(QLatin1String(ULRecentProjects::PreferenceKey));
    ULPreferences::remove(QLatin1String(ULAppDelegate::ReopenProjectsKey));
    // No preview engine: this journey is about the files.
    ULPreferences::setValue(u"ULPreviewVisible"_qs, false);
}

void tst_Journeys::cleanupTestCase()
{
    ULAlert::setRunner(nullptr);
    ULPanels::setSaveRunner(nullptr);
}

void tst_Journeys::aWritersDay()
{
    const QString folder = m_dir.filePath(u"Le Phare"_qs);
    auto delegate = std::make_unique<ULAppDelegate>();
    int quits = 0;
    delegate->setQuitter([&] { ++quits; });
    QStringList restartArguments;
    delegate->setProcessStarter([&](const QString &, const QStringList &arguments) {
        restartArguments = arguments;
        return true;
    });
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    QVERIFY(delegate->library()->window()->isVisible());

    // 1. A new notebook from the panel.
    ULPanels::setSaveRunner(
        [&](const ULPanels::SaveOptions &, QWidget *) { return std::optional<QString>(folder); });
    delegate->newProject();
    QCOMPARE(delegate->projectWindows().size(), 1);
    ULProjectWindowController *window = delegate->projectWindows().first();
    QVERIFY(!delegate->library()->window()->isVisible());
    Files files = filesOf(folder);
    QCOMPARE(files.keys(), (QStringList{u"Livre/01 - Chapitre 1.md"_qs, u"projet.md"_qs}));
    QCOMPARE(files.value(u"Livre/01 - Chapitre 1.md"_qs), QByteArray("# Chapitre 1\n\n"));
    QVERIFY(files.value(u"projet.md"_qs).startsWith("---\ntitre: Le Phare\nauteur:"));
    const QByteArray metadata = files.value(u"projet.md"_qs);
    QApplication::setActiveWindow(window->window());
    QVERIFY(QTest::qWaitForWindowActive(window->window()));

    // 2. Write the first chapter: saved two seconds after the last key.
    ULPageTextView *text = window->editorView()->textView();
    QVERIFY(text && window->pageEditor()->currentItem());
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    type(text, u"Il pleuvait sur Ouessant, l'été."_qs);
    QVERIFY(window->pageEditor()->isDirty());
    QTRY_COMPARE_WITH_TIMEOUT(filesOf(folder).value(u"Livre/01 - Chapitre 1.md"_qs),
                              QByteArray("# Chapitre 1\n\nIl pleuvait sur Ouessant, l'été."),
                              5000);
    QVERIFY(!window->pageEditor()->isDirty());

    // 3. Tags typed into the tag field, saved when its editing ends.
    ULTokenField *tags = window->editorView()->tagField();
    tags->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), u"Anne,Brest,"_qs);
    text->setFocus(); // leaving the field ends its editing
    QTRY_COMPARE(filesOf(folder).value(u"Livre/01 - Chapitre 1.md"_qs),
                 QByteArray("---\ntags: Anne, Brest\n---\n\n# Chapitre 1\n\nIl pleuvait sur "
                            "Ouessant, l'été."));

    // 4. A character from the File menu, named in place in the sidebar.
    QVERIFY(ULResponderChain::send(window->window(), menuItem(window->window(), "newCharacter")));
    QVERIFY(QFile::exists(folder + u"/Personnages/Nouveau personnage.md"_qs));
    QTRY_VERIFY(window->sidebar()->isEditingName());
    QWidget *titleField = QApplication::focusWidget();
    QVERIFY(titleField);
    QTest::keyClick(titleField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(titleField, u"Yann"_qs);
    QTest::keyClick(titleField, Qt::Key_Return);
    QTRY_VERIFY(QFile::exists(folder + u"/Personnages/Yann.md"_qs));
    QTRY_VERIFY(!window->sidebar()->isEditingName());
    files = filesOf(folder);
    QVERIFY(!files.contains(u"Personnages/Nouveau personnage.md"_qs));
    QCOMPARE(
        files.value(u"Personnages/Yann.md"_qs),
        ULProject::templateForSection(ULSection::Characters, u"Nouveau personnage"_qs).toUtf8());
    QCOMPARE(window->pageEditor()->currentItem()->title(), u"Yann"_qs);

    // 5. Trash the character, after saying yes.
    m_alerts.clear();
    m_answers = {ULAlert::FirstButton};
    QVERIFY(
        ULResponderChain::send(window->window(), menuItem(window->window(), "trashSelectedItem")));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].messageText, u"Mettre « Yann » à la corbeille ?"_qs);
    QVERIFY(!QFile::exists(folder + u"/Personnages/Yann.md"_qs));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          u"/Trash/files/Yann.md"_qs;
    QVERIFY(QFile::exists(trash));
    files = filesOf(folder);
    QCOMPARE(files.keys(), (QStringList{u"Livre/01 - Chapitre 1.md"_qs, u"projet.md"_qs}));
    QCOMPARE(files.value(u"projet.md"_qs), metadata);

    // 6. Close the window: the book is on the shelf again.
    const Files beforeClose = filesOf(folder);
    window->window()->close();
    QTRY_VERIFY(delegate->projectWindows().isEmpty());
    ULLibraryWindowController *library = delegate->library();
    QVERIFY(library->window()->isVisible());
    QCOMPARE(ULRecentProjects::folderPaths(), QStringList{folder});
    QCOMPARE(library->shelfView()->books().size(), 1);
    QCOMPARE(filesOf(folder), beforeClose);

    // 7. Reopen it from the shelf: the chapter comes back as written.
    library->shelfViewOpenBook(library->shelfView(), library->shelfView()->books().first());
    QCOMPARE(delegate->projectWindows().size(), 1);
    window = delegate->projectWindows().first();
    QCOMPARE(window->editorView()->textView()->toPlainText(),
             u"# Chapitre 1\n\nIl pleuvait sur Ouessant, l'été."_qs);
    QCOMPARE(window->editorView()->tags(), (QStringList{u"Anne"_qs, u"Brest"_qs}));
    QCOMPARE(filesOf(folder), beforeClose);

    // 8. A last line, then restart: the page is saved at quit and the notebook remembered.
    window->editorView()->textView()->setFocus();
    QTest::keyClick(window->editorView()->textView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->editorView()->textView(), u" Fin."_qs);
    delegate->relaunch();
    QCOMPARE(quits, 1);
    QCOMPARE(filesOf(folder).value(u"Livre/01 - Chapitre 1.md"_qs),
             QByteArray("---\ntags: Anne, Brest\n---\n\n# Chapitre 1\n\nIl pleuvait sur "
                        "Ouessant, l'été. Fin."));
    QCOMPARE(restartArguments.size(), 3);
    QCOMPARE(ULPreferences::list(QLatin1String(ULAppDelegate::ReopenProjectsKey))
                 .value_or(QVariantList()),
             QVariantList{folder});
    const Files beforeRestart = filesOf(folder);
    delegate.reset();

    // The next launch reopens the notebook and changes nothing on disk.
    ULAppDelegate next;
    next.setQuitter([] {});
    next.applicationWillFinishLaunching();
    next.applicationDidFinishLaunching();
    QCOMPARE(next.projectWindows().size(), 1);
    QCOMPARE(next.projectWindows().first()->project()->folderPath(), folder);
    QVERIFY(!ULPreferences::contains(QLatin1String(ULAppDelegate::ReopenProjectsKey)));
    QCOMPARE(filesOf(folder), beforeRestart);
    QVERIFY(m_alerts.size() == 1); // only the trash question was ever asked

    // Every step is in the notebook's history: the chapter's last text and the trashed page.
    next.projectWindows().first()->windowHistory()->history()->waitForIdle();
    ULHistory history(folder);
    QVERIFY(history.open(false));
    const QList<ULHistory::Version> versions = history.versions(u"Livre/01 - Chapitre 1.md"_qs);
    QVERIFY(versions.size() >= 2);
    QCOMPARE(history.blobBytes(versions.first().blob).value_or(QByteArray()),
             beforeRestart.value(u"Livre/01 - Chapitre 1.md"_qs));
    QCOMPARE(history.deletedPages().value(0).path, u"Personnages/Yann.md"_qs);
}

QTEST_MAIN(tst_Journeys)
#include "tst_journeys.moc"
