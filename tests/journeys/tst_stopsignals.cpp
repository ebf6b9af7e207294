// The real program, on a private X display, with keys typed by xdotool: a stop signal that
// comes less than two seconds after the last key (before the page saves itself) must still
// leave the text on disk, and the program must end as its Quit command ends it.
#include "ULTestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

using Files = QMap<QString, QByteArray>;

const QString Typed = QStringLiteral(" Le vent tourna au nord.");

// The notebook's pages: its history (.umberleaf/) is written when the first snapshot is due.
Files pagesOf(const QString &folder)
{
    Files files = ULTestFiles::filesOf(folder);
    files.removeIf([](const auto &file) { return file.key().startsWith(u".umberleaf/"_qs); });
    return files;
}

} // namespace

class tst_StopSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pagesAreSavedAndTheProgramQuits_data();
    void pagesAreSavedAndTheProgramQuits();

private:
    // Runs xdotool on the display; its output, trimmed. Fails the test when xdotool fails.
    QString xdotool(const QStringList &arguments, bool *ok = nullptr);

    QProcess m_display;
    QString m_displayName;
    QString m_xdotool;
};

void tst_StopSignals::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_qs);
    m_xdotool = QStandardPaths::findExecutable(u"xdotool"_qs);
    if (xvfb.isEmpty() || m_xdotool.isEmpty())
        QSKIP("Xvfb and xdotool are needed to type into the real program");
    // Xvfb picks a free display and writes its number once it accepts clients.
    m_display.start(xvfb, {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"1400x900x24"_qs,
                           u"-nolisten"_qs, u"tcp"_qs});
    QVERIFY(m_display.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_display.canReadLine(), 20000);
    m_displayName = u":"_qs + QString::fromLatin1(m_display.readLine().trimmed());
}

void tst_StopSignals::cleanupTestCase()
{
    if (m_display.state() != QProcess::NotRunning) {
        m_display.terminate();
        m_display.waitForFinished(5000);
    }
}

QString tst_StopSignals::xdotool(const QStringList &arguments, bool *ok)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_qs, m_displayName);
    process.setProcessEnvironment(environment);
    process.start(m_xdotool, arguments);
    const bool done = process.waitForFinished(20000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void tst_StopSignals::pagesAreSavedAndTheProgramQuits_data()
{
    QTest::addColumn<int>("signalNumber");
    // Started under nohup: SIGHUP is ignored from the launch on and must stay so; the program
    // is then stopped by SIGTERM.
    QTest::addColumn<bool>("nohup");
    QTest::newRow("SIGTERM (shutdown)") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP) << false;
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << false;
    QTest::newRow("SIGHUP under nohup, then SIGTERM") << int(SIGHUP) << true;
}

void tst_StopSignals::pagesAreSavedAndTheProgramQuits()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, nohup);
    QTemporaryDir dir;
    const QString home = dir.filePath(u"home"_qs);
    const QString runtime = dir.filePath(u"run"_qs);
    const QString notebook = dir.filePath(u"Carnet"_qs);
    QVERIFY(ULTestFiles::copyTree(QStringLiteral(UL_FIXTURES_DIR "/carnet-exemple"), notebook));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The light engine and no preview: this is about the page's text, not about drawing it.
    QVERIFY(ULTestFiles::writeBytes(home + u"/.config/Umberleaf/Umberleaf.conf"_qs,
                                    "[General]\nULPreviewVisible=false\n"
                                    "ULPreviewEngine=light\n"));
    const Files before = pagesOf(notebook);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_qs, m_displayName);
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    environment.insert(u"HOME"_qs, home);
    environment.insert(u"XDG_CONFIG_HOME"_qs, home + u"/.config"_qs);
    environment.insert(u"XDG_DATA_HOME"_qs, home + u"/.local/share"_qs);
    environment.insert(u"XDG_CACHE_HOME"_qs, home + u"/.cache"_qs);
    environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (nohup)
        program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    program.start(QStringLiteral(UL_PROGRAM), {notebook});
    QVERIFY(program.waitForStarted());
    auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    // The notebook's window, then a click in its page and the keys at the end of the text.
    bool ok = false;
    const QString window =
        xdotool({u"search"_qs, u"--sync"_qs, u"--onlyvisible"_qs, u"--pid"_qs,
                 QString::number(program.processId()), u"--name"_qs, u"Le Phare"_qs},
                &ok)
            .section(u'\n', 0, 0);
    QVERIFY2(ok && !window.isEmpty(), "the notebook window did not show");
    QMap<QString, int> geometry;
    for (const QString &line :
         xdotool({u"getwindowgeometry"_qs, u"--shell"_qs, window}, &ok).split(u'\n'))
        geometry.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    QVERIFY(ok);
    // The page fills the right of the window once the preview is hidden.
    const int x = geometry.value(u"X"_qs) + geometry.value(u"WIDTH"_qs) * 65 / 100;
    const int y = geometry.value(u"Y"_qs) + geometry.value(u"HEIGHT"_qs) * 80 / 100;
    xdotool({u"mousemove"_qs, QString::number(x), QString::number(y), u"click"_qs, u"1"_qs}, &ok);
    QVERIFY(ok);
    xdotool({u"key"_qs, u"ctrl+End"_qs}, &ok);
    QVERIFY(ok);
    xdotool({u"type"_qs, u"--delay"_qs, u"5"_qs, Typed}, &ok);
    QVERIFY(ok);
    // The window's title takes a mark once the page is changed; the last keys are then given a
    // moment to be read, well within the two seconds before the page would save itself.
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({u"getwindowname"_qs, window}).startsWith(u'*'), 5000);
    QTest::qWait(200);
    if (pagesOf(notebook) != before)
        QSKIP("the page saved itself before the signal was sent: nothing left to show");

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    if (nohup) {
        QVERIFY(!program.waitForFinished(500));
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    }
    QVERIFY(program.waitForFinished(30000));
    const Files after = pagesOf(notebook);
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.append(it.key());
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(after.value(changed.first()), before.value(changed.first()) + Typed.toUtf8());
    QCOMPARE(after.keys(), before.keys());
    // The save made on the way out is the notebook's first snapshot: its history is there.
    QVERIFY(QFileInfo::exists(notebook + u"/.umberleaf/history/HEAD"_qs));
    // Ended by its own Quit, not by the signal.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_StopSignals)
#include "tst_stopsignals.moc"
