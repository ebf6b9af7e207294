// umberleaf-cli: what the program does to a notebook, without a window, for scripts and for the
// writer at a terminal. `umberleaf-cli help` lists the commands.

#include "ULCliCommand.h"
#include "ULFileSystem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

void printHelp()
{
    QString help = QStringLiteral("Usage: umberleaf-cli COMMAND [ARGUMENTS...]\n\nCommands:\n");
    for (const ULCliCommand &command : ULCliCommands())
        help += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.name).leftJustified(10),
                         QString::fromUtf8(command.summary));
    help += QStringLiteral("  help        show this help\n");
    help += QStringLiteral("  --version   show the version\n");
    ULCliPrint(help);
}

} // namespace

int ULCliFail(int code, const QString &message)
{
    std::fprintf(stderr, "umberleaf-cli: %s\n", message.toUtf8().constData());
    return code;
}

bool ULCliPrint(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

int main(int argc, char **argv)
{
    // Export draws its PDF with Qt's fonts, which need the GUI application, and no display.
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && qstrcmp(argv[1], "export") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Umberleaf"));
    QCoreApplication::setApplicationName(QStringLiteral("Umberleaf"));
    // From argv as Qt left it, byte for byte: a notebook folder whose name is not UTF-8 is still
    // found under its own bytes.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(ULFileSystem::decodedPath(QByteArrayView(argv[i])));
    // The program's own options come before the command; what follows the command's name is
    // the command's, "--" included.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("version")));
    if (!parser.parse(QStringList{QStringLiteral("umberleaf-cli")} + arguments)) {
        QString message = parser.errorText();
        const QStringList unknown = parser.unknownOptionNames();
        for (const QString &argument : arguments) {
            const QString option = argument.section(u'=', 0, 0);
            if (!unknown.isEmpty() && (option == u'-' + unknown.first() ||
                                       option == QStringLiteral("--") + unknown.first())) {
                message = QStringLiteral("unknown option %1").arg(option);
                break;
            }
        }
        return ULCliFail(2, message + QStringLiteral("; see umberleaf-cli help"));
    }
    QStringList operands = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("help")) || operands.value(0) == u"help") {
        printHelp();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version")) || operands.value(0) == u"version") {
        ULCliPrint(QStringLiteral("umberleaf-cli %1\n").arg(QStringLiteral(UMBERLEAF_VERSION)));
        return 0;
    }
    if (operands.isEmpty()) {
        printHelp();
        return 2;
    }
    const QString name = operands.takeFirst();
    const QStringList &commandArguments = operands;
    for (const ULCliCommand &command : ULCliCommands()) {
        if (name == QLatin1String(command.name))
            return command.run(commandArguments);
    }
    return ULCliFail(2,
                     QStringLiteral("unknown command \"%1\"; see umberleaf-cli help").arg(name));
}
