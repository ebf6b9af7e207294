#include "ULLaunchArguments.h"

#include "ULFileSystem.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstring>

namespace {

// The program's own options. A single dash names one as two do, as Qt's own take one (-style).
void addOptions(QCommandLineParser *parser)
{
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser->addOption(
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser->addOption(QCommandLineOption(QStringLiteral("version")));
}

QStringList decoded(int count, char **words)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(ULFileSystem::decodedPath(QByteArrayView(words[i])));
    return list;
}

} // namespace

ULLaunchArguments ULLaunchArguments::parse(int argc, char **argv)
{
    ULLaunchArguments result;
    // Read before the toolkit takes its own options out, which are unknown here: only the help
    // and the version are asked of the parser at this point.
    QCommandLineParser parser;
    addOptions(&parser);
    parser.parse(decoded(argc, argv));
    if (parser.isSet(QStringLiteral("help"))) {
        result.action = Action::Help;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.action = Action::Version;
        return result;
    }
    int i = 0;
    for (; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--") == 0)
            break;
        result.toolkitArguments.push_back(argv[i]);
    }
    for (++i; i < argc; ++i)
        result.pathsAfterSeparator.append(ULFileSystem::decodedPath(QByteArrayView(argv[i])));
    // QApplication keeps a reference to the count and expects the list to end with a null.
    result.toolkitArguments.push_back(nullptr);
    return result;
}

QStringList ULLaunchArguments::paths(int leftCount, char **left) const
{
    // What the toolkit left still starts with the program's own name. A name that is not UTF-8
    // is kept under its own bytes, so that the folder it names is found.
    QCommandLineParser parser;
    addOptions(&parser);
    parser.parse(decoded(leftCount, left));
    const QStringList named = parser.positionalArguments() + pathsAfterSeparator;
    QStringList absolute;
    absolute.reserve(named.size());
    for (const QString &path : named)
        absolute.append(QDir::current().absoluteFilePath(path));
    return absolute;
}

QString ULLaunchArguments::misuse(int leftCount, char **left) const
{
    QCommandLineParser parser;
    addOptions(&parser);
    if (parser.parse(decoded(leftCount, left)))
        return {};
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    for (int i = 1; i < leftCount; ++i) {
        const QString option = QString::fromUtf8(left[i]).section(u'=', 0, 0);
        if (option == u'-' + unknown.first() || option == QStringLiteral("--") + unknown.first())
            return QStringLiteral("unknown option %1").arg(option);
    }
    return QStringLiteral("unknown option --%1").arg(unknown.first());
}

QString ULLaunchArguments::helpText()
{
    return QStringLiteral(
        "Usage: umberleaf [OPTION]... [--] [FOLDER | projet.md | PAGE.md]...\n"
        "Opens the notebooks named, or the library of the notebooks opened before.\n"
        "When Umberleaf is already running, the paths are handed to it.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "  --             every word after it is a path, even one beginning with \"-\"\n"
        "\n"
        "Qt's own options (-platform, -style, ...) are taken before \"--\".\n"
        "See umberleaf(1) and umberleaf-cli(1).\n");
}

QString ULLaunchArguments::versionText()
{
    return QStringLiteral("umberleaf %1\n").arg(QStringLiteral(UMBERLEAF_VERSION));
}
