// The page history as the notebook window keeps it: snapshots at the window's events, the
// history window's comparison and restore, the deleted pages, and a history that cannot be
// written.
#include "ULHistory.h"
#include "ULHistoryWords.h"
#include "ULNotebookHistory.h"
#include "ULNoticeBar.h"
#include "WindowTestSupport.h"
#include "history/ULDeletedPagesWindow.h"
#include "history/ULPageHistoryLoader.h"
#include "history/ULPageHistoryWindow.h"
#include "history/ULWindowHistory.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

using namespace WindowTest;

class tst_PageHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void init() { ULLocalization::setCurrentLanguage(QStringLiteral("fr")); }

    void leavingAndRenamingKeepVersions();
    void historyWindowComparesWithTheCurrentText();
    void longHistoryIsListedWithoutReadingEveryVersion();
    void choosingAnotherVersionDropsTheComparison();
    void restoreIsOneUndoStep();
    void deletedPageComesBack();
    void pageTrashedUnopenedKeepsItsTextAsFound();
    void unwritableHistoryTellsOnceAndPagesAreSaved();
    void passingFaultIsNotTold();

private:
    // A history of `count` versions of Yann's page, each a word longer; the text now is the
    // last one's.
    static QString makeLongHistory(Fixture &f, int count)
    {
        qint64 now = QDateTime(QDate(2026, 3, 14), QTime(9, 0)).toMSecsSinceEpoch();
        ULHistory history(f.folder, [&now] { return now; });
        QString text = QStringLiteral("Yann");
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral(" mot%1").arg(i);
            now += 60'000;
            if (!history.snapshot({ULHistory::Change{QStringLiteral("Personnages/Yann.md"),
                                                     text.toUtf8(), false}},
                                  QStringLiteral("autosave")))
                return QString();
        }
        return text;
    }
    static bool allCounted(QTreeWidget *list)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            bool counted = false;
            list->topLevelItem(i)->text(1).toULongLong(&counted);
            if (!counted)
                return false;
        }
        return list->topLevelItemCount() > 0;
    }
    // The page's texts in the history, newest first.
    static QStringList texts(Fixture &f, const QString &page)
    {
        f.controller->windowHistory()->history()->waitForIdle();
        ULHistory history(f.folder);
        QStringList list;
        if (!history.open(false))
            return list;
        for (const ULHistory::Version &version : history.versions(page))
            list.append(QString::fromUtf8(history.blobBytes(version.blob).value_or("?")));
        return list;
    }
};

void tst_PageHistory::leavingAndRenamingKeepVersions()
{
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    const QByteArray original = readBytes(f.path("Personnages/Yann.md"));
    f.typeAtEnd(QStringLiteral(" Un."));
    f.send("saveDocument");
    f.typeAtEnd(QStringLiteral(" Deux."));
    f.send("saveDocument"); // within ten minutes of the first: taken when the page is left
    const QByteArray second = readBytes(f.path("Personnages/Yann.md"));
    QCOMPARE(texts(f, QStringLiteral("Personnages/Yann.md")).size(), 2);
    f.clickRow(QStringLiteral("Lampaul"));
    QStringList expected{QString::fromUtf8(second), QString::fromUtf8(original + " Un.")};
    expected.append(QString::fromUtf8(original));
    QCOMPARE(texts(f, QStringLiteral("Personnages/Yann.md")), expected);

    f.clickRow(QStringLiteral("Yann"));
    f.send("renameSelectedItem");
    QLineEdit *editor = f.titleEditor();
    QVERIFY(editor);
    editor->selectAll();
    typeText(editor, QStringLiteral("Yann Kerouac"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.titleEditor());
    QTRY_COMPARE(texts(f, QStringLiteral("Personnages/Yann Kerouac.md")), expected);
}

void tst_PageHistory::historyWindowComparesWithTheCurrentText()
{
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    f.typeAtStart(QStringLiteral("Brusquement, "));
    QVERIFY(f.isEnabled("showPageHistory"));
    f.send("showPageHistory");
    ULPageHistoryWindow *window = f.controller->windowHistory()->pageHistoryWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The notebook as found when its history began, then the save that opening the window made.
    QTreeWidget *list = window->versionList();
    QTRY_COMPARE(list->topLevelItemCount(), 2);
    QTRY_COMPARE(list->topLevelItem(0)->text(2), QStringLiteral("+1 −0"));
    QTRY_COMPARE(list->topLevelItem(0)->text(1), QString::number(ULHistory::wordsOfBytes(
                                                     readBytes(f.path("Personnages/Yann.md")))));
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("Début de l'historique"));

    // The newest version is the text now: the one before it is shown at first.
    QTRY_VERIFY(window->isSettled());
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QVERIFY(window->comparisonTitle()->text().contains(
        QStringLiteral("ajoutés (soulignés) : 1, retirés (barrés) : 0.")));
    const QString html = window->comparisonView()->toHtml();
    const qsizetype added = html.indexOf(QStringLiteral("Brusquement"));
    QVERIFY(added > 0);
    QVERIFY(html.lastIndexOf(QStringLiteral("underline"), added) > 0);
    QVERIFY(!html.contains(QStringLiteral("line-through")));

    // Typing goes on while the window is open: the comparison follows.
    f.typeAtStart(QStringLiteral("Soudain. "));
    QTRY_VERIFY(window->comparisonTitle()->text().contains(
        QStringLiteral("ajoutés (soulignés) : 2, retirés (barrés) : 0.")));
    // Another page closes it: it showed the page that was open.
    f.clickRow(QStringLiteral("Lampaul"));
    QTRY_VERIFY(!f.controller->windowHistory()->pageHistoryWindow());
}

