#pragma once

#include <QFont>
#include <QString>

class QTextCursor;
class ULFindBar;
class QTextDocument;

// What the files of the page text view share; not for use outside it.
namespace ULPageTextViewParts {

// Line feeds for every other line ending and paragraph separator.
QString withLineFeeds(QString text);
// The editor font at a size in the design's points.
QFont editorFontOfSize(int size);
// The text exactly as typed, lines ended by line feeds.
QString documentText(const QTextDocument *doc);
// Inserts at the cursor, in the page's character format, every new paragraph in its block
// format.
void insertPageText(QTextCursor &cursor, const QString &text);

// The lines an edit of `doc` touched count their words again when next asked.
void forgetLineWordCounts(const QTextDocument *doc, int from, int charsAdded);

// The find bar's actions by the menu's tags: 1 find, 12 find and replace, 2 next, 3 previous,
// 7 use the selection. Nothing without a bar.
enum FindTag {
    ShowFind = 1,
    FindNext = 2,
    FindPrevious = 3,
    UseSelectionForFind = 7,
    ShowFindAndReplace = 12
};
void findPanelAction(ULFindBar *bar, int tag);

} // namespace ULPageTextViewParts
