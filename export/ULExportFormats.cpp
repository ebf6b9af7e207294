/*
 * Answers what the program needs to know about an export format from one constant table, and turns
 * the names of options into their values. Lookups scan the table or a small array of names from
 * the top and return the first match. The pointers handed out lead into the table itself, so
 * callers neither free them nor need to copy the line.
 */
#include "ULExportFormats.h"

// Each writer's file makes its own writer; this table is the one place that names them.
std::unique_ptr<ULExportWriter> ULMakeEpubWriter();
std::unique_ptr<ULExportWriter> ULMakeDocxWriter();
std::unique_ptr<ULExportWriter> ULMakeOdtWriter();
std::unique_ptr<ULExportWriter> ULMakePdfWriter();
std::unique_ptr<ULExportWriter> ULMakeHtmlWriter();
std::unique_ptr<ULExportWriter> ULMakeMarkdownWriter();

namespace {

using Takes = ULExportTakes;

// The manuscript formats follow standard manuscript format: its typeface and paper.
constexpr Takes Manuscript = Takes::Font | Takes::Paper | Takes::Typography;

// The list is built during static initialisation, so the static initialisers of other files cannot
// count on it. The flags combine by OR: the PDF adds Layout to Manuscript, so its font applies in
// the manuscript layout only, while DOCX and ODT take the font in every layout.
const QList<ULExportFormatInfo> Table = {
    {ULExportFormat::Epub, "epub", nullptr, "epub", "EPUB", "Livre EPUB",
     Takes::Typography | Takes::Cover, ULMakeEpubWriter},
    {ULExportFormat::Docx, "docx", nullptr, "docx", "DOCX (Word)", "Document Word", Manuscript,
     ULMakeDocxWriter},
    {ULExportFormat::Odt, "odt", nullptr, "odt", "ODT (LibreOffice)", "Document OpenDocument",
     Manuscript, ULMakeOdtWriter},
    {ULExportFormat::Pdf, "pdf", nullptr, "pdf", "PDF", "Document PDF", Manuscript | Takes::Layout,
     ULMakePdfWriter},
    {ULExportFormat::Html, "html", nullptr, "html", "HTML", "Page web", Takes::Typography,
     ULMakeHtmlWriter},
    {ULExportFormat::Markdown, "md", "markdown", "md", "Markdown", "Texte Markdown",
     Takes::Nothing, ULMakeMarkdownWriter},
};

template <typename Value> struct Named
{
    const char *name;
    Value value;
};

constexpr Named<ULExportOptions::Layout> Layouts[] = {
    {"manuscript", ULExportOptions::Layout::Manuscript},
    {"book", ULExportOptions::Layout::Book},
};
constexpr Named<ULExportOptions::Font> Fonts[] = {
    {"times", ULExportOptions::Font::Times},
    {"courier", ULExportOptions::Font::Courier},
};
constexpr Named<ULExportOptions::Paper> Papers[] = {
    {"", ULExportOptions::Paper::Automatic},
    {"a4", ULExportOptions::Paper::A4},
    {"a5", ULExportOptions::Paper::A5},
    {"letter", ULExportOptions::Paper::Letter},
};

// The comparison is exact, case included: "a4" gives Paper::A4 but "A4" gives nullopt, unlike the
// format names in named(). The array's size is deduced, so a new entry needs no count.
template <typename Value, size_t Size>
std::optional<Value> valueNamed(const Named<Value> (&values)[Size], const QString &name)
{
    for (const Named<Value> &value : values)
        if (name == QLatin1String(value.name))
            return value.value;
    return std::nullopt;
}

} // namespace

const QList<ULExportFormatInfo> &ULExportFormats::all()
{
    return Table;
}

const ULExportFormatInfo *ULExportFormats::find(ULExportFormat format)
{
    for (const ULExportFormatInfo &line : Table)
        if (line.format == format)
            return &line;
    return nullptr;
}

const ULExportFormatInfo *ULExportFormats::named(const QString &name)
{
    // Only the argument is lowered, so names and aliases in the table must be lower case
    // themselves or they would not match. "Markdown" is found through its alias.
    const QString lower = name.toLower();
    for (const ULExportFormatInfo &line : Table)
        if (lower == QLatin1String(line.name) ||
            (line.alias && lower == QLatin1String(line.alias)))
            return &line;
    return nullptr;
}

// Aliases are left out, so "markdown" does not appear although named() accepts it.
QString ULExportFormats::namesJoined(const QString &separator)
{
    QStringList names;
    for (const ULExportFormatInfo &line : Table)
        names << QLatin1String(line.name);
    return names.join(separator);
}

std::optional<ULExportOptions::Layout> ULExportFormats::layoutNamed(const QString &name)
{
    return valueNamed(Layouts, name);
}

std::optional<ULExportOptions::Font> ULExportFormats::fontNamed(const QString &name)
{
    return valueNamed(Fonts, name);
}

std::optional<ULExportOptions::Paper> ULExportFormats::paperNamed(const QString &name)
{
    return valueNamed(Papers, name);
}
