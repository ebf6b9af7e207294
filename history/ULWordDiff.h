#pragma once

#include <QList>
#include <QString>

#include <atomic>

// The comparison of two texts word by word, as a proofreader marks a manuscript: a paragraph is
// one line of the file, so a line diff would mark it whole for one changed comma. The texts are
// cut into words (letters, digits and accents, with the apostrophes and hyphens inside a word),
// runs of spaces, line breaks and single punctuation marks; words are compared in their
// composed form, so that an accent typed in two ways is the same letter.
namespace ULWordDiff {

enum class Kind { Same, Removed, Added };

struct Segment
{
    Kind kind = Kind::Same;
    QString text;

    bool operator==(const Segment &other) const
    {
        return kind == other.kind && text == other.text;
    }
};

// How the texts' line breaks read, as the notebook's field "retours" says: Kept ("gardés"),
// each one a break; Joined ("joints"), a line break inside a paragraph is a space, so that a
// paragraph wrapped again at another width has not changed. Runs of blanks then count as one
// space too, as a reader of such text shows them.
enum class LineBreaks { Kept, Joined };
// The choice of a notebook's field as written: "joints" is Joined, anything else Kept.
LineBreaks lineBreaksOfField(const QString &field);

// The segments that lead from `before` to `after`, neighbours of one kind merged; in a run of
// changes the removed text comes first, then the added one, with the blanks between changed
// words inside them.
QList<Segment> compare(const QString &before, const QString &after);
// The same, given up (an empty list) soon after `cancelled` is set from another thread.
QList<Segment> compare(const QString &before, const QString &after,
                       const std::atomic<bool> *cancelled);
QList<Segment> compare(const QString &before, const QString &after, LineBreaks lineBreaks,
                       const std::atomic<bool> *cancelled = nullptr);

// The tokens a text is cut into.
QStringList tokens(const QString &text);

struct WordCounts
{
    qint64 added = 0;
    qint64 removed = 0;
};
// The words added and removed by the segments.
WordCounts countWords(const QList<Segment> &segments);

} // namespace ULWordDiff
