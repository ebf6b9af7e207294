#pragma once

#include "ULError.h"

#include <QList>
#include <QString>
#include <QStringList>

// The book's pages as the writer chose them for export: their order and which ones go in. Kept
// in the notebook (.umberleaf/export.json) by file name, so that the next export, from the
// window or the command line, starts from the same choice.
struct ULExportPage
{
    QString fileName; // in the Book folder
    QString title;
    bool included = true;

    bool operator==(const ULExportPage &other) const
    {
        return fileName == other.fileName && title == other.title && included == other.included;
    }
};

// The options kept beside the order; the next export starts from them.
struct ULExportSettings
{
    QString format = QStringLiteral("epub");
    QString layout = QStringLiteral("manuscript");
    QString font = QStringLiteral("times");
    QString paper; // empty: from the book's language
    // The typography of the book's language: French spacing, curly quotes, dashes.
    bool typography = true;
    // Read from files written by older versions only, never written: where the book goes is
    // each computer's own (the export window keeps it in the preferences).
    QString destinationFolder;
};

namespace ULExportOrder {

// Where the choice is kept.
QString orderFileOfNotebook(const QString &notebook);

// The Book section's pages in the sidebar's order, with a prologue (or foreword, preface)
// first and an epilogue last.
QList<ULExportPage> defaultOrder(const QString &notebook);

// The saved choice applied to the pages there are now: saved pages keep their place and their
// check box, pages removed since are gone, pages added since come in after the page that
// precedes them in the default order, checked. The default order when nothing was saved or
// the file cannot be read.
QList<ULExportPage> currentOrder(const QString &notebook, ULExportSettings *settings = nullptr);

// Writes the choice atomically.
bool save(const QString &notebook, const QList<ULExportPage> &pages,
          const ULExportSettings &settings, ULError *error = nullptr);

// The file's own two halves, without the notebook: the saved choice (any bytes, a damaged or
// hand-edited file included) applied to the pages there are, as currentOrder() does, and the
// file that save() writes.
QList<ULExportPage> applied(const QList<ULExportPage> &pages, const QByteArray &file,
                            ULExportSettings *settings = nullptr);
QByteArray serialized(const QList<ULExportPage> &pages, const ULExportSettings &settings);

// Larger than any choice of a real book: a bigger file is read as none.
constexpr qint64 LargestOrderFile = 4 << 20;

// The absolute paths of the checked pages, in order.
QStringList includedPaths(const QString &notebook, const QList<ULExportPage> &pages);

} // namespace ULExportOrder
