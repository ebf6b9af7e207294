#pragma once

#include "ULError.h"
#include "ULImportedDocument.h"

#include <QString>

// Reads a manuscript brought in from elsewhere into its paragraphs: Markdown or plain text, a
// DOCX, an ODT or an EPUB. Nothing here writes.
namespace ULManuscriptReader {

enum class Kind { Unknown, Text, Markdown, Docx, Odt, Epub };

// By the file's name, then by its first bytes (a zip's own type entry).
Kind kindOfFile(const QString &path);
// The whole manuscript, or false with the reason.
[[nodiscard]] bool read(const QString &path, ULImportedDocument *document,
                        ULError *error = nullptr);

// Each kind on its own. Text: lines wrapped by hand are joined into their paragraphs;
// Markdown headings and emphasis are kept as they are.
void readText(const QString &text, bool markdown, ULImportedDocument *document);
[[nodiscard]] bool readDocx(const QString &path, ULImportedDocument *document,
                            ULError *error = nullptr);
[[nodiscard]] bool readOdt(const QString &path, ULImportedDocument *document,
                           ULError *error = nullptr);
[[nodiscard]] bool readEpub(const QString &path, ULImportedDocument *document,
                            ULError *error = nullptr);

// Whether a paragraph's text alone marks a scene break ("* * *", "#", "❦"...).
bool isSceneBreak(const QString &plain);

} // namespace ULManuscriptReader
