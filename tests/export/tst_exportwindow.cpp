#include "../notebook_window/WindowTestSupport.h"
#include "export/ULWindowExport.h"

#include "ULAlert.h"
#include "ULExportOrder.h"
#include "ULPanels.h"
#include "export/ULExportWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace WindowTest;

// File > Export… as the writer meets it: the window, its list of pages, the file at the end,
// and what the writer is told when it fails.
class tst_ExportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpApplication(); }
    // The runner set by chooseDestination() stays installed after the test that set it, and the
    // one in choicesFollowTheFormat() refers to a local variable. Removing it here keeps a later
    // test from calling into a stack frame that is gone.
    void cleanup() { ULPanels::setSaveRunner(nullptr); }

    void menuCommandSavesThePageFirst();
    void checkedPagesInTheirOrderAndTheChoiceKept();
    // Qt Test calls the slot with _data first and then runs the test once for each row it added,
    // with a new Fixture each time, as that is a local of the test.
    void failureTellsTheFile_data();
    void failureTellsTheFile();
    void cancelLeavesNothing();
    void replacingAFileIsAsked_data();
    void replacingAFileIsAsked();
    void destinationInsideTheNotebookRefused_data();
    void destinationInsideTheNotebookRefused();
    void destinationFolderKeptOnThisComputer_data();
    void destinationFolderKeptOnThisComputer();
    void cancelKeepsNothingOfTheChoice();
    void returnAfterACancelledExportExports();
    void pagesMoveFromTheKeyboard();
    void coverThatIsNoPictureIsTold();
    void typographyFollowsTheChoice_data();
    void typographyFollowsTheChoice();
    void choicesFollowTheFormat_data();
    void choicesFollowTheFormat();

private:
    // Gives each row as one string, such as "[x] Prologue", so that a single comparison checks
    // order, titles and ticks together.
    static QStringList listed(ULExportWindow &window)
    {
        QStringList rows;
        const auto *list = window.findChild<QListWidget *>(u"Pages"_qs);
        for (int i = 0; i < list->count(); ++i)
            rows << (list->item(i)->checkState() == Qt::Checked ? u"[x] "_qs : u"[ ] "_qs) +
                        list->item(i)->text();
        return rows;
    }
    // Selects by the item's data, such as "md", and not by the label the user reads. An unknown
    // format makes findData() return -1, which leaves the box with nothing selected.
    static void chooseFormat(ULExportWindow &window, const QString &format)
    {
        auto *box = window.findChild<QComboBox *>(u"Format"_qs);
        box->setCurrentIndex(box->findData(format));
    }
    // The runner has to be in place before the click, which asks for the path at once. It holds
    // its own copy of the path because it outlives this call. A filled optional means the panel
    // was accepted; an empty one means it was cancelled.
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
    // At this point the words are in the editor; the command below has to bring them to the file.
    f.typeAtEnd(u" Fin."_qs);
    f.controller->windowExport()->exportBook();
    ULExportWindow *window = f.controller->window()->findChild<ULExportWindow *>();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Read while the window is open and before anything is exported, so the save belongs to the
    // menu command and not to the Export button.
    QVERIFY(readBytes(f.path(u"Livre/03 - Le gardien.md"_qs)).contains(" Fin."));
    QCOMPARE(listed(*window),
             (QStringList{u"[x] Prologue"_qs, u"[x] L'arrivée"_qs, u"[x] La tempête"_qs,
                          u"[x] Le gardien"_qs, u"[x] Épilogue"_qs}));
    window->close();
}

void tst_ExportWindow::typographyFollowsTheChoice_data()
{
    QTest::addColumn<bool>("typography");
    QTest::newRow("French typography") << true;
    QTest::newRow("as typed") << false;
}

