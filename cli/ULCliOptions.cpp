/*
 * Wraps QCommandLineParser for a single command. The constructor registers help and version, the
 * command adds its own flags and values, and parse must come after these, since an option not yet
 * added is reported as unknown. parse either answers by itself (help, version, a mistake) with an
 * exit code or returns nullopt, after which isSet, value and operands can be read.
 */
#include "ULCliOptions.h"

#include "ULCliCommand.h"

namespace {

const QLatin1String HelpName("help");
const QLatin1String VersionName("version");

// One letter gets one dash and a longer name two: "o" becomes "-o", "format" becomes "--format".
QString written(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

ULCliOptions::ULCliOptions(const char *command, const char *usage)
    : ULCliOptions(command, QString::fromUtf8(usage))
{
}

ULCliOptions::ULCliOptions(const char *command, const QString &usage)
    : m_command(QString::fromLatin1(command)), m_usage(usage)
{
    // Without this mode "-csv" would be read as the three options c, s and v.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addFlag({QStringLiteral("h"), HelpName});
    addFlag({VersionName});
}

void ULCliOptions::addFlag(const QStringList &names)
{
    m_parser.addOption(QCommandLineOption(names));
}

void ULCliOptions::addValue(const QStringList &names, const QString &missing)
{
    m_parser.addOption(QCommandLineOption(names, QString(), QStringLiteral("value")));
    for (const QString &name : names) {
        const QString message =
            missing.isEmpty() ? QStringLiteral("%1 needs a value").arg(written(name)) : missing;
        // parse looks up the last argument exactly as typed, so both dash forms are stored: the
        // names "o" and "output" give the keys -o, --o, -output and --output.
        m_missing.insert(QStringLiteral("-") + name, message);
        m_missing.insert(QStringLiteral("--") + name, message);
    }
}

std::optional<int> ULCliOptions::parse(const QStringList &arguments)
{
    // The parser takes the program's name first.
    const bool parsed =
        m_parser.parse(QStringList{QStringLiteral("umberleaf-cli ") + m_command} + arguments);
    // The help is given even beside a mistake: it is what the mistake needs.
    if (m_parser.isSet(HelpName))
        return ULCliPrint(m_usage) ? 0 : 1;
    if (!parsed) {
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            QString option = written(unknown.first());
            // As the user wrote it, "-x" or "--x", without the value that may follow "=".
            for (const QString &argument : arguments) {
                // Words after "--" are operands, so one that looks like the unknown option is not
                // the one meant.
                if (argument == u"--")
                    break;
                // "--colour=red" is compared, and later shown, as "--colour".
                const QString name = argument.section(u'=', 0, 0);
                if (name == u'-' + unknown.first() ||
                    name == QStringLiteral("--") + unknown.first()) {
                    option = name;
                    break;
                }
            }
            return misused(QStringLiteral("unknown option %1; see umberleaf-cli %2 --help")
                               .arg(option, m_command));
        }
        // Left without its value, the option can only be the last word.
        if (!arguments.isEmpty() && m_missing.contains(arguments.last()))
            return misused(m_missing.value(arguments.last()));
        // What remains is the parser's own wording, as for a flag given a value ("--csv=1").
        return misused(m_parser.errorText());
    }
    if (m_parser.isSet(VersionName))
        return ULCliPrint(
                   QStringLiteral("umberleaf-cli %1\n").arg(QStringLiteral(UMBERLEAF_VERSION)))
                   ? 0
                   : 1;
    return std::nullopt;
}

int ULCliOptions::misused(const QString &message) const
{
    return ULCliFail(2, m_command + QStringLiteral(": ") + message);
}
