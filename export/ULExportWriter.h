#pragma once

#include "ULError.h"
#include "ULManuscript.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum class ULExportFormat { Epub, Docx, Odt, Pdf, Html, Markdown };

struct ULExportOptions
{
    enum class Layout { Manuscript, Book };
    enum class Font { Times, Courier };
    enum class Paper { Automatic, A4, A5, Letter };
    Layout layout = Layout::Manuscript;
    Font font = Font::Times;
    Paper paper = Paper::Automatic; // A4, Letter for a book in American English
    // The typography of the book's language ("Typographie française" for a French one): no-break
    // spaces before the high punctuation, curly quotes, dashes. Never in the Markdown export,
    // which gives the writer's text back as typed.
    bool typography = true;
};

// Called after each chapter; returning false cancels the export.
using ULExportProgress = std::function<bool(int done, int total)>;

// One format: the whole file made in memory from the manuscript, so that a failure or a cancel
// leaves nothing at the destination.
class ULExportWriter
{
public:
    virtual ~ULExportWriter() = default;
    virtual bool write(const ULManuscript &manuscript, const ULExportOptions &options,
                       QByteArray *file, ULError *error, const ULExportProgress &progress) = 0;

    static std::unique_ptr<ULExportWriter> forFormat(ULExportFormat format);
    // "epub", "docx"… for the command line and the saved settings; nullopt for an unknown one.
    static std::optional<ULExportFormat> formatNamed(const QString &name);
    static QString nameOfFormat(ULExportFormat format);
    static QString extensionOfFormat(ULExportFormat format);
    static QList<ULExportFormat> formats();
};

namespace ULExporter {

// Builds the pages into a manuscript and writes the format into `file`. A page whose real path
// leaves the notebook (a link to a file elsewhere) is never read: it is left out of the book,
// and so is a cover that is no picture or that leaves the notebook; each is told in `warnings`
// (may be null), one sentence each, as is an image left out of the book and why, and the
// export goes on.
bool buildBook(const QString &notebook, const QStringList &pages, ULExportFormat format,
               const ULExportOptions &options, QByteArray *file, ULError *error = nullptr,
               const ULExportProgress &progress = {}, QStringList *warnings = nullptr);

// buildBook, then puts the file at `destination` atomically. A destination inside the notebook
// (links resolved) is refused before anything is read: the book written over projet.md or a
// page, or added to the Book as a page of its own, would be taken for the writer's text. A page
// that cannot be read, a cancel or a failed write leave nothing there.
bool exportBook(const QString &notebook, const QStringList &pages, ULExportFormat format,
                const ULExportOptions &options, const QString &destination,
                ULError *error = nullptr, const ULExportProgress &progress = {},
                QStringList *warnings = nullptr);

// Whether `destination` lies inside the notebook once links are resolved; a destination whose
// folders do not exist yet is judged by the nearest one that does.
bool isInsideNotebook(const QString &destination, const QString &notebook);
// Whether anything stands at `destination`, a link to nothing included.
bool destinationExists(const QString &destination);
// The error exportBook gives for a destination inside the notebook.
ULError destinationInsideNotebookError(const QString &destination);

// Text that XML cannot carry (control characters, lone surrogates, U+FFFE/FFFF) left out.
QString xmlSafe(const QString &text);

} // namespace ULExporter