// The French book's apostrophes are curled when the box is ticked, as it is at first, and stay
// as typed when it is not; the choice is kept for the next export.
void tst_ExportWindow::typographyFollowsTheChoice()
{
    QFETCH(bool, typography);
    AlertRecorder alerts;
    Fixture f;
    // Beside the notebook's folder, not in it: a destination inside the notebook is refused.
    const QString destination = f.dir.path() + u"/Le Phare.html"_qs;
    {
        // This window is destroyed at the end of the block, so the second one can learn the choice
        // from nothing but what was stored.
        ULExportWindow window(f.folder);
        window.show();
        auto *box = window.findChild<QCheckBox *>(u"Typography"_qs);
        QVERIFY(box);
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), u"Typographie française"_qs);
        // The box starts ticked, so only the "as typed" row has to press Space, which toggles a
        // focused check box.
        if (!typography) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        }
        QCOMPARE(box->isChecked(), typography);
        chooseFormat(window, u"html"_qs);
        chooseDestination(window, destination);
        QTest::mouseClick(window.findChild<QPushButton *>(u"Export"_qs), Qt::LeftButton);
        QCOMPARE(alerts.messages(), QStringList());
    }
    const QString text = QString::fromUtf8(readBytes(destination));
    // These words hold no apostrophe and are found in both rows. If they are missing, the passage
    // itself is absent and the two comparisons below would mislead.
    QVERIFY2(text.contains(u"elle n"_qs), qPrintable(text.left(400)));
    // The two comparisons are opposites: with the box ticked the curled form must be there and the
    // straight one gone, and the reverse without it. A text that mixes both forms fails.
    QCOMPARE(text.contains(u"qu\u2019elle n\u2019avait"_qs), typography);
    QCOMPARE(text.contains(u"qu'elle n'avait"_qs), !typography);
    ULExportWindow again(f.folder);
    QCOMPARE(again.findChild<QCheckBox *>(u"Typography"_qs)->isChecked(), typography);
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
        // After the move the rows are Épilogue, Prologue, L'arrivée, La tempête, Le gardien, so Le
        // gardien has gone from row 3 to row 4.
        list->item(4)->setCheckState(Qt::Unchecked);
        chooseFormat(window, u"md"_qs);
        // The panel answers with an .epub name while Markdown is selected. The format wins: the
        // window changes the extension and the destination becomes "Le Phare.md".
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
    // An unchecked page keeps its place in the list; it is left out of the book but not forgotten.
    QCOMPARE(listed(again),
             (QStringList{u"[x] Épilogue"_qs, u"[x] Prologue"_qs, u"[x] L'arrivée"_qs,
                          u"[x] La tempête"_qs, u"[ ] Le gardien"_qs}));
    QCOMPARE(again.findChild<QComboBox *>(u"Format"_qs)->currentData().toString(), u"md"_qs);
    // The folder is kept; the name is the notebook's title again.
    QCOMPARE(again.destination(), f.dir.path() + u"/Le Phare d'Ouessant.md"_qs);
}

// The second column is the file name the alert has to mention: the destination's when writing
// fails, the page's when reading does.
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
    // The link's target is relative to its own folder, so it points to itself and opening it fails
    // whoever runs the test. In the other case /dev/null is a device and not a folder, so no file
    // can be created below it.
    if (unreadablePage)
        QVERIFY(QFile::link(u"04 - Illisible.md"_qs, f.path(u"Livre/04 - Illisible.md"_qs)));
    else
        destination = u"/dev/null/Le Phare.docx"_qs;
    ULExportWindow window(f.folder);
    window.show();
    chooseFormat(window, u"docx"_qs);
    chooseDestination(window, destination);
    // Called directly rather than through the button, because the returned false is part of what
    // is checked.
    QVERIFY(!window.exportBook());
    QCOMPARE(alerts.shown.size(), 1);
    // The name may stand in the alert's main text or in the smaller one, so both are searched
    // together.
    QVERIFY2((alerts.shown.first().message + alerts.shown.first().information).contains(named),
             qPrintable(alerts.shown.first().message + alerts.shown.first().information));
    QVERIFY(!QFile::exists(destination));
    // After a failure the window stays open, with its choices, for another try; nothing is
    // revealed since there is no finished file.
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
    // The zero timer fires only when events are handled, and from here on that happens inside
    // exportBook(). An export that handled none would run to its end and return true.
    QVERIFY(!window.exportBook());
    QVERIFY(!QFile::exists(destination));
    // A cancelled export is no failure: the writer asked for it and gets no alert.
    QCOMPARE(alerts.shown.size(), 0);
    QVERIFY(window.isVisible());
    // The button has to be usable again, or the window left open would be of no use.
    QVERIFY(window.findChild<QPushButton *>(u"Export"_qs)->isEnabled());
}

void tst_ExportWindow::replacingAFileIsAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("replace") << int(ULAlert::FirstButton) << true;
    QTest::newRow("cancel") << int(ULAlert::SecondButton) << false;
}

