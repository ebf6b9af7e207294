/*
 * Starts the renderer found at UL_RENDER_PATH as a separate process and checks its exit code,
 * standard output and standard error. Exit code 0 goes with rendered output, 1 with a file that
 * cannot be read and 2 with arguments that make no sense. Every test goes through run(), which
 * feeds the input, waits for the end and returns the three results together. Pages passed as files
 * live in a temporary folder that disappears with the test.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The command-line renderer, run as a user would run it.
class tst_UmberleafRender : public QObject
{
    Q_OBJECT

private slots:
    void render_data();
    void render();
    void unreadableFile_data();
    void unreadableFile();
    void badArguments_data();
    void badArguments();

private:
    struct Run
    {
        // Stands for a process that did not start, ran too long or crashed; the tests expect 0, 1
        // or 2, so none of them can pass by mistake.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments, const QByteArray &input = QByteArray());
};

// Runs the renderer once to its end, blocking for at most 30 seconds after the input is handed
// over. On a failed start or a timeout the default Run comes back, with -1 and no output; in the
// second case the QProcess destructor kills the child.
tst_UmberleafRender::Run tst_UmberleafRender::run(const QStringList &arguments,
                                                  const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral(UL_RENDER_PATH), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing the channel gives the child its end of input once the bytes are written; without it,
    // a renderer reading standard input would wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    Run result;
    // After a crash QProcess has no meaningful exit code, so the result falls back to -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void tst_UmberleafRender::render_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("output");

    const QByteArray fragment = "<p class=\"tags\"><span class=\"tag\">été</span></p>\n"
                                "<h1>Titre</h1>\n<p>Du <em>texte</em> à lire.</p>\n";
    QTest::newRow("render: a file") << QStringList{} << true << fragment;
    QTest::newRow("render: standard input") << QStringList{} << false << fragment;
    QTest::newRow("render: dash is standard input") << QStringList{u"-"_qs} << false << fragment;
    // The words are "Titre", "Du", "texte", "à" and "lire"; the tag in the front matter is not
    // counted.
    QTest::newRow("render: word count") << QStringList{u"--words"_qs} << true << QByteArray("5\n");
    QTest::newRow("render: English placeholder")
        << QStringList{u"--lang"_qs, u"en"_qs} << false
        << QByteArray("<p class=\"vide\">A preview of your text will appear here.</p>");
    // This row writes the option and its value as one argument with an equals sign, the row before
    // as two arguments.
    QTest::newRow("render: French placeholder")
        << QStringList{u"--lang=fr"_qs} << false
        << QByteArray("<p class=\"vide\">L'aperçu de votre texte apparaîtra ici.</p>");
    // Only the start of the document stands here, up to the style sheet; render() checks how it
    // ends.
    QTest::newRow("render: whole document in English")
        << QStringList{u"--page"_qs, u"--lang"_qs, u"en"_qs} << true
        << QByteArray("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><style>");
}

void tst_UmberleafRender::render()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, output);

    // The placeholder rows render an empty page; the others the sample page.
    const bool empty = QByteArray(QTest::currentDataTag()).contains("placeholder");
    // The sample mixes line ends on purpose, LF in the front matter and CR LF around the heading.
    // Which page a row gets depends on its name, so renaming a row can change its input.
    const QByteArray page =
        empty ? QByteArray()
              : QByteArray("---\ntags: été\n---\n# Titre\r\n\r\nDu *texte* à lire.\n");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray input = page;
    if (fromFile) {
        QFile file(dir.filePath(u"page.md"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page);
        // Closing flushes the page to disk before the renderer opens it.
        file.close();
        arguments.append(file.fileName());
        // With an empty standard input, the expected output can only have come from the file.
        input.clear();
    }
    const Run result = run(arguments, input);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    if (arguments.contains(u"--page"_qs)) {
        QVERIFY2(result.out.startsWith(output), result.out.left(200).constData());
        QVERIFY(result.out.endsWith("<div id=\"contenu\"><p class=\"tags\"><span class=\"tag\">"
                                    "été</span></p>\n<h1>Titre</h1>\n<p>Du <em>texte</em> à "
                                    "lire.</p>\n</div></body></html>"));
    } else {
        QCOMPARE(result.out, output);
    }
}

void tst_UmberleafRender::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("unreadable: missing file") << u"absent.md"_qs;
    QTest::newRow("unreadable: a folder") << u"dossier"_qs;
}

void tst_UmberleafRender::unreadableFile()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder is made for both rows, while absent.md is never created, so each row fails to
    // read for its own reason.
    QVERIFY(QDir(dir.path()).mkdir(u"dossier"_qs));
    const QString path = dir.filePath(name);
    const Run result = run({path});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    // The reason after the last colon is left out of the comparison, because only the prefix and
    // the path are fixed here.
    QVERIFY2(result.err.startsWith("umberleaf-render: cannot read " + path.toUtf8() + ": "),
             result.err.constData());
}

void tst_UmberleafRender::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("arguments: unknown option") << QStringList{u"--html5"_qs};
    QTest::newRow("arguments: unknown language") << QStringList{u"--lang"_qs, u"de"_qs};
    // The option stands last, with no value after it.
    QTest::newRow("arguments: language missing") << QStringList{u"--lang"_qs};
    QTest::newRow("arguments: two files") << QStringList{u"a.md"_qs, u"b.md"_qs};
    QTest::newRow("arguments: page and words") << QStringList{u"--page"_qs, u"--words"_qs};
}

void tst_UmberleafRender::badArguments()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    // The usage text goes to standard error alone, so output redirected to a file stays empty when
    // the arguments are refused.
    QCOMPARE(result.out, QByteArray());
    QVERIFY(result.err.contains("Usage: umberleaf-render"));
}

QTEST_GUILESS_MAIN(tst_UmberleafRender)
#include "tst_umberleafrender.moc"
