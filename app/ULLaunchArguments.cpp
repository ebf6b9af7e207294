#include "ULLaunchArguments.h"

#include "ULFileSystem.h"

#include <QDir>

#include <cstring>

ULLaunchArguments ULLaunchArguments::parse(int argc, char **argv)
{
    ULLaunchArguments result;
    int i = 0;
    for (; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--") == 0)
            break;
        if (i > 0 && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) {
            result.action = Action::Help;
            return result;
        }
        if (i > 0 && std::strcmp(argv[i], "--version") == 0) {
            result.action = Action::Version;
            return result;
        }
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
    QStringList named;
    // What the toolkit left still starts with the program's own name. A name that is not UTF-8
    // is kept under its own bytes, so that the folder it names is found.
    for (int i = 1; i < leftCount; ++i) {
        if (left[i][0] != '-')
            named.append(ULFileSystem::decodedPath(QByteArrayView(left[i])));
    }
    named += pathsAfterSeparator;
    QStringList absolute;
    absolute.reserve(named.size());
    for (const QString &path : named)
        absolute.append(QDir::current().absoluteFilePath(path));
    return absolute;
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