// 300 versions: the window is up before any is read, its rows come from another thread, each
// with the words counted when it was taken, and only the rows in view are compared with the
// version before them. Opened again, it reads nothing but the versions it shows.
void tst_PageHistory::longHistoryIsListedWithoutReadingEveryVersion()
{
    Fixture f;
    const QString text = makeLongHistory(f, 300);
    QVERIFY(!text.isEmpty());
    const QString page = QStringLiteral("Personnages/Yann.md");
    const qint64 readBefore = ULPageHistoryLoader::blobsRead();
    auto window = std::make_unique<ULPageHistoryWindow>(f.folder, page, QStringLiteral("Yann"),
                                                        [&text] { return text; });
    window->show();
    QTreeWidget *list = window->versionList();
    QCOMPARE(list->topLevelItemCount(), 0);
    QTRY_COMPARE(list->topLevelItemCount(), 301);
    QTRY_VERIFY(window->isSettled());
    QTRY_VERIFY(allCounted(list));
    // The newest version is the text now: the one before it is chosen.
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("301"));
    QCOMPARE(list->topLevelItem(299)->text(1), QStringLiteral("2"));
    QTRY_COMPARE(list->topLevelItem(0)->text(2), QStringLiteral("+1 −0"));
    QCOMPARE(list->topLevelItem(250)->text(2), QString());
    const qint64 read = ULPageHistoryLoader::blobsRead() - readBefore;
    QVERIFY2(read < 80, qPrintable(QString::number(read)));

    // Scrolled to the end, the rows shown there are compared.
    list->scrollToItem(list->topLevelItem(300));
    QTRY_COMPARE(list->topLevelItem(298)->text(2), QStringLiteral("+1 −0"));
    // Kept once everything in view is counted.
    const QList<ULHistory::Version> versions = window->versions();
    QTRY_VERIFY([&] {
        ULHistoryWords kept(f.folder);
        kept.load();
        return kept.changes(versions.at(299).blob, versions.at(298).blob).has_value();
    }());
    window.reset();

    // The counts were kept: opened again, the window reads the versions it compares only.
    const qint64 readAgain = ULPageHistoryLoader::blobsRead();
    window = std::make_unique<ULPageHistoryWindow>(f.folder, page, QStringLiteral("Yann"),
                                                   [&text] { return text; });
    window->show();
    list = window->versionList();
    QTRY_VERIFY(window->isSettled());
    QTRY_VERIFY(allCounted(list));
    QTRY_COMPARE(list->topLevelItem(0)->text(2), QStringLiteral("+1 −0"));
    QVERIFY2(ULPageHistoryLoader::blobsRead() - readAgain <= 3,
             qPrintable(QString::number(ULPageHistoryLoader::blobsRead() - readAgain)));
}

