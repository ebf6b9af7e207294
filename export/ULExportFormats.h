#pragma once

#include "ULExportWriter.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What a format does with the export window's choices; the others it leaves aside, and the
// window greys them out.
enum class ULExportTakes : unsigned {
    Nothing = 0,
    // The manuscript or the book's look (the PDF).
    Layout = 1u << 0,
    // The typeface of the manuscript: in every layout when the format takes no Layout,
    // in the manuscript layout only when it does.
    Font = 1u << 1,
    Paper = 1u << 2,
    // The typography of the book's language; the Markdown gives the text back as typed.
    Typography = 1u << 3,
    // The notebook's cover picture.
    Cover = 1u << 4,
};

constexpr ULExportTakes operator|(ULExportTakes a, ULExportTakes b)
{
    return ULExportTakes(unsigned(a) | unsigned(b));
}

// One export format, all that the program knows of it: a new format is its writer's file, its
// value of ULExportFormat and one line of the table in ULExportFormats.cpp.
struct ULExportFormatInfo
{
    ULExportFormat format;
    // For the command line and the saved settings.
    const char *name;
    // Another name the command line takes ("markdown"); null when none.
    const char *alias;
    const char *extension;
    // The window's list of formats; a product's name, not translated.
    const char *label;
    // The kind of file the save panel's filter names, a French source string.
    const char *fileKind;
    ULExportTakes options;
    std::unique_ptr<ULExportWriter> (*makeWriter)();

    bool takes(ULExportTakes option) const { return (unsigned(options) & unsigned(option)) != 0; }
    // Whether the font applies, given the layout chosen.
    bool takesFontIn(ULExportOptions::Layout layout) const
    {
        return takes(ULExportTakes::Font) &&
               (!takes(ULExportTakes::Layout) || layout == ULExportOptions::Layout::Manuscript);
    }
};

namespace ULExportFormats {

// Every format, in the order the window and the command line's help list them.
const QList<ULExportFormatInfo> &all();
// The format's line; null for a value that is no format.
const ULExportFormatInfo *find(ULExportFormat format);
// The format a name or alias stands for, whatever its case.
const ULExportFormatInfo *named(const QString &name);
// "epub|docx|…", for a usage line.
QString namesJoined(const QString &separator);

// The options' values as the command line and the saved settings name them; nullopt for a name
// that is none of them. The automatic paper is the empty name.
std::optional<ULExportOptions::Layout> layoutNamed(const QString &name);
std::optional<ULExportOptions::Font> fontNamed(const QString &name);
std::optional<ULExportOptions::Paper> paperNamed(const QString &name);

} // namespace ULExportFormats
