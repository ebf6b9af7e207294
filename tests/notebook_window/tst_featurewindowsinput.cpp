// Every button, click, wheel turn and menu key over the windows that the notebook window opens
// for its features (export, a page's history, the deleted pages, the statistics): the program
// stays up, and the text typed before is kept, in its page or in the page's history.
#include "ULHistory.h"
#include "ULInputStorm.h"
#include "ULNotebookHistory.h"
#include "WindowTestSupport.h"
#include "desk/ULStatisticsWindow.h"
#include "desk/ULWindowDesk.h"
#include "export/ULExportWindow.h"
#include "history/ULDeletedPagesWindow.h"
#include "history/ULPageHistoryWindow.h"
#include "history/ULWindowHistory.h"

#include <QPointer>

using namespace WindowTest;

class tst_FeatureWindowsInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }
    void stormLeavesTheTextKept_data();
    void stormLeavesTheTextKept();
};

void tst_FeatureWindowsInput::stormLeavesTheTextKept_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("export") << QByteArray("exportBook");
    QTest::newRow("page history") << QByteArray("showPageHistory");
    QTest::newRow("deleted pages") << QByteArray("showDeletedPages");
    QTest::newRow("statistics") << QByteArray("showStatistics");
}

void tst_FeatureWindowsInput::stormLeavesTheTextKept()
{
    QFETCH(QByteArray, command);
    ULInputStorm::QuietSeams seams;
    Fixture f;
    f.open();
    const QString page = f.controller->pageEditor()->currentItem()->filePath();
    const QString typed = QStringLiteral(" Avant la tempête, le phare veillait.");
    f.typeAtEnd(typed);
    QVERIFY(f.controller->pageEditor()->saveCurrentItem());
    // A page gone from the notebook, so that the deleted pages have one to show.
    QVERIFY(QFile::remove(f.path("Lieux/Lampaul.md")));

    f.send(command.constData());
    // The storm may close it, and a window closed is deleted.
    QPointer<QWidget> window;
    if (command == "exportBook")
        window = f.controller->window()->findChild<ULExportWindow *>();
    else if (command == "showPageHistory")
        window = f.controller->windowHistory()->pageHistoryWindow();
    else if (command == "showDeletedPages")
        window = f.controller->windowHistory()->deletedPagesWindow();
    else
        window = f.controller->windowDesk()->statisticsWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const ULInputStorm::Report report = ULInputStorm::Storm(window).run();
    QVERIFY2(report.widgets > 5, qPrintable(QString::number(report.widgets)));
    QVERIFY(f.controller->window()->isVisible());
    if (window)
        window->close();

    // A restore may have put an older version back: it keeps the text in the history first.
    f.controller->windowHistory()->history()->waitForIdle();
    const bool inPage = QString::fromUtf8(readBytes(page)).contains(typed);
    bool inHistory = false;
    ULHistory history(f.folder);
    QVERIFY(history.open(false));
    const QString relative = page.mid(f.folder.size() + 1);
    for (const ULHistory::Version &version : history.versions(relative))
        inHistory =
            inHistory || QString::fromUtf8(history.blobBytes(version.blob).value_or(QByteArray()))
                             .contains(typed);
    QVERIFY2(inPage || inHistory, qPrintable(relative));
}

QTEST_MAIN(tst_FeatureWindowsInput)
#include "tst_featurewindowsinput.moc"
