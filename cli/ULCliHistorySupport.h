#pragma once

#include "ULHistory.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the history commands share: the notebook and page arguments, and their errors.
namespace ULCliHistorySupport {

// The notebook folder given, standardised; nullopt (after the message) when it is none.
std::optional<QString> notebookFolder(const QString &argument, int *exitCode);
// The page's path relative to the notebook: a path as given, else the title of exactly one
// page (of the notebook or of its history). Nullopt after the message; `exitCode` is 2 for a
// title that more than one page has, 1 for a page that cannot be found.
std::optional<QString> pagePath(const ULHistory &history, const QString &notebook,
                                const QString &argument, int *exitCode);
// A notebook and its history, opened for reading.
struct Opened
{
    QString notebook;
    std::unique_ptr<ULHistory> history;
};
// The notebook named by the argument and its history; nullopt (after the message) when either
// cannot be had, with the exit code to return.
std::optional<Opened> openHistory(const QString &argument, int *exitCode);
// A version of a page named on the command line as NOTEBOOK PAGE VERSION.
struct OpenedVersion
{
    QString notebook;
    std::unique_ptr<ULHistory> history;
    QString page; // relative to the notebook
    QByteArray bytes;
};
// The notebook, its history, the page and the version's bytes of `command`'s arguments;
// nullopt after the help (`usage`, exit code 0) or a message, with the exit code to return.
std::optional<OpenedVersion> openVersion(const QStringList &arguments, const char *command,
                                         const char *usage, int *exitCode);
// The operands of a command whose only options are --help and --version, after which a page
// may begin with a dash. Nullopt after the help, the version or a misuse, with the exit code.
std::optional<QStringList> operands(const QStringList &arguments, const char *command,
                                    const char *usage, int *exitCode);

} // namespace ULCliHistorySupport