// The writer goes down the list faster than versions are compared: only the comparison of the
// version chosen last is shown, and closing the window meanwhile leaves nothing behind.
void tst_PageHistory::choosingAnotherVersionDropsTheComparison()
{
    Fixture f;
    const QString text = makeLongHistory(f, 5);
    QVERIFY(!text.isEmpty());
    auto window =
        std::make_unique<ULPageHistoryWindow>(f.folder, QStringLiteral("Personnages/Yann.md"),
                                              QStringLiteral("Yann"), [&text] { return text; });
    window->show();
    QTRY_VERIFY(window->isSettled());
    auto *loader = window->findChild<ULPageHistoryLoader *>();
    QVERIFY(loader);
    QSignalSpy compared(loader, &ULPageHistoryLoader::compared);
    QTreeWidget *list = window->versionList();
    for (int row : {1, 2, 3, 4})
        list->setCurrentItem(list->topLevelItem(row));
    QVERIFY(!window->restoreButton()->isEnabled());
    QTRY_VERIFY(window->isSettled());
    QTest::qWait(50);
    QCOMPARE(compared.size(), 1);
    QCOMPARE(compared.at(0).at(0).value<ULPageHistoryLoader::Comparison>().fullId,
             window->versions().at(4).fullId);
    QVERIFY(window->comparisonTitle()->text().contains(
        QStringLiteral("ajoutés (soulignés) : 4, retirés (barrés) : 0.")));
    QVERIFY(window->restoreButton()->isEnabled());

    list->setCurrentItem(list->topLevelItem(1));
    QVERIFY(!window->restoreButton()->isEnabled());
    window.reset();
    QTest::qWait(50);
}

void tst_PageHistory::restoreIsOneUndoStep()
{
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    const QByteArray original = readBytes(f.path("Personnages/Yann.md"));
    const QString originalText = f.editorText();
    f.typeAtStart(QStringLiteral("Une phrase de trop. "));
    const QString typed = f.editorText();
    f.send("showPageHistory");
    ULPageHistoryWindow *window = f.controller->windowHistory()->pageHistoryWindow();
    QVERIFY(window);
    QTreeWidget *list = window->versionList();
    QTRY_VERIFY(window->isSettled());
    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
    // A version is restored once read and shown.
    QTRY_VERIFY(window->restoreButton()->isEnabled());
    QTest::mouseClick(window->restoreButton(), Qt::LeftButton);

    QCOMPARE(f.editorText(), originalText);
    QCOMPARE(readBytes(f.path("Personnages/Yann.md")), original);
    QVERIFY(!f.controller->pageEditor()->isDirty());
    // The text it replaced is in the history, newest first after the restore.
    QTRY_COMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("Version restaurée"));
    QCOMPARE(
        texts(f, QStringLiteral("Personnages/Yann.md")).value(1),
        QString::fromUtf8(readBytes(f.path("Personnages/Yann.md"))).replace(originalText, typed));

    f.textView()->undo();
    QCOMPARE(f.editorText(), typed);
    f.textView()->redo();
    QCOMPARE(f.editorText(), originalText);
}

void tst_PageHistory::deletedPageComesBack()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    f.typeAtEnd(QStringLiteral(" Jamais enregistré."));
    const QByteArray unsaved = f.controller->pageEditor()->composedFileContents().toUtf8();
    alerts.answers = {ULAlert::FirstButton};
    f.send("trashSelectedItem");
    QVERIFY(!QFile::exists(f.path("Personnages/Yann.md")));

    f.send("showDeletedPages");
    ULDeletedPagesWindow *window = f.controller->windowHistory()->deletedPagesWindow();
    QVERIFY(window);
    QCOMPARE(window->pageList()->topLevelItemCount(), 1);
    QCOMPARE(window->pageList()->topLevelItem(0)->text(0), QStringLiteral("Yann"));
    QCOMPARE(window->pageList()->topLevelItem(0)->text(1), QStringLiteral("Personnages"));
    QVERIFY(window->textView()->toPlainText().contains(QStringLiteral("Jamais enregistré.")));

    // A new page took the name meanwhile: the restored one gets a name of its own.
    QVERIFY(writeBytes(f.path("Personnages/Yann.md"), "Un autre Yann.\n"));
    QTest::mouseClick(window->restoreButton(), Qt::LeftButton);
    QCOMPARE(readBytes(f.path("Personnages/Yann.md")), QByteArray("Un autre Yann.\n"));
    QCOMPARE(readBytes(f.path("Personnages/Yann 2.md")), unsaved);
    QTRY_COMPARE(f.selectedText(), QStringLiteral("Yann 2"));
    QCOMPARE(window->pageList()->topLevelItemCount(), 0);
    QCOMPARE(alerts.messages(), QStringList({"Mettre « Yann » à la corbeille ?"}));
}

