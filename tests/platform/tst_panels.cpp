/*
 * Runs the open and save panels on a small temporary folder tree and checks what they give back. A
 * panel blocks its caller until it closes, so both tests queue a zero-delay timer first: it fires
 * inside the panel's own event loop, finds the dialog as the active modal widget, acts on it and
 * so lets the call return. The timer lambdas work on the test's locals by reference and leave
 * their findings there, to be checked once the panel has gone.
 */
#include "ULLocalization.h"
#include "ULPanels.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The open panel of "Ouvrir un carnet…": both a folder (a notebook's or a plain one, which then
// becomes a notebook) and a projet.md file can be chosen, through the real dialog.
class tst_Panels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void openPanelChoosesFilesAndFolders_data();
    void openPanelChoosesFilesAndFolders();
    void filtersAreNamed_data();
    void filtersAreNamed();

private:
    // Holds the tree that initTestCase builds once for all the rows, and removes it with the test
    // object.
    QTemporaryDir m_dir;
};

void tst_Panels::initTestCase()
{
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Le Phare/Livre")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Dossier vide")));
    // The destructor closes the file when the function ends, so its text is on disk before the
    // first panel opens.
    QFile project(m_dir.filePath(QStringLiteral("Le Phare/projet.md")));
    QVERIFY(project.open(QIODevice::WriteOnly));
    project.write("---\ntitre: Le Phare\n---\n");
}

void tst_Panels::openPanelChoosesFilesAndFolders_data()
{
    QTest::addColumn<QString>("shown");    // the folder the panel shows
    QTest::addColumn<QString>("selected"); // the entry selected in it; empty: none
    QTest::addColumn<QString>("button");   // "open" or "shown folder"
    QTest::addColumn<QString>("chosen");

    QTest::newRow("notebook folder") << ""
                                     << "Le Phare"
                                     << "open"
                                     << "Le Phare";
    QTest::newRow("plain folder") << ""
                                  << "Dossier vide"
                                  << "open"
                                  << "Dossier vide";
    QTest::newRow("projet.md") << "Le Phare"
                               << "projet.md"
                               << "open"
                               << "Le Phare/projet.md";
    QTest::newRow("the folder shown") << "Dossier vide"
                                      << ""
                                      << "shown folder"
                                      << "Dossier vide";
}

void tst_Panels::openPanelChoosesFilesAndFolders()
{
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    QFETCH(QString, button);
    QFETCH(QString, chosen);
    ULPanels::OpenOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowedExtensions = {QStringLiteral("md")};
    // An empty "shown" gives the temporary folder itself, so the "notebook folder" row opens at
    // the root and selects "Le Phare" there.
    options.directory = QDir(m_dir.path()).filePath(shown);
    bool answered = false;
    // Must be queued before runOpenPanel, which does not return until the dialog is closed.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // With no entry named the selection is left as the panel made it; that row presses the
        // button for the shown folder instead.
        if (!selected.isEmpty())
            dialog->selectFile(QDir(options.directory).filePath(selected));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QPushButton *press = button == QLatin1String("open")
                                 ? buttons->button(QDialogButtonBox::Open)
                                 : dialog->findChild<QPushButton *>(u"ULChooseShownFolder"_qs);
        // A failed check here leaves just the lambda: "answered" then stays false and the test
        // fails after the panel has closed.
        QVERIFY(press);
        QTest::mouseClick(press, Qt::LeftButton);
        // Pressing Open on a folder could also navigate into it and leave the dialog up, which
        // counts as not answered.
        answered = !dialog->isVisible();
    });
    // A panel that went into the folder instead of choosing it is still open: close it.
    QTimer::singleShot(500, this, [] {
        if (QWidget *left = QApplication::activeModalWidget())
            left->close();
    });
    const std::optional<QString> result = ULPanels::runOpenPanel(options, nullptr);
    QVERIFY(answered);
    QVERIFY(result);
    // The path is normalised first, so a trailing or doubled slash does not count as a difference.
    QCOMPARE(QDir::cleanPath(*result), QDir(m_dir.path()).filePath(chosen));
}

void tst_Panels::filtersAreNamed_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("shown"); // the filter as it reads, or "" for no file-type row
    QTest::newRow("open, named") << false << u"Images (JPEG, PNG)"_qs << QStringList{"jpg", "png"}
                                 << u"Images (JPEG, PNG)"_qs;
    QTest::newRow("save, named") << true << u"Livre EPUB"_qs << QStringList{"epub"}
                                 << u"Livre EPUB"_qs;
    QTest::newRow("save of a folder: no type row")
        << true << QString() << QStringList() << QString();
}

// The filter reads as a kind of file, its patterns kept out of sight; a panel that creates a
// folder has no file-type row at all.
void tst_Panels::filtersAreNamed()
{
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(QStringList, extensions);
    QFETCH(QString, shown);
    // Stays as it is if the timer finds no file dialog, which makes a failed comparison tell that
    // case from an empty filter.
    QString seen = u"(no panel)"_qs;
    bool typeRowShown = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The combo box is looked up by its object name in Qt's own dialog; a missing one and a
        // hidden one both count as no row.
        auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_qs);
        typeRowShown = types && types->isVisible();
        seen = types ? types->currentText() : QString();
        // Cancelling makes the run call return an empty result, which both branches below require.
        dialog->reject();
    });
    if (save) {
        ULPanels::SaveOptions options;
        options.filterName = name;
        options.allowedExtensions = extensions;
        options.nameFieldValue = u"Roman"_qs;
        options.directory = m_dir.path();
        QVERIFY(!ULPanels::runSavePanel(options, nullptr));
    } else {
        ULPanels::OpenOptions options;
        options.filterName = name;
        options.allowedExtensions = extensions;
        options.directory = m_dir.path();
        QVERIFY(!ULPanels::runOpenPanel(options, nullptr));
    }
    // Visibility is checked for all rows, the text just where a filter is expected, since a hidden
    // combo box may still hold some text.
    QCOMPARE(typeRowShown, !shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(seen, shown);
}

QTEST_MAIN(tst_Panels)
#include "tst_panels.moc"
