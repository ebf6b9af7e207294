/*
 * Turns pages into search results: a page's text is read, split into front matter and body, and
 * run through a matcher, and each body match gets a file line, a column and a shortened context.
 * searchPages builds one matcher and hands it from page to page; searchPage reads the text and
 * searchPageText combines title, tag and body matches. The matcher carries state between calls, so
 * its stop reason has to be read right after the body search. Reading is refused for a page whose
 * real path lies outside its notebook.
 */
#include "ULNotebookSearch.h"

#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULProjectItem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <sys/stat.h>

namespace {

int lineBreaksIn(QStringView text)
{
    return int(text.count(u'\n'));
}

// Counts every unit except low surrogates, so a surrogate pair counts once: a letter followed by
// an emoji is three units and gives 2. A combining accent still counts as one of its own.
int codePointsIn(QStringView text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate())
            ++count;
    }
    return count;
}

// Never cuts a surrogate pair or a letter from its accent.
qsizetype safeBoundary(QStringView text, qsizetype index)
{
    // An index at either end is returned as it is, which also keeps at() in range. With "e"
    // followed by a combining acute, index 1 moves back to 0.
    while (index > 0 && index < text.size() &&
           (text.at(index).isLowSurrogate() || text.at(index).isMark()))
        --index;
    return index;
}

// The real path of a folder, kept a moment for the next pages of the same search: a search
// asks it for every page, and most pages share a few folders.
QString realFolder(const QString &folder)
{
    thread_local QHash<QString, QString> kept;
    thread_local QElapsedTimer age;
    // One clock serves the whole table: after a second every entry goes, so a folder link that is
    // changed gets noticed. Being per thread, the table needs no lock.
    if (!age.isValid() || age.elapsed() > 1000) {
        kept.clear();
        age.start();
    }
    auto it = kept.constFind(folder);
    if (it == kept.cend())
        it = kept.insert(folder, ULFileSystem::resolvedPath(folder));
    return *it;
}

// Whether the page's real path leaves its notebook: a page that is a link, or in a folder that
// is one, to a file elsewhere.
bool leavesNotebook(const ULSearchPage &page)
{
    // Without a notebook folder there is no boundary to check against.
    if (page.notebook.isEmpty())
        return false;
    const QString realRoot = realFolder(page.notebook);
    QString real;
    struct stat st;
    const QString name = ULFileSystem::lastComponent(page.path);
    // lstat does not follow a link, so for an ordinary file the last component is already real and
    // only its folder needs resolving, which the kept table usually answers. A link, a failed
    // lstat or a dot name goes through full resolution instead.
    if (::lstat(QFile::encodeName(page.path).constData(), &st) == 0 && !S_ISLNK(st.st_mode) &&
        name != QLatin1String("..") && name != QLatin1String(".")) {
        const QString folder = realFolder(ULFileSystem::directoryOf(page.path));
        if (!folder.isEmpty())
            real = (folder == QLatin1String("/") ? folder : folder + u'/') + name;
    } else {
        real = ULFileSystem::resolvedPath(page.path);
    }
    // A path that could not be resolved counts as outside, so the page is refused rather than read
    // unchecked.
    if (real.isEmpty() || realRoot.isEmpty())
        return true;
    // The root folder needs its own case: the test below expects a slash just after the root's
    // length, and in "/a" that place holds "a".
    if (real == realRoot || realRoot == QLatin1String("/"))
        return false;
    // The slash test keeps a sibling out: "/notes-old/a.md" starts with "/notes", but the next
    // character is "-".
    return !(real.startsWith(realRoot) && real.size() > realRoot.size() &&
             real.at(realRoot.size()) == u'/');
}

} // namespace

QString ULNotebookSearch::languageOfNotebook(const QString &folder)
{
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfNotebook(folder);
    if (fields) {
        const QString language = fields->value(QStringLiteral("langue")).trimmed();
        // A blank field counts as missing and falls through to the default.
        if (!language.isEmpty())
            return language;
    }
    return QStringLiteral("fr");
}

QList<ULSearchPage> ULNotebookSearch::pagesOfProject(const ULProject &project)
{
    QList<ULSearchPage> pages;
    for (const ULSection section : ULAllSections) {
        for (const ULProjectItemPtr &item : project.itemsInSection(section))
            pages.append(
                {item->filePath(), item->title(), section, std::nullopt, project.folderPath()});
    }
    return pages;
}

ULNotebookSearch::PageText ULNotebookSearch::splitPage(const QString &fileText)
{
    PageText page;
    QString body;
    const ULFrontMatter::Fields fields = ULFrontMatter::fieldsFromString(fileText, &body);
    page.tags = ULProjectItem::tagsFromString(fields.value(QStringLiteral("tags")));
    // The body is the end of the text with LF line ends; what comes before it is the block.
    QString normalized = fileText;
    if (normalized.contains(u'\r'))
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    page.linesBefore = lineBreaksIn(QStringView(normalized).left(normalized.size() - body.size()));
    page.body = body;
    return page;
}

std::optional<QString> ULNotebookSearch::readPage(const ULSearchPage &page, ULError *error)
{
    // Checked before `contents`, so text held by the window is refused as well when the page lies
    // outside.
    if (leavesNotebook(page)) {
        ULSetError(error, ULError::program(
                              ULErrorCode::OutsideNotebook,
                              ULFormat(ULLocalizedString(QStringLiteral(
                                           "« %@ » mène hors du carnet : elle n’a pas été lue.")),
                                       {ULFileSystem::lastComponent(page.path)})));
        return std::nullopt;
    }
    if (page.contents)
        return page.contents;
    ULProjectItem item;
    item.setFilePath(page.path);
    return item.readContents(error);
}

