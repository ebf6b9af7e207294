#pragma once

#include <QRect>
#include <QString>

#include <litehtml.h>

#include <vector>

class ULLiteContainer;

// One word, space or line break of a laid-out group, where it lies and which characters of the
// group's text it holds.
struct ULLiteRun
{
    QRect box;
    int start = 0;
    int length = 0;
    // The word's font, to find a character inside it; 0 for a space or a break.
    litehtml::uint_ptr font = 0;
};

// The plain text of a group (blocks apart by an empty line) and its runs in reading order.
struct ULLiteRuns
{
    QString text;
    std::vector<ULLiteRun> runs;
};

namespace ULLiteSelection {

ULLiteRuns collect(const litehtml::element::ptr &root);
// The character of the group's text nearest to a point of the group.
int offsetAt(const ULLiteRuns &runs, int x, int y, ULLiteContainer &container);
// How far into the run's box a character of the group's text is drawn.
int xOf(const ULLiteRuns &runs, const ULLiteRun &run, int offset, ULLiteContainer &container);
// The word that holds a character, as [start, end) of the group's text.
std::pair<int, int> wordAround(const ULLiteRuns &runs, int offset);

} // namespace ULLiteSelection
