#include "ULCliCommand.h"

#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULFileSystem.h"
#include "ULProject.h"

#include <QDir>

namespace {

const char Help[] =
    "Usage: umberleaf-cli export NOTEBOOK --format epub|docx|odt|pdf|html|md\n"
    "                            [--layout manuscript|book] [--font times|courier]\n"
    "                            [--paper a4|a5|letter] [-o FILE]\n"
    "\n"
    "Writes the notebook's book (its pages in the order and choice last kept by the export\n"
    "window) as one file. Without -o, the file is the notebook's title with the format's\n"
    "extension, in the current folder. DOCX, ODT and the PDF's manuscript layout follow\n"
    "standard manuscript format; --layout book gives the PDF the preview's look.\n";

} // namespace

int ULCliExport(const QStringList &arguments)
{
    QString notebook, formatName, layout = QStringLiteral("manuscript"), output;
    QString font = QStringLiteral("times"), paper;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const auto value = [&](QString *slot) {
            if (i + 1 >= arguments.size())
                return false;
            *slot = arguments.at(++i);
            return true;
        };
        if (argument == u"--help" || argument == u"-h") {
            ULCliPrint(QString::fromLatin1(Help));
            return 0;
        }
        bool ok = true;
        if (argument == u"--format" || argument == u"-f")
            ok = value(&formatName);
        else if (argument == u"--layout")
            ok = value(&layout);
        else if (argument == u"--font")
            ok = value(&font);
        else if (argument == u"--paper")
            ok = value(&paper);
        else if (argument == u"-o" || argument == u"--output")
            ok = value(&output);
        else if (argument.startsWith(u'-') || !notebook.isEmpty())
            return ULCliFail(2, QStringLiteral("unexpected argument \"%1\"; see umberleaf-cli "
                                               "export --help")
                                    .arg(argument));
        else
            notebook = argument;
        if (!ok)
            return ULCliFail(2, QStringLiteral("%1 needs a value").arg(argument));
    }
    if (notebook.isEmpty() || formatName.isEmpty())
        return ULCliFail(2, QStringLiteral("a notebook and --format are needed; see "
                                           "umberleaf-cli export --help"));
    const std::optional<ULExportFormat> format = ULExportWriter::formatNamed(formatName);
    if (!format)
        return ULCliFail(2, QStringLiteral("unknown format \"%1\"").arg(formatName));
    ULExportOptions options;
    if (layout == u"book")
        options.layout = ULExportOptions::Layout::Book;
    else if (layout != u"manuscript")
        return ULCliFail(2, QStringLiteral("unknown layout \"%1\"").arg(layout));
    if (font == u"courier")
        options.font = ULExportOptions::Font::Courier;
    else if (font != u"times")
        return ULCliFail(2, QStringLiteral("unknown font \"%1\"").arg(font));
    if (paper == u"a4")
        options.paper = ULExportOptions::Paper::A4;
    else if (paper == u"a5")
        options.paper = ULExportOptions::Paper::A5;
    else if (paper == u"letter")
        options.paper = ULExportOptions::Paper::Letter;
    else if (!paper.isEmpty())
        return ULCliFail(2, QStringLiteral("unknown paper \"%1\"").arg(paper));

    const QString folder =
        ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(notebook));
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfProjectAtURL(folder);
    if (!fields)
        return ULCliFail(1, QStringLiteral("%1: not a notebook").arg(notebook));
    if (output.isEmpty()) {
        QString title = fields->value(QStringLiteral("titre")).trimmed();
        if (title.isEmpty())
            title = ULFileSystem::lastComponent(folder);
        title.replace(u'/', u'-');
        output = title + u'.' + ULExportWriter::extensionOfFormat(*format);
    }
    output = QDir::current().absoluteFilePath(output);
    const QList<ULExportPage> pages = ULExportOrder::currentOrder(folder);
    ULError error;
    if (!ULExporter::exportBook(folder, ULExportOrder::includedPaths(folder, pages), *format,
                                options, output, &error))
        return ULCliFail(1, error.description);
    return 0;
}
