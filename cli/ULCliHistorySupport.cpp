/*
 * Turns the arguments of the history commands into a notebook, an open history, a page and a
 * version's bytes. The steps build on one another: openVersion() reads the operands, opens the
 * history through openHistory(), finds the page with pagePath() and then fetches the bytes. The
 * first step that fails prints its message, sets the exit code and returns nullopt, which the
 * callers pass on without a message of their own. On success the exit code is left untouched, so
 * it means something only after a nullopt.
 */
#include "ULCliHistorySupport.h"

#include "ULCliCommand.h"
#include "ULCliOptions.h"
#include "ULFileSystem.h"
#include "ULProject.h"
#include "ULProjectItem.h"
#include "ULSections.h"

#include <QSet>

std::optional<QStringList> ULCliHistorySupport::operands(const QStringList &arguments,
                                                         const char *command, const char *usage,
                                                         int *exitCode)
{
    ULCliOptions options(command, usage);
    if (const std::optional<int> code = options.parse(arguments)) {
        *exitCode = *code;
        return std::nullopt;
    }
    return options.operands();
}

std::optional<QString> ULCliHistorySupport::notebookFolder(const QString &argument, int *exitCode)
{
    const QString folder = ULFileSystem::standardizedPath(argument);
    // The message quotes the argument as it was typed, not the standardised path, so that the user
    // recognises it.
    if (!ULProject::isNotebookFolder(folder)) {
        *exitCode = ULCliFail(1, QStringLiteral("%1 is not a notebook (no %2 in it)")
                                     .arg(argument, QLatin1String(ULProjectFileName)));
        return std::nullopt;
    }
    return folder;
}

std::optional<ULCliHistorySupport::Opened>
ULCliHistorySupport::openHistory(const QString &argument, int *exitCode)
{
    const std::optional<QString> notebook = notebookFolder(argument, exitCode);
    if (!notebook)
        return std::nullopt;
    auto history = std::make_unique<ULHistory>(*notebook);
    ULError error;
    if (!history->open(false, &error)) {
        *exitCode = ULCliFail(1, error.description);
        return std::nullopt;
    }
    // The history is moved into the result: the caller becomes its owner, and it lives as long as
    // the returned value.
    return Opened{*notebook, std::move(history)};
}

std::optional<ULCliHistorySupport::OpenedVersion>
ULCliHistorySupport::openVersion(const QStringList &arguments, const char *command,
                                 const char *usage, int *exitCode)
{
    const std::optional<QStringList> given = operands(arguments, command, usage, exitCode);
    if (!given)
        return std::nullopt;
    // Exactly NOTEBOOK, PAGE and VERSION are needed; this test is what makes at(1) and at(2) below
    // valid.
    if (given->size() != 3) {
        *exitCode = ULCliFail(2, QStringLiteral("usage: umberleaf-cli %1 NOTEBOOK PAGE VERSION")
                                     .arg(QLatin1String(command)));
        return std::nullopt;
    }
    const QStringList &named = *given;
    std::optional<Opened> opened = openHistory(named.first(), exitCode);
    if (!opened)
        return std::nullopt;
    const std::optional<QString> page =
        pagePath(*opened->history, opened->notebook, named.at(1), exitCode);
    if (!page)
        return std::nullopt;
    ULError error;
    std::optional<QByteArray> bytes = opened->history->bytesAt(*page, named.at(2), &error);
    if (!bytes) {
        *exitCode = ULCliFail(1, error.description);
        return std::nullopt;
    }
    // The history moves on from `opened`, which must not be used for it afterwards; the bytes were
    // fetched before that.
    return OpenedVersion{opened->notebook, std::move(opened->history), *page, *bytes};
}

// Tries the argument as a path first and as a title after that, so a page whose path matches wins
// over pages with that title.
std::optional<QString> ULCliHistorySupport::pagePath(const ULHistory &history,
                                                     const QString &notebook,
                                                     const QString &argument, int *exitCode)
{
    QString relative = argument;
    const QString absolute = ULFileSystem::standardizedPath(argument);
    // An absolute path is cut down to the notebook: with /n/Roman, "/n/Roman/Livre/A.md" becomes
    // "Livre/A.md", the 8 characters and the slash being dropped. The slash in the test keeps
    // /n/Roman2 from passing as a part of /n/Roman.
    if (absolute.startsWith(notebook + u'/') && ULFileSystem::exists(absolute))
        relative = absolute.mid(notebook.size() + 1);
    const ULFileSystem::EntryKind kind = ULFileSystem::kindOfEntry(notebook + u'/' + relative);
    // A page that is gone from the disk is still accepted by its path as long as the history has
    // versions of it.
    if (kind == ULFileSystem::EntryKind::File || !history.versions(relative).isEmpty())
        return relative;
    if (kind == ULFileSystem::EntryKind::Directory) {
        *exitCode = ULCliFail(1, QStringLiteral("%1 is a folder, not a page").arg(argument));
        return std::nullopt;
    }
    // A title: the notebook's pages first, then the pages only the history still has.
    QStringList matches;
    for (const QString &path : ULHistory::textFilesOfNotebook(notebook)) {
        if (ULSections::titleOfPath(path) == argument)
            matches.append(path);
    }
    if (matches.isEmpty()) {
        // The same path can come up more than once among the deleted pages. Without `seen`, it
        // would count as several matches and be refused as ambiguous.
        QSet<QString> seen;
        for (const ULHistory::Version &page : history.deletedPages()) {
            if (ULSections::titleOfPath(page.path) == argument && !seen.contains(page.path)) {
                seen.insert(page.path);
                matches.append(page.path);
            }
        }
    }
    // One match is the answer; none ends with code 1, and two or more with code 2 and their paths,
    // for the user to choose from.
    if (matches.size() == 1)
        return matches.first();
    if (matches.isEmpty()) {
        *exitCode = ULCliFail(1, QStringLiteral("no page \"%1\" in %2").arg(argument, notebook));
    } else {
        *exitCode = ULCliFail(2, QStringLiteral("more than one page is titled \"%1\": %2; give "
                                                "its path instead")
                                     .arg(argument, matches.join(QStringLiteral(", "))));
    }
    return std::nullopt;
}
