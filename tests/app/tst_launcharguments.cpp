/*
 * Feeds made-up command lines to ULLaunchArguments::parse() and checks the action chosen, the
 * argument list meant for the toolkit and the absolute paths. Two stages are kept apart: parse()
 * sees the full argv, then paths() or misuse() gets what a toolkit would leave of its own list.
 * The lists hold bare char pointers, so each test keeps its byte arrays alive until the last
 * check.
 */
#include "ULLaunchArguments.h"

#include <QDir>
#include <QTest>

#include <vector>

// The words of `umberleaf`'s command line: what is asked, what QApplication is given, and which
// words are paths.
class tst_LaunchArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void nameNotUtf8KeepsItsBytes();
    void misuse_data();
    void misuse();
};

void tst_LaunchArguments::parse_data()
{
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<QByteArray>>("toolkit");
    QTest::addColumn<QStringList>("paths");
    const int run = int(ULLaunchArguments::Action::Run);
    QTest::newRow("nothing") << QList<QByteArray>{} << run << QList<QByteArray>{} << QStringList{};
    QTest::newRow("a folder") << QList<QByteArray>{"Roman"} << run << QList<QByteArray>{"Roman"}
                              << QStringList{"Roman"};
    // Help wins over the folder before it. The two empty columns are not compared here, because
    // parse() returns once the action is not Run.
    QTest::newRow("help") << QList<QByteArray>{"Roman", "--help"}
                          << int(ULLaunchArguments::Action::Help) << QList<QByteArray>{}
                          << QStringList{};
    QTest::newRow("-h") << QList<QByteArray>{"-h"} << int(ULLaunchArguments::Action::Help)
                        << QList<QByteArray>{} << QStringList{};
    QTest::newRow("version") << QList<QByteArray>{"--version"}
                             << int(ULLaunchArguments::Action::Version) << QList<QByteArray>{}
                             << QStringList{};
    // The first "--" ends the options: "--help" after it is a path, so the action stays Run and
    // the toolkit gets no word besides the program.
    QTest::newRow("a dash folder after --") << QList<QByteArray>{"--", "-x", "--help"} << run
                                            << QList<QByteArray>{} << QStringList{"-x", "--help"};
    QTest::newRow("Qt's options stay before --")
        << QList<QByteArray>{"-style", "fusion", "Roman", "--", "-platform"} << run
        << QList<QByteArray>{"-style", "fusion", "Roman"} << QStringList{"Roman", "-platform"};
}

void tst_LaunchArguments::parse()
{
    QFETCH(QList<QByteArray>, words);
    QFETCH(int, action);
    QFETCH(QList<QByteArray>, toolkit);
    QFETCH(QStringList, paths);
    QByteArray program("umberleaf");
    std::vector<char *> argv{program.data()};
    // By reference, so that data() points into the arrays of the list. A copy would be freed at
    // the end of each turn and leave argv dangling.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    const ULLaunchArguments launch = ULLaunchArguments::parse(int(argv.size()), argv.data());
    QCOMPARE(int(launch.action), action);
    if (launch.action != ULLaunchArguments::Action::Run)
        return;
    // The toolkit's list: the program, the words before "--", and the null that ends it.
    QCOMPARE(launch.toolkitArguments.size(), size_t(toolkit.size() + 2));
    QCOMPARE(QByteArray(launch.toolkitArguments.front()), program);
    QCOMPARE(launch.toolkitArguments.back(), nullptr);
    for (qsizetype i = 0; i < toolkit.size(); ++i)
        QCOMPARE(QByteArray(launch.toolkitArguments.at(size_t(i) + 1)), toolkit.at(i));
    // What a toolkit that took "-style fusion" would leave.
    std::vector<char *> left;
    for (char *word : launch.toolkitArguments) {
        if (word && (qstrcmp(word, "-style") == 0 || qstrcmp(word, "fusion") == 0))
            continue;
        // The closing null is copied too, so the count passed below is the size less one. For the
        // "-style" row, left holds the program, "Roman" and null, and the count is 2; "-platform"
        // has to come from launch itself.
        left.push_back(word);
    }
    QStringList expected;
    for (const QString &path : paths)
        expected << QDir::current().absoluteFilePath(path);
    QCOMPARE(launch.paths(int(left.size()) - 1, left.data()), expected);
}

void tst_LaunchArguments::nameNotUtf8KeepsItsBytes()
{
    // "Été" as an older system wrote it, in Latin-1.
    QByteArray program("umberleaf"), latin1("\xc9t\xe9");
    std::vector<char *> argv{program.data(), latin1.data()};
    ULLaunchArguments launch = ULLaunchArguments::parse(2, argv.data());
    const QStringList paths =
        launch.paths(int(launch.toolkitArguments.size()) - 1, launch.toolkitArguments.data());
    QCOMPARE(paths.size(), 1);
    // Each byte that is not valid UTF-8 becomes 0xDC00 plus the byte: 0xC9 gives 0xDCC9 and 0xE9
    // gives 0xDCE9. Only the end is compared, since the path is made absolute.
    QVERIFY(paths.first().endsWith(QChar(0xDCC9) + u"t"_qs + QChar(0xDCE9)));
}

void tst_LaunchArguments::misuse_data()
{
    // The words QApplication left, its own options taken out.
    QTest::addColumn<QList<QByteArray>>("words");
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder") << QList<QByteArray>{"Roman"} << QString();
    QTest::newRow("an unknown option")
        << QList<QByteArray>{"Roman", "--bogus"} << u"unknown option --bogus"_qs;
    // The message names the option without its value, cut at the "=".
    QTest::newRow("one dash, with a value")
        << QList<QByteArray>{"-bogus=1"} << u"unknown option -bogus"_qs;
    QTest::newRow("an option's word after --") << QList<QByteArray>{"--", "--bogus"} << QString();
}

void tst_LaunchArguments::misuse()
{
    QFETCH(QList<QByteArray>, words);
    QFETCH(QString, message);
    QByteArray program("umberleaf");
    std::vector<char *> argv{program.data()};
    for (QByteArray &word : words)
        argv.push_back(word.data());
    const ULLaunchArguments launch = ULLaunchArguments::parse(int(argv.size()), argv.data());
    QCOMPARE(int(launch.action), int(ULLaunchArguments::Action::Run));
    // Nothing is taken out here, so a row may only hold words that a toolkit would have left.
    std::vector<char *> left = launch.toolkitArguments;
    QCOMPARE(launch.misuse(int(left.size()) - 1, left.data()), message);
}

// No QApplication is made, so the toolkit's part has to be acted out by hand.
QTEST_GUILESS_MAIN(tst_LaunchArguments)
#include "tst_launcharguments.moc"
