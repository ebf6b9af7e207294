/*
 * Checks which folder is handed to the external opener and whether its failure is reported back.
 * Each row installs a small shell script, or a path where nothing exists, as the opener, calls
 * showItem, waits for the child processes to end, then compares the script's record and the
 * callback's reports with the row. The opener setting is static, so it outlives a test and has to
 * be reset after each one. The bus address must be replaced before the application object is
 * created.
 */
#include "ULFileBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Without a session bus (as on a bare window manager) no file manager answers over D-Bus: the
// folder goes to the opener, whose failure must reach the window.
class tst_FileBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ULFileBrowser::setFolderOpener(QString()); }
    void fallsBackToTheOpener_data();
    void fallsBackToTheOpener();
    void closedWindowHearsNothing();

private:
    QTemporaryDir m_dir;
    QString opener(int exitCode);
    static void waitForOpeners();
};

// A stand-in opener that notes the folder it was given and exits with `exitCode`.
QString tst_FileBrowser::opener(int exitCode)
{
    const QString path = m_dir.filePath(QStringLiteral("opener-%1").arg(exitCode));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // printf '%s' writes the argument without a newline, so the record can be compared with the
    // folder's path as it is.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                     .arg(m_dir.filePath(QStringLiteral("opened")))
                     .arg(exitCode)
                     .toUtf8());
    // Closing flushes the script and releases it; Linux refuses to execute a file still open for
    // writing.
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    return path;
}

void tst_FileBrowser::waitForOpeners()
{
    // Looks for processes among the application's children, so it waits only for openers that have
    // the application as their parent.
    QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
    QCoreApplication::processEvents();
}

void tst_FileBrowser::fallsBackToTheOpener_data()
{
    QTest::addColumn<int>("exitCode"); // -1: no opener installed
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("folder"); // what the opener is given

    const QString page = QStringLiteral("Livre/01 - L'arrivée.md");
    QTest::newRow("opener shows the folder") << 0 << true << false << page << "Livre";
    // The script writes its record before it exits with 3, so this row expects both an opened
    // folder and a failure.
    QTest::newRow("opener finds no program for folders") << 3 << true << true << page << "Livre";
    QTest::newRow("no opener installed") << -1 << false << true << page << "Livre";
    QTest::newRow("a notebook opens as itself, not its parent") << 0 << true << false << "Carnet"
                                                                << "Carnet";
}

void tst_FileBrowser::fallsBackToTheOpener()
{
    QFETCH(int, exitCode);
    QFETCH(bool, opened);
    QFETCH(bool, failed);
    QFETCH(QString, shown);
    QFETCH(QString, folder);
    // The rows share one temporary folder: a record left by an earlier row would make the row
    // without an opener look as if it had opened something.
    QFile::remove(m_dir.filePath(QStringLiteral("opened")));
    // Only Carnet is created. The page in Livre does not exist on disk, yet its parent folder is
    // still expected.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Carnet")));
    ULFileBrowser::setFolderOpener(exitCode < 0 ? m_dir.filePath(QStringLiteral("absent"))
                                                : opener(exitCode));
    QObject window;
    QStringList reported;
    ULFileBrowser::showItem(m_dir.filePath(shown), &window,
                            [&reported](const QString &given) { reported << given; });
    waitForOpeners();
    QFile record(m_dir.filePath(QStringLiteral("opened")));
    QCOMPARE(record.exists(), opened);
    if (opened) {
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(record.readAll()), m_dir.filePath(folder));
    }
    // A failure is reported exactly once, with the folder and not the page.
    QCOMPARE(reported, failed ? QStringList{m_dir.filePath(folder)} : QStringList{});
}

void tst_FileBrowser::closedWindowHearsNothing()
{
    ULFileBrowser::setFolderOpener(m_dir.filePath(QStringLiteral("absent")));
    bool called = false;
    {
        // The window dies at the end of this block, before the wait, while `called` outlives it
        // and can still record a late report.
        QObject window;
        ULFileBrowser::showItem(m_dir.path(), &window,
                                [&called](const QString &) { called = true; });
    }
    waitForOpeners();
    QVERIFY(!called);
}

int main(int argc, char **argv)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication app(argc, argv);
    tst_FileBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filebrowser.moc"
