#pragma once

#include <QFont>
#include <QString>

class QTextCursor;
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

} // namespace ULPageTextViewParts
