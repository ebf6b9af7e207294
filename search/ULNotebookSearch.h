#pragma once

#include "ULProject.h"
#include "ULSearchMatcher.h"
#include "ULSection.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

#include <functional>

// One page to search: its file and what the sidebar shows of it. `contents`, when set, is the
// page's whole text as the window holds it (unsaved changes), searched in place of the file.
// `notebook` is the notebook's folder: a page whose real path leaves it (a link to a file
// elsewhere) is never read.
struct ULSearchPage
{
    QString path;
    QString title;
    ULSection section = ULSection::Book;
    std::optional<QString> contents;
    QString notebook;
};

// One match in a page's text. `start` is a position in the text under the front matter, as the
// editor shows it; `line` and `column` (from 1, column in characters) place it in the file.
struct ULSearchMatch
{
    ULTextSpan span;
    int line = 0;
    int column = 0;
    // The match's line, shortened around it, and where the match lies in that context.
    QString context;
    ULTextSpan contextSpan;
};

// What matched in one page: `index` is the page's place in the list searched (sidebar order).
struct ULPageResult
{
    int index = 0;
    QString path;
    QString title;
    ULSection section = ULSection::Book;
    QList<ULTextSpan> titleMatches;
    QStringList matchedTags;
    // The matches kept, in order; matchCount counts them all, kept or not.
    QList<ULSearchMatch> matches;
    int matchCount = 0;
    // A regular expression gave up on the page's text (one match ran past its time limit): the
    // matches before it are kept, the rest of the page is not searched.
    bool tooComplex = false;

    bool isEmpty() const
    {
        return titleMatches.isEmpty() && matchedTags.isEmpty() && matches.isEmpty() && !tooComplex;
    }
};
Q_DECLARE_METATYPE(ULPageResult)

namespace ULNotebookSearch {

// The characters of context kept before and after a match on its line.
inline constexpr int ContextBefore = 40;
inline constexpr int ContextAfter = 80;

// The collation language of a notebook: the "langue" field of its projet.md, else French.
QString languageOfNotebook(const QString &folder);

// Every page of the notebook, section after section, in the sidebar's order.
QList<ULSearchPage> pagesOfProject(const ULProject &project);

// The text under the front matter (line ends as LF) and where it starts in the file's text.
struct PageText
{
    QString body;
    QStringList tags;
    int linesBefore = 0; // the front matter's lines, for a position in the file
};
PageText splitPage(const QString &fileText);

// The page's text: `contents` when set, else the file's; nullopt when it cannot be read or its
// real path leaves its notebook.
std::optional<QString> readPage(const ULSearchPage &page, ULError *error = nullptr);

// Every match of the page's body (as split by splitPage), in order, with its line, column and
// context, one at a time as it is found; `found` returns false to stop. Returns why the matcher
// stopped early.
using MatchFound = std::function<bool(const ULSearchMatch &match)>;
ULSearchMatcher::Stop forEachMatch(ULSearchMatcher &matcher, const PageText &page,
                                   const MatchFound &found);

// What the matcher finds in one page (an empty result when it cannot be read or nothing matches).
// Only the first `keptMatches` matches are kept with their context when it is not negative: a
// list shows a few hundred lines of a page, and a word on every line of 2,000 pages would
// otherwise hold millions of them.
ULPageResult searchPage(ULSearchMatcher &matcher, const ULSearchPage &page, int index,
                        int keptMatches = -1);
// The same over the already read text of the page's file.
ULPageResult searchPageText(ULSearchMatcher &matcher, const ULSearchPage &page, int index,
                            const QString &fileText, int keptMatches = -1);

// Every page with something matching, in the order of `pages`.
QList<ULPageResult> searchPages(const QList<ULSearchPage> &pages, const QString &query,
                                const ULSearchOptions &options, const QString &language);

} // namespace ULNotebookSearch