// Another program rewrote a page between two sessions; the writer puts it in the trash from
// the sidebar without opening it, before anything else is saved: Deleted Pages has that text.
void tst_PageHistory::pageTrashedUnopenedKeepsItsTextAsFound()
{
    AlertRecorder alerts;
    Fixture f;
    {
        ULHistory earlier(f.folder);
        QVERIFY(earlier.recordNotebook(QStringLiteral("found")));
    }
    QVERIFY(writeBytes(f.path("Personnages/Yann.md"), "Yann, réécrit ailleurs.\n"));
    f.open();
    const QPoint at = f.outline()->visualRect(f.rowNamed(QStringLiteral("Yann"))).center();
    alerts.answers = {ULAlert::FirstButton};
    QTimer::singleShot(0, this, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menu->actions().constLast()->trigger(); // "Mettre à la corbeille"
            menu->close();
        }
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, f.outline()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.outline()->viewport(), &menu);
    QTRY_VERIFY(!QFile::exists(f.path("Personnages/Yann.md")));

    f.send("showDeletedPages");
    ULDeletedPagesWindow *window = f.controller->windowHistory()->deletedPagesWindow();
    QVERIFY(window);
    QCOMPARE(window->pageList()->topLevelItemCount(), 1);
    QCOMPARE(window->pageList()->topLevelItem(0)->text(0), QStringLiteral("Yann"));
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("Yann, réécrit ailleurs.\n"));
}

void tst_PageHistory::unwritableHistoryTellsOnceAndPagesAreSaved()
{
    AlertRecorder alerts;
    Fixture f;
    QVERIFY(writeBytes(f.path(".umberleaf"), "not a folder"));
    f.open();
    QString written = QString::fromUtf8(readBytes(f.path("Personnages/Yann.md")));
    // Told once it is clear that the history cannot be written: at a later save than the
    // first one it failed at. Leaving the page takes a snapshot each time.
    for (const QString &word : {QStringLiteral(" Un."), QStringLiteral(" Deux."),
                                QStringLiteral(" Trois."), QStringLiteral(" Quatre.")}) {
        f.clickRow(QStringLiteral("Yann"));
        f.typeAtEnd(word);
        f.send("saveDocument");
        written += word;
        QCOMPARE(QString::fromUtf8(readBytes(f.path("Personnages/Yann.md"))), written);
        f.clickRow(QStringLiteral("Lampaul"));
        f.controller->windowHistory()->history()->waitForIdle();
        QTest::qWait(20);
    }
    // Above the page, never in a box that would take the keys being typed.
    QCOMPARE(alerts.shown.size(), 0);
    QCOMPARE(f.controller->pageEditor()->noticeBar()->keys().count(QStringLiteral("history")), 1);
    QVERIFY(f.controller->pageEditor()
                ->noticeBar()
                ->noticeText(QStringLiteral("history"))
                .startsWith(QStringLiteral(
                    "L'historique des versions de ce carnet a rencontré un problème : ")));
}

// A fault that passes (one failed snapshot, the next one written) is no news for the writer.
void tst_PageHistory::passingFaultIsNotTold()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(QStringLiteral("Yann"));
    f.typeAtEnd(QStringLiteral(" Un."));
    f.send("saveDocument");
    f.controller->windowHistory()->history()->waitForIdle();
    QVERIFY(writeBytes(f.path(".umberleaf/history/umberleaf.lock"), ""));
    const QString lock = f.path(".umberleaf/history/umberleaf.lock");
    QVERIFY(QFile::remove(lock));
    QVERIFY(QDir().mkpath(lock)); // the snapshot cannot take its lock
    f.controller->windowHistory()->history()->flush(QStringLiteral("leave"));
    f.controller->windowHistory()->history()->snapshotNow(f.path("Personnages/Yann.md"), "deux",
                                                          QStringLiteral("autosave"));
    f.controller->windowHistory()->history()->waitForIdle();
    QVERIFY(QDir().rmdir(lock));
    f.typeAtEnd(QStringLiteral(" Trois."));
    f.send("saveDocument");
    f.clickRow(QStringLiteral("Lampaul"));
    QTRY_VERIFY(texts(f, QStringLiteral("Personnages/Yann.md")).value(0).endsWith(" Trois."));
    QTest::qWait(20);
    QCOMPARE(alerts.shown.size(), 0);
    QVERIFY(!f.controller->pageEditor()->noticeBar()->hasNotice(QStringLiteral("history")));
}

QTEST_MAIN(tst_PageHistory)
#include "tst_pagehistory.moc"
