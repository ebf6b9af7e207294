/*
 * Brings a manuscript into a notebook in three steps: ULManuscriptReader reads the file into a
 * document, ULManuscriptImport cuts it into chapters, and these are either printed or written. The
 * first two steps are the same with --dry-run, so the cut it prints is the one that an import with
 * the same arguments would start from. The paths written go to standard output, one a line.
 */
#include "ULCliCommand.h"
#include "ULCliOptions.h"
#include "ULFileSystem.h"
#include "ULManuscriptImport.h"
#include "ULManuscriptReader.h"

namespace {

const char *const Usage =
    "Usage: umberleaf-cli import FILE NOTEBOOK [--split headings|chapters|pagebreaks]\n"
    "                            [--dry-run]\n\n"
    "Brings a manuscript in: Markdown or plain text, DOCX, ODT or EPUB. A NOTEBOOK that does\n"
    "not exist becomes a new notebook with the manuscript's title and author; an existing one\n"
    "gets the chapters at the end of its Book. The text is cut at its level-1 headings, at\n"
    "lines such as \"Chapitre 12\" or \"Chapter Twelve\", or at page breaks; without --split,\n"
    "the first of these that finds more than one chapter. No page is ever written over.\n"
    "--dry-run prints the cut (each chapter's words and title) and writes nothing.\n";

} // namespace

int ULCliImport(const QStringList &arguments)
{
    ULCliOptions options("import", Usage);
    options.addValue({QStringLiteral("split")},
                     QStringLiteral("--split takes headings, chapters or pagebreaks"));
    options.addFlag({QStringLiteral("dry-run")});
    if (const std::optional<int> code = options.parse(arguments))
        return *code;
    // Without --split the rule stays Automatic; ruleNamed() replaces it through the pointer, and
    // an unknown name ends the command before the manuscript is read.
    ULSplitRule rule = ULSplitRule::Automatic;
    if (options.isSet(QStringLiteral("split")) &&
        !ULManuscriptImport::ruleNamed(options.value(QStringLiteral("split")), &rule))
        return options.misused(QStringLiteral("--split takes headings, chapters or pagebreaks"));
    const bool dryRun = options.isSet(QStringLiteral("dry-run"));
    const QStringList operands = options.operands();
    if (operands.size() != 2)
        return ULCliFail(2, QStringLiteral("usage: umberleaf-cli import FILE NOTEBOOK [--split "
                                           "headings|chapters|pagebreaks] [--dry-run]"));
    ULImportedDocument document;
    ULError error;
    if (!ULManuscriptReader::read(operands.at(0), &document, &error))
        return ULCliFail(1, error.description);
    // chapters() reports in `used` the rule it applied, which matters with Automatic: the dry run
    // can then name the rule behind the cut.
    ULSplitRule used = rule;
    const QList<ULImportedChapter> chapters = ULManuscriptImport::chapters(document, rule, &used);
    // This branch returns before write(), which is what keeps a dry run from touching the
    // notebook.
    if (dryRun) {
        quint64 total = 0;
        QString out =
            QStringLiteral("title: %1\nauthor: %2\nsplit: %3\n")
                .arg(document.title, document.author, ULManuscriptImport::nameOfRule(used));
        // The chapters are numbered from 1. Two chapters of 1200 and 800 words end in the line "2
        // chapters, 2000 words".
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            out += QStringLiteral("%1  %2  %3\n")
                       .arg(i + 1, 3)
                       .arg(chapters.at(i).words, 7)
                       .arg(chapters.at(i).title);
            total += chapters.at(i).words;
        }
        out += QStringLiteral("%1 chapters, %2 words\n").arg(chapters.size()).arg(total);
        return ULCliPrint(out) ? 0 : 1;
    }
    QStringList written;
    // A failure can come after some pages were written. Their paths are printed all the same, so
    // that the user knows what is already there, and the code is 1.
    if (!ULManuscriptImport::write(document, chapters, operands.at(1), &written, &error)) {
        for (const QString &path : written)
            ULCliPrint(path + u'\n');
        return ULCliFail(1, error.description);
    }
    for (const QString &path : written)
        ULCliPrint(ULFileSystem::readablePath(path) + u'\n');
    return 0;
}
