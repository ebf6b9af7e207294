#pragma once

#include "ULError.h"
#include "ULNotebookSearch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Replacing across a notebook in two steps: a plan that says what will change in each page
// (the writer may leave pages out), then the writes. Each page is written whole and atomically,
// so that after any failure every page holds either its old text or its new one; the old texts
// are kept so that the whole replace can be undone.
namespace ULNotebookReplace {

// The replacement for `match` in the case the match was typed in, where that case is plain:
// all capitals (YANN -> ERWAN), a capital first (Yann -> Erwan, yann -> erwan for a plain
// replacement). Any other mix takes the replacement as typed.
QString replacementKeepingCase(QStringView match, const QString &replacement);

// The text with every match replaced. Case is kept unless the search matches case or is a
// regular expression (whose "$1" groups are filled in).
QString replacedText(ULSearchMatcher &matcher, QStringView text, const QList<ULTextSpan> &spans,
                     const QString &replacement);
// What each match of `text` is replaced with, in order.
QStringList replacementsFor(ULSearchMatcher &matcher, QStringView text,
                            const QList<ULTextSpan> &spans, const QString &replacement);
// The text with each span replaced by its replacement.
QString rebuiltText(QStringView text, const QList<ULTextSpan> &spans,
                    const QStringList &replacements);

// One change of a plan as the writer is shown it: its line in the page's text, and that line
// around the match before and after the replacement.
struct Change
{
    int line = 0;
    QString before;
    QString after;
    ULTextSpan beforeSpan; // the match in `before`
    ULTextSpan afterSpan;  // its replacement in `after`
};

struct PlanEntry
{
    QString path;
    QString title;
    ULSection section = ULSection::Book;
    int count = 0;
    QString oldText; // the whole file as read
    QString newText;
    bool included = true;
    // The first changes of the page (MaximumChangesShown at most; count has them all).
    QList<Change> changes;
};

inline constexpr int MaximumChangesShown = 200;

// What a replace would change: the pages with matches in their text (front matter, titles and
// tags are left alone), in the order of `pages`. Pages that cannot be read are left out, and so
// is a page a regular expression gave up on (its time limit run out on one match), which is
// never replaced in part: its title goes to `tooComplex`.
QList<PlanEntry> plan(const QList<ULSearchPage> &pages, const QString &query,
                      const QString &replacement, const ULSearchOptions &options,
                      const QString &language, QStringList *tooComplex = nullptr);

// A page rewritten: enough to put its old text back.
struct Written
{
    QString path;
    QString title;
    QString oldText;
    QString newText;
};

struct Failure
{
    QString path;
    QString title;
    ULError error;
};

struct Outcome
{
    QList<Written> written;
    QList<Failure> failures;
    bool succeeded() const { return failures.isEmpty(); }
};

// Called once before the first page is written, with every path about to change (a history of
// pages takes its snapshot there).
using BeforeWriting = std::function<void(const QStringList &paths)>;

// Writes the included pages of the plan, each refused when its file no longer holds the text
// the plan was made from (changed since, by the writer or another program).
Outcome apply(const QList<PlanEntry> &plan, const QString &notebookFolder,
              const BeforeWriting &beforeWriting = {});

// Puts back the old texts of what `apply` (or renameTag) wrote; a page changed again since is
// left as it is and reported.
Outcome undo(const QList<Written> &written, const QString &notebookFolder,
             const BeforeWriting &beforeWriting = {});

// The pages whose tags hold `oldTag` (letter case aside), with it renamed to `newTag` in their
// front matter and their text unchanged, as a plan for apply (counts are 1).
QList<PlanEntry> tagRenamePlan(const QList<ULSearchPage> &pages, const QString &oldTag,
                               const QString &newTag);

// The message for the failures, naming each page.
QString describeFailures(const QList<Failure> &failures);

} // namespace ULNotebookReplace
