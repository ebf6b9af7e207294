// What the package puts on a desktop: the icons as the SVG draws them, the file types the
// program offers to open, and the two programs answering --help and --version on a machine
// without a display.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>

class tst_Packaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconsHaveTheSvgColours_data();
    void iconsHaveTheSvgColours();
    void desktopEntryOffersMarkdownOnly();
    void folderActionOpensWithoutClaimingFolders();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

namespace {

// The colours at the two ends of one of the SVG's gradients: a pixel of that fill lies between
// them, channel by channel, give or take the smoothing of a small size.
struct Gradient
{
    QColor from;
    QColor to;

    bool holds(const QColor &c) const
    {
        const auto within = [](int value, int a, int b) {
            return value >= std::min(a, b) - 12 && value <= std::max(a, b) + 12;
        };
        return within(c.red(), from.red(), to.red()) &&
               within(c.green(), from.green(), to.green()) &&
               within(c.blue(), from.blue(), to.blue());
    }
};

const Gradient paper{QColor(0xfb, 0xf6, 0xea), QColor(0xef, 0xe5, 0xcf)};
const Gradient cloth{QColor(0x8a, 0x5a, 0x2b), QColor(0x5e, 0x3a, 0x18)};

QString dataFile(const char *name)
{
    return QStringLiteral(UL_APP_DATA_DIR "/") + QLatin1String(name);
}

QMap<QString, QString> desktopGroup(const QString &path, const QString &group)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'['))
            inGroup = line == u'[' + group + u']';
        else if (inGroup && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

} // namespace

void tst_Packaging::iconsHaveTheSvgColours_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void tst_Packaging::iconsHaveTheSvgColours()
{
    QFETCH(int, size);
    QImage icon(dataFile("icons/umberleaf-") + QString::number(size) + QStringLiteral(".png"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(size, size));
    // Points of the 128-unit drawing: the page's middle, right of its margin line, and the
    // cloth's edge below the page.
    const auto at = [&](double x, double y) {
        return icon.pixelColor(int(x * size / 128), int(y * size / 128));
    };
    const QColor page = at(64, 90);
    const QColor edge = at(64, 115.5);
    QVERIFY2(paper.holds(page), qPrintable(page.name()));
    QVERIFY2(cloth.holds(edge), qPrintable(edge.name()));
    // Outside the book, nothing.
    QCOMPARE(at(4, 4).alpha(), 0);
}

void tst_Packaging::desktopEntryOffersMarkdownOnly()
{
    const auto entry =
        desktopGroup(dataFile("org.umberleaf.Umberleaf.desktop"), QStringLiteral("Desktop Entry"));
    QVERIFY(!entry.isEmpty());
    // A program that registers inode/directory becomes the one that opens every folder of the
    // computer, its own "Show in File Manager" included.
    const QStringList types =
        entry.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    QCOMPARE(types, QStringList{QStringLiteral("text/markdown")});
    // Paths from the file manager are paths, even those that begin with a dash.
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("umberleaf -- %F"));
}

void tst_Packaging::folderActionOpensWithoutClaimingFolders()
{
    const QString path = dataFile("org.umberleaf.Umberleaf.servicemenu.desktop");
    const auto entry = desktopGroup(path, QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Service"));
    QCOMPARE(entry.value(QStringLiteral("MimeType")), QStringLiteral("inode/directory;"));
    const auto action = desktopGroup(path, QStringLiteral("Desktop Action openNotebook"));
    QCOMPARE(action.value(QStringLiteral("Exec")), QStringLiteral("umberleaf -- %F"));
    QVERIFY(!action.value(QStringLiteral("Name[fr]")).isEmpty());
}

void tst_Packaging::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString app = QStringLiteral(UL_UMBERLEAF);
    const QString cli = QStringLiteral(UL_UMBERLEAF_CLI);
    QTest::newRow("umberleaf --version")
        << app << QStringList{"--version"} << QStringLiteral("umberleaf " UL_VERSION "\n");
    QTest::newRow("umberleaf --help")
        << app << QStringList{"--help"} << QStringLiteral("Usage: umberleaf [OPTION]...");
    QTest::newRow("umberleaf -h") << app << QStringList{"-h"}
                                  << QStringLiteral("Usage: umberleaf");
    QTest::newRow("umberleaf-cli --version")
        << cli << QStringList{"--version"} << QStringLiteral("umberleaf-cli " UL_VERSION "\n");
}

void tst_Packaging::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(20000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(output.startsWith(expected), qPrintable(output));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Packaging)
#include "tst_packaging.moc"
