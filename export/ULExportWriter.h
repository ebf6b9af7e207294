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

// Builds the pages into a manuscript, writes the format, then puts the file at `destination`
// atomically. A page that cannot be read, a cancel or a failed write leave nothing there.
// `warnings` (may be null) receives what the writer should know of a book that was written
// (an image left out, and why), for the export's report.
bool exportBook(const QString &notebook, const QStringList &pages, ULExportFormat format,
                const ULExportOptions &options, const QString &destination,
                ULError *error = nullptr, const ULExportProgress &progress = {},
                QStringList *warnings = nullptr);

// Text that XML cannot carry (control characters, lone surrogates, U+FFFE/FFFF) left out.
QString xmlSafe(const QString &text);

} // namespace ULExporter
