#pragma once

#include <QCommandLineParser>
#include <QHash>

#include <optional>

// The options of one umberleaf-cli command, read by QCommandLineParser, so that every command
// takes --help, --version, "--" and options among its operands alike, and says the same of an
// unknown option or a missing value. A single dash names an option as two do (-o, -format).
class ULCliOptions
{
public:
    // `usage` is what --help prints.
    ULCliOptions(const char *command, const char *usage);
    ULCliOptions(const char *command, const QString &usage);

    // An option that takes no value.
    void addFlag(const QStringList &names);
    // An option that takes one value, the word after it or after "=". `missing` is what is said
    // when the value is left out (else "NAME needs a value").
    void addValue(const QStringList &names, const QString &missing = {});

    // Reads the arguments that follow the command's name. Nullopt when the command goes on;
    // otherwise the exit code it returns: 0 after the help or the version, 2 after a usage
    // error, said on the standard error.
    std::optional<int> parse(const QStringList &arguments);

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    // The options found, in the order they were given, under the names they were given by.
    QStringList optionNames() const { return m_parser.optionNames(); }
    // The arguments that are no options, in their order ("--" itself left out).
    QStringList operands() const { return m_parser.positionalArguments(); }

    // Says "COMMAND: message" on the standard error; returns 2, the exit code of a misuse.
    int misused(const QString &message) const;

private:
    QString m_command;
    QString m_usage;
    QCommandLineParser m_parser;
    // The message for each option left without its value, under each way of writing it.
    QHash<QString, QString> m_missing;
};
