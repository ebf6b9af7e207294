#pragma once

#include "ULError.h"
#include "ULImportedDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where a manuscript is cut into chapters.
enum class ULSplitRule {
    Automatic,    // the first of the rules below that finds more than one chapter
    Headings,     // at each level-1 heading
    ChapterLines, // at lines such as "Chapitre 12", "CHAPITRE XII", "Chapter Twelve"
    PageBreaks,   // at the page breaks of a DOCX or an ODT (and between an EPUB's documents)
};

struct ULImportedChapter
{
    QString title;
    QString markdown; // the page's text after its "# Title" line, footnotes at its end
    quint64 words = 0;
};

// A manuscript cut into chapters and written as pages: a new notebook, or the end of an
// existing notebook's Book. Never over an existing page.
namespace ULManuscriptImport {

// Whether the paragraph's text alone names a chapter ("Chapitre 12", "CHAPITRE XII : Le
// retour", "Chapter Twelve", "Prologue").
bool isChapterLine(const QString &plain);
// The chapters of the document under the rule; `used` says which rule Automatic chose.
QList<ULImportedChapter> chapters(const ULImportedDocument &document, ULSplitRule rule,
                                  ULSplitRule *used = nullptr);
// The names of the rules as the command line has them ("headings", "chapters", "pagebreaks").
QString nameOfRule(ULSplitRule rule);
bool ruleNamed(const QString &name, ULSplitRule *rule);

// Writes the chapters. `destination` that is a notebook gets them at the end of its Book;
// otherwise it becomes a new notebook with the document's title and author (a folder that
// does not exist yet, or an empty one). `written` gets the new pages' paths.
[[nodiscard]] bool write(const ULImportedDocument &document,
                         const QList<ULImportedChapter> &chapters, const QString &destination,
                         QStringList *written = nullptr, ULError *error = nullptr);

} // namespace ULManuscriptImport
