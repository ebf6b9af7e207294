/*
 * Exports a notebook's book as one file or to the standard output. The options are read and
 * checked first, then the notebook, then the destination, and the book is built last, so that a
 * refused command writes nothing. The page order and the typography come from what ULExportOrder
 * has kept for the notebook; the command line can override the typography but not the order.
 * Results that can be piped go to standard output, while warnings and errors go to standard error.
 */
#include "ULCliCommand.h"
#include "ULCliOptions.h"

#include "ULExportFormats.h"
#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULFileSystem.h"
#include "ULProject.h"

#include <QDir>

#include <cerrno>
#include <optional>

namespace {

// The %1 is filled with the format names when the command starts, so the help follows the formats
// that ULExportFormats knows. No other place marker may be added without an arg() to fill it.
const char Help[] =
    "Usage: umberleaf-cli export NOTEBOOK --format %1\n"
    "                            [--layout manuscript|book] [--font times|courier]\n"
    "                            [--paper a4|a5|letter] [--no-typography]\n"
    "                            [-o FILE|-] [--force] [--]\n"
    "\n"
    "Writes the notebook's book (its pages in the order and choice last kept by the export\n"
    "window) as one file. Without -o, the file is the notebook's title with the format's\n"
    "extension, in the current folder; -o - writes it to the standard output. DOCX, ODT and\n"
    "the PDF's manuscript layout follow standard manuscript format; --layout book gives the\n"
    "PDF the preview's look. The book takes its language's typography (French spacing before\n"
    "; ! ? and inside guillemets, curly apostrophes and quotes, dashes), as the export window\n"
    "last chose; --no-typography and --typography say otherwise.\n"
    "\n"
    "An existing file is replaced only with --force (a symbolic link is never written\n"
    "through), and never a file inside the notebook. A page that leads out of the notebook\n"
    "is left out of the book and named on the standard error. After --, every argument is\n"
    "the notebook, even one that begins with -.\n";

// The layout, font and paper asked for, into the options; the exit code when one is unknown.
std::optional<int> readLayout(const ULCliOptions &parsed, ULExportOptions *options)
{
    // The layout and font fall back to "manuscript" and "times" here. The paper has no such
    // default: its value goes on as it is, and paperNamed() settles what an absent one means.
    const QString layout = parsed.isSet(QStringLiteral("layout"))
                               ? parsed.value(QStringLiteral("layout"))
                               : QStringLiteral("manuscript");
    const QString font = parsed.isSet(QStringLiteral("font"))
                             ? parsed.value(QStringLiteral("font"))
                             : QStringLiteral("times");
    const QString paper = parsed.value(QStringLiteral("paper"));
    const std::optional<ULExportOptions::Layout> layoutChosen =
        ULExportFormats::layoutNamed(layout);
    // The options are filled one after the other, so after a failure some are already set; the
    // caller must stop on a returned code, as ULCliExport does.
    if (!layoutChosen)
        return ULCliFail(2, QStringLiteral("unknown layout \"%1\"").arg(layout));
    options->layout = *layoutChosen;
    const std::optional<ULExportOptions::Font> fontChosen = ULExportFormats::fontNamed(font);
    if (!fontChosen)
        return ULCliFail(2, QStringLiteral("unknown font \"%1\"").arg(font));
    options->font = *fontChosen;
    const std::optional<ULExportOptions::Paper> paperChosen = ULExportFormats::paperNamed(paper);
    if (!paperChosen)
        return ULCliFail(2, QStringLiteral("unknown paper \"%1\"").arg(paper));
    options->paper = *paperChosen;
    return std::nullopt;
}

// The book built whole, then written to the standard output.
bool writeToStandardOutput(const QString &folder, const QStringList &paths, ULExportFormat format,
                           const ULExportOptions &options, ULError *error, QStringList *warnings)
{
    // Nothing goes out until the build has succeeded, so a failed build leaves the standard output
    // empty instead of half a book. The cost is that the whole book is held in memory.
    QByteArray bytes;
    const bool built =
        ULExporter::buildBook(folder, paths, format, options, &bytes, error, {}, warnings);
    // The flush belongs to the test: fwrite may merely fill a buffer, and a full disk or a closed
    // pipe then shows at fflush. The error is taken from errno straight away, before another call
    // can change it.
    if (built &&
        (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
         std::fflush(stdout) != 0))
        *error = ULError::system(errno, QStringLiteral("standard output"));
    // A build that succeeded can still be followed by a failed write, which shows only in the
    // error's description; both are therefore looked at.
    return built && error->description.isEmpty();
}

// The notebook's title with the format's extension, a slash in it made a dash.
QString defaultOutputName(const ULFrontMatter::Fields &fields, const QString &folder,
                          ULExportFormat format)
{
    // A missing or blank title falls back to the folder's name. The slash has to go because it
    // would be read as a folder: "Nord/Sud" becomes "Nord-Sud" before the extension is added.
    QString title = fields.value(QStringLiteral("titre")).trimmed();
    if (title.isEmpty())
        title = ULFileSystem::lastComponent(folder);
    title.replace(u'/', u'-');
    return title + u'.' + ULExportWriter::extensionOfFormat(format);
}

} // namespace

