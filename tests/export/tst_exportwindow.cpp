#include "../notebook_window/WindowTestSupport.h"

#include "ULExportOrder.h"
#include "ULExportWindow.h"
#include "ULPanels.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace WindowTest;

// File > Export… as the writer meets it: the window, its list of pages, the file at the end,
// and what the writer is told when it fails.
class tst_ExportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpApplication(); }
    void cleanup() { ULPanels::setSaveRunner(nullptr); }

    void menuCommandSavesThePageFirst();
    void checkedPagesInTheirOrderAndTheChoiceKept();
    void failureTellsTheFile_data();
    void failureTellsTheFile();
    void cancelLeavesNothing();

private:
    static QStringList listed(ULExportWindow &window)
    {
        QStringList rows;
        const auto *list = window.findChild<QListWidget *>(u"Pages"_qs);
        for (int i = 0; i < list->count(); ++i)
            rows << (list->item(i)->checkState() == Qt::Checked ? u"[x] "_qs : u"[ ] "_qs) +
                        list->item(i)->text();
        return rows;
    }
    static void chooseFormat(ULExportWindow &window, const QString &format)
    {
        auto *box = window.findChild<QComboBox *>(u"Format"_qs);
        box->setCurrentIndex(box->findData(format));
    }
    static void chooseDestination(ULExportWindow &window, const QString &path)
    {
        ULPanels::setSaveRunner(
            [path](const ULPanels::SaveOptions &, QWidget *) { return std::optional(path); });
        QTest::mouseClick(window.findChild<QPushButton *>(u"Choose"_qs), Qt::LeftButton);
    }
};

void tst_ExportWindow::menuCommandSavesThePageFirst()
{
    AlertRecorder alerts;
    Fixture f;
    f.open();
    f.clickRow(u"Le gardien"_qs);
    f.typeAtEnd(u" Fin."_qs);
    f.controller->exportBook();
    ULExportWindow *window = f.controller->window()->findChild<ULExportWindow *>();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(readBytes(f.path(u"Livre/03 - Le gardien.md"_qs)).contains(" Fin."));
    QCOMPARE(listed(*window),
             (QStringList{u"[x] Prologue"_qs, u"[x] L'arrivée"_qs, u"[x] La tempête"_qs,
                          u"[x] Le gardien"_qs, u"[x] Épilogue"_qs}));
    window->close();
}

void tst_ExportWindow::checkedPagesInTheirOrderAndTheChoiceKept()
{
    AlertRecorder alerts;
    Fixture f;
    const QString destination = f.dir.path() + u"/Le Phare.md"_qs;
    {
        ULExportWindow window(f.folder);
        window.show();
        auto *list = window.findChild<QListWidget *>(u"Pages"_qs);
        // Épilogue dragged to the top, Le gardien unchecked.
        QVERIFY(list->model()->moveRow(QModelIndex(), 4, QModelIndex(), 0));
        list->item(4)->setCheckState(Qt::Unchecked);
        chooseFormat(window, u"md"_qs);
        chooseDestination(window, f.dir.path() + u"/Le Phare.epub"_qs);
        QCOMPARE(window.destination(), destination);
        QTest::mouseClick(window.findChild<QPushButton *>(u"Export"_qs), Qt::LeftButton);
        QCOMPARE(alerts.messages(), QStringList());
    }
    const QString text = QString::fromUtf8(readBytes(destination));
    QVERIFY2(text.startsWith(u"# Épilogue\n"), qPrintable(text));
    QVERIFY(text.indexOf(u"# Prologue") < text.indexOf(u"# La tempête"));
    QVERIFY(!text.contains(u"Le gardien"));
    QCOMPARE(alerts.revealed, QStringList{destination});

    ULExportWindow again(f.folder);
    QCOMPARE(listed(again),
             (QStringList{u"[x] Épilogue"_qs, u"[x] Prologue"_qs, u"[x] L'arrivée"_qs,
                          u"[x] La tempête"_qs, u"[ ] Le gardien"_qs}));
    QCOMPARE(again.findChild<QComboBox *>(u"Format"_qs)->currentData().toString(), u"md"_qs);
    // The folder is kept; the name is the notebook's title again.
    QCOMPARE(again.destination(), f.dir.path() + u"/Le Phare d'Ouessant.md"_qs);
}

void tst_ExportWindow::failureTellsTheFile_data()
{
    QTest::addColumn<bool>("unreadablePage");
    QTest::addColumn<QString>("named");
    QTest::newRow("destination cannot be written") << false << u"Le Phare.docx"_qs;
    QTest::newRow("page cannot be read") << true << u"04 - Illisible.md"_qs;
}

void tst_ExportWindow::failureTellsTheFile()
{
    QFETCH(bool, unreadablePage);
    QFETCH(QString, named);
    AlertRecorder alerts;
    Fixture f;
    QString destination = f.dir.path() + u"/Le Phare.docx"_qs;
    if (unreadablePage)
        QVERIFY(QFile::link(u"04 - Illisible.md"_qs, f.path(u"Livre/04 - Illisible.md"_qs)));
    else
        destination = f.path(u"projet.md/Le Phare.docx"_qs);
    ULExportWindow window(f.folder);
    window.show();
    chooseFormat(window, u"docx"_qs);
    chooseDestination(window, destination);
    QVERIFY(!window.exportBook());
    QCOMPARE(alerts.shown.size(), 1);
    QVERIFY2((alerts.shown.first().message + alerts.shown.first().information).contains(named),
             qPrintable(alerts.shown.first().message + alerts.shown.first().information));
    QVERIFY(!QFile::exists(destination));
    QVERIFY(window.isVisible());
    QCOMPARE(alerts.revealed, QStringList());
}

void tst_ExportWindow::cancelLeavesNothing()
{
    AlertRecorder alerts;
    Fixture f;
    ULExportWindow window(f.folder);
    window.show();
    const QString destination = f.dir.path() + u"/Le Phare.pdf"_qs;
    chooseFormat(window, u"pdf"_qs);
    chooseDestination(window, destination);
    // Clicked while the export runs: the window hears it between two pages.
    QTimer::singleShot(0, &window, [&window] {
        QTest::mouseClick(window.findChild<QPushButton *>(u"Cancel"_qs), Qt::LeftButton);
    });
    QVERIFY(!window.exportBook());
    QVERIFY(!QFile::exists(destination));
    QCOMPARE(alerts.shown.size(), 0);
    QVERIFY(window.isVisible());
    QVERIFY(window.findChild<QPushButton *>(u"Export"_qs)->isEnabled());
}

QTEST_MAIN(tst_ExportWindow)
#include "tst_exportwindow.moc"