ULPageResult ULNotebookSearch::searchPage(ULSearchMatcher &matcher, const ULSearchPage &page,
                                          int index, int keptMatches)
{
    const std::optional<QString> text = readPage(page);
    // A page that cannot be read can still be found by its title.
    if (!text) {
        ULPageResult result;
        result.index = index;
        result.path = page.path;
        result.title = page.title;
        result.section = page.section;
        result.titleMatches = matcher.matches(page.title);
        return result;
    }
    return searchPageText(matcher, page, index, *text, keptMatches);
}

ULPageResult ULNotebookSearch::searchPageText(ULSearchMatcher &matcher, const ULSearchPage &page,
                                              int index, const QString &fileText, int keptMatches)
{
    ULPageResult result;
    result.index = index;
    result.path = page.path;
    result.title = page.title;
    result.section = page.section;
    result.titleMatches = matcher.matches(page.title);

    const PageText split = splitPage(fileText);
    for (const QString &tag : split.tags) {
        if (matcher.containsMatch(tag))
            result.matchedTags.append(tag);
    }

    forEachMatch(matcher, split, [&](const ULSearchMatch &match) {
        ++result.matchCount;
        // Counting goes on past the limit: with keptMatches at 2 and five matches, two are kept
        // and matchCount is 5.
        if (keptMatches < 0 || result.matches.size() < keptMatches)
            result.matches.append(match);
        return true;
    });
    // Each call to the matcher resets its stop reason, the title and tag searches included, so
    // nothing may be searched between the body and this line.
    result.tooComplex = matcher.lastStop() == ULSearchMatcher::Stop::TooComplex;
    return result;
}

ULSearchMatcher::Stop ULNotebookSearch::forEachMatch(ULSearchMatcher &matcher,
                                                     const PageText &split,
                                                     const MatchFound &found)
{
    const QStringView body = split.body;
    // Lines are counted on from the previous match instead of from the top each time.
    qsizetype counted = 0;
    int line = split.linesBefore + 1;
    qsizetype lineStart = 0;
    return matcher.forEachMatch(body, [&](const ULTextSpan &span) {
        // Relies on matches arriving in ascending order. In "ab\ncd ab" with no front matter, the
        // match at 6 passes one break at 2, so the line becomes 2, lineStart 3 and the column 4.
        const QStringView passed = body.mid(counted, span.start - counted);
        const qsizetype lastBreak = passed.lastIndexOf(u'\n');
        if (lastBreak >= 0) {
            line += int(passed.count(u'\n'));
            lineStart = counted + lastBreak + 1;
        }
        // Set to the match's start, not its end, so that breaks inside a match over several lines
        // are counted when the next one comes.
        counted = span.start;
        qsizetype lineEnd = body.indexOf(u'\n', span.start);
        if (lineEnd < 0)
            lineEnd = body.size();

        ULSearchMatch match;
        match.span = span;
        match.line = line;
        match.column = codePointsIn(body.mid(lineStart, span.start - lineStart)) + 1;
        // A match running past its line is cut there for the context only; match.span keeps the
        // full length.
        const qsizetype end = std::min(span.start + span.length, lineEnd);
        qsizetype from = std::max(lineStart, span.start - ContextBefore);
        qsizetype to = std::min(lineEnd, end + ContextAfter);
        from = safeBoundary(body, from);
        // Stepping back to a safe boundary must not cut into the match itself.
        to = std::max(safeBoundary(body, to), end);
        const QString before = body.mid(from, span.start - from).toString();
        const QString leading = from > lineStart ? QStringLiteral("…") : QString();
        const QString trailing = to < lineEnd ? QStringLiteral("…") : QString();
        QString context = leading + before + body.mid(span.start, to - span.start).toString();
        // Tabs and the like would show as boxes in a one-line list.
        for (QChar &c : context) {
            if (c == u'\t')
                c = u' ';
        }
        // Leading blanks say nothing in a list of lines.
        qsizetype blanks = 0;
        // Stops at the match, so blanks that belong to it stay. A leading ellipsis is no blank, so
        // a line shortened on the left loses nothing.
        while (blanks < context.size() && blanks < leading.size() + before.size() &&
               context.at(blanks).isSpace())
            ++blanks;
        match.context = context.mid(blanks) + trailing;
        // Shifted by what was added and removed in front: four blanks before "abc" are dropped and
        // give {0, 3}, while an ellipsis and 40 characters put the match at 41.
        match.contextSpan = {leading.size() + before.size() - blanks, end - span.start};
        return found(match);
    });
}

QList<ULPageResult> ULNotebookSearch::searchPages(const QList<ULSearchPage> &pages,
                                                  const QString &query,
                                                  const ULSearchOptions &options,
                                                  const QString &language)
{
    QList<ULPageResult> results;
    ULSearchMatcher matcher(query, options, language);
    // An empty query or an expression that does not compile gives an empty list, the same as no
    // match.
    if (!matcher.isValid())
        return results;
    for (int i = 0; i < pages.size(); ++i) {
        // The index is the place in `pages`, so results have gaps where pages without a match were
        // dropped.
        ULPageResult result = searchPage(matcher, pages.at(i), i);
        if (!result.isEmpty())
            results.append(std::move(result));
    }
    return results;
}