// Returns 2 for arguments that make no sense, 1 for a notebook, destination or export that fails,
// 0 when the book is written. The checks of the arguments come before the first look at the
// notebook.
int ULCliExport(const QStringList &arguments)
{
    ULCliOptions parsed("export", QString::fromLatin1(Help).arg(
                                      ULExportFormats::namesJoined(QStringLiteral("|"))));
    parsed.addValue({QStringLiteral("f"), QStringLiteral("format")});
    parsed.addValue({QStringLiteral("layout")});
    parsed.addValue({QStringLiteral("font")});
    parsed.addValue({QStringLiteral("paper")});
    parsed.addValue({QStringLiteral("o"), QStringLiteral("output")});
    parsed.addFlag({QStringLiteral("force")});
    parsed.addFlag({QStringLiteral("typography")});
    parsed.addFlag({QStringLiteral("no-typography")});
    if (const std::optional<int> code = parsed.parse(arguments))
        return *code;
    const QStringList operands = parsed.operands();
    if (operands.size() > 1)
        return ULCliFail(2, QStringLiteral("unexpected argument \"%1\"; see umberleaf-cli export "
                                           "--help")
                                .arg(operands.at(1)));
    // value(0) gives an empty string when there is no operand, which the test for a missing
    // notebook below catches; at(0) would need a check of its own.
    const QString notebook = operands.value(0);
    const QString formatName = parsed.value(QStringLiteral("format"));
    QString output = parsed.value(QStringLiteral("output"));
    const bool outputGiven = parsed.isSet(QStringLiteral("output"));
    const bool force = parsed.isSet(QStringLiteral("force"));
    // The last of the two given wins.
    std::optional<bool> typography;
    // With "--typography --no-typography" the loop sets true, then false, and false stays. With
    // neither, the value stays unset and the notebook's kept choice is used further down.
    for (const QString &name : parsed.optionNames()) {
        if (name == u"typography" || name == u"no-typography")
            typography = name == u"typography";
    }
    // An empty name must be refused here: further on, an empty output stands for no -o at all and
    // would be replaced by the default name.
    if (outputGiven && output.isEmpty())
        return ULCliFail(2, QStringLiteral("-o needs a file name, or - for the standard output"));
    if (notebook.isEmpty() || formatName.isEmpty())
        return ULCliFail(2, QStringLiteral("a notebook and --format are needed; see "
                                           "umberleaf-cli export --help"));
    const std::optional<ULExportFormat> format = ULExportWriter::formatNamed(formatName);
    if (!format)
        return ULCliFail(2, QStringLiteral("unknown format \"%1\"").arg(formatName));
    ULExportOptions options;
    if (const std::optional<int> code = readLayout(parsed, &options))
        return *code;

    const QString folder =
        ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(notebook));
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfNotebook(folder);
    if (!fields)
        return ULCliFail(1, QStringLiteral("%1: not a notebook").arg(notebook));
    ULExportSettings kept;
    // Besides returning the pages, this call fills `kept`, so it must come before the typography
    // is settled.
    const QList<ULExportPage> pages = ULExportOrder::currentOrder(folder, &kept);
    options.typography = typography.value_or(kept.typography);
    const QStringList paths = ULExportOrder::includedPaths(folder, pages);
    ULError error;
    QStringList warnings;
    bool done = false;
    if (output == u"-") {
        done = writeToStandardOutput(folder, paths, *format, options, &error, &warnings);
    } else {
        if (output.isEmpty())
            output = defaultOutputName(*fields, folder, *format);
        // Standardised before the two tests below, so that they judge the same path that the
        // export will write to.
        output = ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(output));
        // Refused before the book is built, so that a script hears at once what it would
        // have destroyed.
        if (ULExporter::isInsideNotebook(output, folder))
            return ULCliFail(1, ULExporter::destinationInsideNotebookError(output).description);
        // --force lifts this test alone; the refusal to write inside the notebook comes before it
        // and holds either way.
        if (!force && ULExporter::destinationExists(output))
            return ULCliFail(1, QStringLiteral("%1 exists; give --force to replace it")
                                    .arg(ULFileSystem::readablePath(output)));
        done =
            ULExporter::exportBook(folder, paths, *format, options, output, &error, {}, &warnings);
    }
    // Printed whether or not the export succeeded, and before the error, so that pages left out
    // are named in both cases.
    for (const QString &warning : warnings)
        std::fprintf(stderr, "umberleaf-cli: %s\n", warning.toUtf8().constData());
    if (!done)
        return ULCliFail(1, error.description);
    return 0;
}