void tst_ExportWindow::replacingAFileIsAsked()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    AlertRecorder alerts;
    // The answer is supplied before the question is asked, as the alert is answered from here
    // while exportBook() is still running.
    alerts.answers = {answer};
    Fixture f;
    const QString destination = f.dir.path() + u"/Le Phare.md"_qs;
    // The old text does not begin with "# Prologue", so the start of the file tells below which of
    // the two books it holds.
    QVERIFY(writeBytes(destination, "le livre d'un autre carnet du même titre\n"));
    ULExportWindow window(f.folder);
    window.show();
    chooseFormat(window, u"md"_qs);
    chooseDestination(window, destination);
    QCOMPARE(window.exportBook(), replaced);
    QCOMPARE(alerts.messages(), QStringList{u"Remplacer « Le Phare.md » ?"_qs});
    QCOMPARE(alerts.shown.first().buttons, (QStringList{u"Remplacer"_qs, u"Annuler"_qs}));
    QCOMPARE(readBytes(destination).startsWith("# Prologue\n"), replaced);
    // The window closes after a finished export and stays when the writer declines to replace the
    // file.
    QCOMPARE(window.isVisible(), !replaced);
}

// One row aims at a file the notebook has, the other at a name it lacks: being inside the notebook
// is enough for a refusal.
void tst_ExportWindow::destinationInsideTheNotebookRefused_data()
{
    QTest::addColumn<QString>("destination"); // in the notebook
    QTest::newRow("over projet.md") << u"projet.md"_qs;
    QTest::newRow("a new page of the Book") << u"Livre/Le Phare.md"_qs;
}

void tst_ExportWindow::destinationInsideTheNotebookRefused()
{
    QFETCH(QString, destination);
    AlertRecorder alerts;
    Fixture f;
    // Taken before the window exists and compared after the refusal, so a page added to the Book
    // would show.
    const auto before = ULTestFiles::filesOf(f.folder);
    ULExportWindow window(f.folder);
    window.show();
    chooseFormat(window, u"md"_qs);
    chooseDestination(window, f.path(destination));
    QVERIFY(!window.exportBook());
    // Told at once, without a question about replacing what must not be replaced.
    QCOMPARE(alerts.shown.size(), 1);
    QVERIFY2(alerts.shown.first().information.contains(u"dans le carnet"_qs),
             qPrintable(alerts.shown.first().information));
    QCOMPARE(ULTestFiles::filesOf(f.folder), before);
    QVERIFY(window.isVisible());
}

void tst_ExportWindow::destinationFolderKeptOnThisComputer_data()
{
    QTest::addColumn<QString>("received"); // the folder export.json names, HOME for one in home
    QTest::addColumn<bool>("offered");
    QTest::newRow("a folder of another computer") << u"/srv/partage/livres"_qs << false;
    QTest::newRow("a folder outside home") << u"OUTSIDE"_qs << false;
    QTest::newRow("a folder of the notebook") << u"NOTEBOOK"_qs << false;
    QTest::newRow("a folder in home") << u"HOME"_qs << true;
}

void tst_ExportWindow::destinationFolderKeptOnThisComputer()
{
    QFETCH(QString, received);
    QFETCH(bool, offered);
    AlertRecorder alerts;
    Fixture f;
    QTemporaryDir inHome(QDir::homePath() + u"/exports-XXXXXX"_qs);
    // The words in capitals stand for folders whose paths are known only at run time; another
    // value, such as /srv/partage/livres, is used as it is.
    const QString folder = received == u"HOME"       ? inHome.path()
                           : received == u"OUTSIDE"  ? f.dir.path()
                           : received == u"NOTEBOOK" ? f.path(u"Livre"_qs)
                                                     : received;
    // The order file is given a destination by hand, as if the notebook had arrived from elsewhere
    // with it.
    const QByteArray json = QJsonDocument(QJsonObject{{u"destination"_qs, folder}}).toJson();
    QVERIFY(writeBytes(ULExportOrder::orderFileOfNotebook(f.folder), json));
    const QString chosen = f.dir.path() + u"/ici"_qs;
    QVERIFY(QDir().mkpath(chosen));
    {
        ULExportWindow window(f.folder);
        // A received folder is offered in the home row alone. The other rows do not say what is
        // offered instead, except that it must lie outside the notebook.
        QCOMPARE(ULFileSystem::directoryOf(window.destination()) == folder, offered);
        QVERIFY(!window.destination().startsWith(f.folder + u'/'));
        chooseFormat(window, u"md"_qs);
        chooseDestination(window, chosen + u"/Le Phare.md"_qs);
        QVERIFY(window.exportBook());
    }
    // The folder stays on this computer: the notebook carries it nowhere.
    QVERIFY(!readBytes(ULExportOrder::orderFileOfNotebook(f.folder)).contains("destination"));
    // The new window finds the folder although the notebook's file no longer names it. The folder
    // chosen here also lies outside home: that limit concerns a folder received with the notebook,
    // not one the user picked on this computer.
    QCOMPARE(ULFileSystem::directoryOf(ULExportWindow(f.folder).destination()), chosen);
    // Another notebook of the same title keeps a folder of its own.
    Fixture other;
    QVERIFY(ULFileSystem::directoryOf(ULExportWindow(other.folder).destination()) != chosen);
}

