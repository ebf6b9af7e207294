#include "ULCliCommand.h"
#include "ULFileSystem.h"
#include "ULNotebookSearch.h"

#include <QDir>

namespace {

const char *const Usage =
    "Usage: umberleaf-cli search NOTEBOOK QUERY [--case] [--accents] [--words] [--regex]\n"
    "\n"
    "Finds QUERY in every page of the notebook, ignoring letter case and accents unless told\n"
    "otherwise, and prints one line per match: PAGE:LINE:COLUMN: CONTEXT (the page's path in\n"
    "the notebook, its line and column in the file, counted from 1). Pages whose title or tags\n"
    "match print PAGE: title: TITLE and PAGE: tag: TAG. Exits 0 when something matched, 1 when\n"
    "nothing did or the notebook cannot be opened, 2 on a misused command.\n"
    "\n"
    "  --case      match letter case\n"
    "  --accents   match accents (é is not e)\n"
    "  --words     match whole words only\n"
    "  --regex     QUERY is an ICU regular expression\n"
    "  --help      show this help\n"
    "  --          the next arguments are no options (a query such as -ment)\n";

} // namespace

int ULCliSearch(const QStringList &arguments)
{
    ULSearchOptions options;
    QStringList positional;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        // After "--" a query may begin with a dash.
        if (optionsEnded) {
            positional.append(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (argument == u"--help" || argument == u"-h") {
            ULCliPrint(QString::fromUtf8(Usage));
            return 0;
        }
        if (argument == u"--case")
            options.matchCase = true;
        else if (argument == u"--accents")
            options.matchAccents = true;
        else if (argument == u"--words")
            options.wholeWords = true;
        else if (argument == u"--regex")
            options.regularExpression = true;
        else if (argument.startsWith(u"--"))
            return ULCliFail(2, QStringLiteral("search: unknown option %1").arg(argument));
        else
            positional.append(argument);
    }
    if (positional.size() != 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const QString folder =
        ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(positional.at(0)));
    const QString &query = positional.at(1);
    if (query.isEmpty())
        return ULCliFail(2, QStringLiteral("search: the query is empty"));

    ULError error;
    const std::unique_ptr<ULProject> project = ULProject::readProjectAtURL(folder, &error);
    if (!project)
        return ULCliFail(1, QStringLiteral("search: %1").arg(error.description));
    const QString language = ULNotebookSearch::languageOfNotebook(folder);
    ULSearchMatcher matcher(query, options, language);
    if (!matcher.isValid())
        return ULCliFail(2, QStringLiteral("search: the regular expression does not compile (%1)")
                                .arg(matcher.errorString()));

    const QDir root(folder);
    const QList<ULSearchPage> pages = ULNotebookSearch::pagesOfProject(*project);
    bool found = false;
    for (int i = 0; i < pages.size(); ++i) {
        const ULSearchPage &page = pages.at(i);
        ULError readError;
        const std::optional<QString> text = ULNotebookSearch::readPage(page, &readError);
        if (!text) {
            ULCliFail(1, QStringLiteral("search: %1").arg(readError.description));
            continue;
        }
        const ULPageResult result = ULNotebookSearch::searchPageText(matcher, page, i, *text);
        if (result.isEmpty())
            continue;
        found = true;
        const QString path = ULFileSystem::readablePath(root.relativeFilePath(page.path));
        QString out;
        if (!result.titleMatches.isEmpty())
            out += QStringLiteral("%1: title: %2\n").arg(path, result.title);
        for (const QString &tag : result.matchedTags)
            out += QStringLiteral("%1: tag: %2\n").arg(path, tag);
        for (const ULSearchMatch &match : result.matches) {
            out += QStringLiteral("%1:%2:%3: %4\n")
                       .arg(path)
                       .arg(match.line)
                       .arg(match.column)
                       .arg(match.context);
        }
        if (!ULCliPrint(out))
            return 1;
    }
    return found ? 0 : 1;
}