void tst_ExportWindow::cancelKeepsNothingOfTheChoice()
{
    AlertRecorder alerts;
    Fixture f;
    {
        ULExportWindow window(f.folder);
        window.show();
        auto *list = window.findChild<QListWidget *>(u"Pages"_qs);
        QVERIFY(list->model()->moveRow(QModelIndex(), 4, QModelIndex(), 0));
        // Row 2 is L'arrivée here, since Épilogue has moved to the top and pushed the others down
        // by one.
        list->item(2)->setCheckState(Qt::Unchecked);
        chooseFormat(window, u"pdf"_qs);
        // With no export running, Cancel closes the window. During an export it stops the work and
        // leaves the window open, as cancelLeavesNothing() checks.
        QTest::mouseClick(window.findChild<QPushButton *>(u"Cancel"_qs), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }
    // Cancelling leaves no order file at all, so the next window starts from the default order and
    // from EPUB.
    QVERIFY(!QFile::exists(ULExportOrder::orderFileOfNotebook(f.folder)));
    ULExportWindow again(f.folder);
    QCOMPARE(listed(again),
             (QStringList{u"[x] Prologue"_qs, u"[x] L'arrivée"_qs, u"[x] La tempête"_qs,
                          u"[x] Le gardien"_qs, u"[x] Épilogue"_qs}));
    QCOMPARE(again.findChild<QComboBox *>(u"Format"_qs)->currentData().toString(), u"epub"_qs);
}

void tst_ExportWindow::returnAfterACancelledExportExports()
{
    AlertRecorder alerts;
    Fixture f;
    ULExportWindow window(f.folder);
    window.show();
    // Without an active window the application has no focus widget, and the key press further down
    // would have nowhere to go.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString destination = f.dir.path() + u"/Le Phare.pdf"_qs;
    chooseFormat(window, u"pdf"_qs);
    chooseDestination(window, destination);
    auto *cancel = window.findChild<QPushButton *>(u"Cancel"_qs);
    // Focus is given to Cancel explicitly because not every platform focuses a button that is
    // clicked. This sets up the hard case, where Return could press Cancel again.
    QTimer::singleShot(0, &window, [cancel] {
        cancel->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QVERIFY(!window.exportBook());
    QVERIFY(!QFile::exists(destination));
    // The key goes to whatever holds the focus after the cancel, as it would for a user; the test
    // does not choose the widget.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_Return);
    // Keeps handling events until the file appears or time runs out, so it does not matter whether
    // the export ends within the key press or after it.
    QTRY_VERIFY(QFile::exists(destination));
    QCOMPARE(alerts.revealed, QStringList{destination});
}

void tst_ExportWindow::pagesMoveFromTheKeyboard()
{
    AlertRecorder alerts;
    Fixture f;
    ULExportWindow window(f.folder);
    window.show();
    auto *list = window.findChild<QListWidget *>(u"Pages"_qs);
    list->setFocus();
    list->setCurrentRow(4);
    // Two presses take Épilogue from row 4 to row 2. The current row has to follow the page, or
    // the second press would move its neighbour.
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(listed(window),
             (QStringList{u"[x] Prologue"_qs, u"[x] L'arrivée"_qs, u"[x] Épilogue"_qs,
                          u"[x] La tempête"_qs, u"[x] Le gardien"_qs}));
    QCOMPARE(list->currentRow(), 2);
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier); // the first goes no higher
    // Exactly one beep: the refused move makes it, the two that succeeded made none.
    QCOMPARE(alerts.beeps, 1);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    // Prologue has gone from row 0 to row 1, and pages(), which the export relies on for its
    // order, must agree with the list.
    QCOMPARE(window.pages().at(1).title, u"Prologue"_qs);
}

void tst_ExportWindow::coverThatIsNoPictureIsTold()
{
    AlertRecorder alerts;
    Fixture f;
    // The name promises a PNG but the bytes are plain words, so the cover is found and then cannot
    // be used.
    QVERIFY(writeBytes(f.path(u"couverture.png"_qs), "pas une image"));
    ULExportWindow window(f.folder);
    window.show();
    const QString destination = f.dir.path() + u"/Le Phare.epub"_qs;
    chooseFormat(window, u"epub"_qs);
    chooseDestination(window, destination);
    QVERIFY(window.exportBook());
    // An EPUB is a ZIP archive, which begins with the letters PK.
    QVERIFY(readBytes(destination).startsWith("PK"));
    QCOMPARE(alerts.shown.size(), 1);
    QVERIFY2(alerts.shown.first().information.contains(u"couverture.png"_qs),
             qPrintable(alerts.shown.first().information));
    QCOMPARE(alerts.revealed, QStringList{destination});
}

void tst_ExportWindow::choicesFollowTheFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("filter");
    // Layout, font, paper: whether each may be chosen.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("epub") << u"epub"_qs << u"manuscript"_qs << u"EPUB"_qs << u"Livre EPUB"_qs
                          << u"---"_qs;
    // DOCX takes no layout, so "book" must not lock its font; in a PDF the same layout does, as
    // the "pdf book" row shows with "L-P".
    QTest::newRow("docx") << u"docx"_qs << u"book"_qs << u"DOCX (Word)"_qs << u"Document Word"_qs
                          << u"-FP"_qs;
    QTest::newRow("odt") << u"odt"_qs << u"manuscript"_qs << u"ODT (LibreOffice)"_qs
                         << u"Document OpenDocument"_qs << u"-FP"_qs;
    QTest::newRow("pdf manuscript")
        << u"pdf"_qs << u"manuscript"_qs << u"PDF"_qs << u"Document PDF"_qs << u"LFP"_qs;
    QTest::newRow("pdf book") << u"pdf"_qs << u"book"_qs << u"PDF"_qs << u"Document PDF"_qs
                              << u"L-P"_qs;
    QTest::newRow("html") << u"html"_qs << u"book"_qs << u"HTML"_qs << u"Page web"_qs << u"---"_qs;
    QTest::newRow("md") << u"md"_qs << u"manuscript"_qs << u"Markdown"_qs << u"Texte Markdown"_qs
                        << u"---"_qs;
}

// Each format offers the choices it takes and no other, names itself in the list, gives the
// destination its extension and the save panel its kind of file.
void tst_ExportWindow::choicesFollowTheFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, layout);
    QFETCH(QString, label);
    QFETCH(QString, filter);
    QFETCH(QString, enabled);
    AlertRecorder alerts;
    Fixture f;
    ULExportWindow window(f.folder);
    window.show();
    chooseFormat(window, format);
    auto *layouts = window.findChild<QComboBox *>(u"Layout"_qs);
    // A combo box that is disabled can still be set from code, so this works for the formats that
    // offer no layout.
    layouts->setCurrentIndex(layouts->findData(layout));
    QCOMPARE(window.findChild<QComboBox *>(u"Format"_qs)->currentText(), label);
    QString seen;
    seen += layouts->isEnabled() ? u'L' : u'-';
    seen += window.findChild<QComboBox *>(u"Font"_qs)->isEnabled() ? u'F' : u'-';
    seen += window.findChild<QComboBox *>(u"Paper"_qs)->isEnabled() ? u'P' : u'-';
    QCOMPARE(seen, enabled);
    ULPanels::SaveOptions asked;
    // Notes what the panel would have been asked and then answers as a cancelled one. The
    // destination checked at the end is therefore the window's own proposal with the format's
    // extension.
    ULPanels::setSaveRunner([&asked](const ULPanels::SaveOptions &options, QWidget *) {
        asked = options;
        return std::optional<QString>();
    });
    QTest::mouseClick(window.findChild<QPushButton *>(u"Choose"_qs), Qt::LeftButton);
    QCOMPARE(asked.filterName, filter);
    QCOMPARE(asked.allowedExtensions, QStringList{format});
    QVERIFY2(window.destination().endsWith(u'.' + format), qPrintable(window.destination()));
}

// Builds a full QApplication, which widgets need. The moc file is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_ExportWindow)
#include "tst_exportwindow.moc"
