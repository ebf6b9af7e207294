// A 100,000-word book of forty chapters written to every format, beside pandoc converting the
// same chapters, in one run. Prints the best of three runs of each, in milliseconds.

#include "ULExportOrder.h"
#include "ULExportWriter.h"
#include "ULSamplePage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Words is the whole book's length: each chapter gets 100000 / 40 = 2500. The division is between
// integers, so a count of chapters that doesn't divide it would make the book slightly shorter
// than the printed figure.
constexpr int Chapters = 40;
constexpr int Words = 100000;
constexpr int Runs = 3;

// Creates the parent folders first, which is how the notebook folder and its Livre folder come to
// exist.
bool write(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Keeps the fastest run, since other work on the machine can only add time. The first failing run
// ends the measure with -1, a value no real time can take; fastest starts at the same value to
// mean that nothing has been timed yet.
double best(const std::function<bool()> &run)
{
    double fastest = -1;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (fastest < 0 || elapsed < fastest)
            fastest = elapsed;
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so the variable must be
    // set before that. A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Holds the notebook, the joined Markdown and all the exported files, and deletes them when
    // main returns.
    QTemporaryDir dir;
    const QString notebook = dir.path() + QStringLiteral("/Roman");
    write(notebook + QStringLiteral("/projet.md"),
          QStringLiteral("---\ntitre: Le Long Roman\nauteur: Claire Morvan\n---\n"));
    QString joined;
    for (int i = 1; i <= Chapters; ++i) {
        const QString text =
            QStringLiteral("# Chapitre %1\n\n").arg(i) + samplePage(Words / Chapters);
        // The number is padded to two digits, giving "01 - Chapitre 1.md", so that sorting by name
        // follows the chapters. Unpadded, 10 would sort before 2.
        write(notebook + QStringLiteral("/Livre/%1 - Chapitre %2.md")
                             .arg(i, 2, 10, QLatin1Char('0'))
                             .arg(i),
              text);
        // Pandoc gets one file in place of the notebook. The blank line keeps each chapter's
        // heading apart from the last paragraph of the chapter before.
        joined += text + QStringLiteral("\n\n");
    }
    const QString markdown = dir.path() + QStringLiteral("/livre.md");
    write(markdown, joined);
    // Worked out once, outside the timed runs, so the figures cover the export alone.
    const QStringList pages =
        ULExportOrder::includedPaths(notebook, ULExportOrder::currentOrder(notebook));

    std::printf("%d chapters, %d words, best of %d runs\n\n", Chapters, Words, Runs);
    std::printf("%-22s %12s %12s\n", "format", "Umberleaf ms", "pandoc ms");
    // Empty when pandoc isn't on the PATH; the benchmark then still runs and prints "-" in that
    // column.
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    struct Row
    {
        ULExportFormat format;
        const char *label;
        ULExportOptions::Layout layout;
    };
    const Row rows[] = {
        {ULExportFormat::Epub, "EPUB", ULExportOptions::Layout::Manuscript},
        {ULExportFormat::Docx, "DOCX", ULExportOptions::Layout::Manuscript},
        {ULExportFormat::Odt, "ODT", ULExportOptions::Layout::Manuscript},
        {ULExportFormat::Pdf, "PDF manuscript", ULExportOptions::Layout::Manuscript},
        {ULExportFormat::Pdf, "PDF book", ULExportOptions::Layout::Book},
        {ULExportFormat::Html, "HTML", ULExportOptions::Layout::Manuscript},
        {ULExportFormat::Markdown, "Markdown", ULExportOptions::Layout::Manuscript},
    };
    for (const Row &row : rows) {
        ULExportOptions options;
        options.layout = row.layout;
        const QString extension = ULExportWriter::extensionOfFormat(row.format);
        const QString out = dir.path() + QStringLiteral("/sortie.") + extension;
        // Each run writes to the same path, so the later ones replace the file left by the first.
        const double ours = best([&] {
            ULError error;
            const bool done =
                ULExporter::exportBook(notebook, pages, row.format, options, out, &error);
            if (!done)
                std::fprintf(stderr, "%s: %s\n", row.label, qPrintable(error.description));
            return done;
        });
        // Stays at -1 when the format isn't compared or pandoc is absent, and best() gives -1 too
        // when a conversion fails, so one test below covers all three.
        double theirs = -1;
        const bool converts = row.format == ULExportFormat::Epub ||
                              row.format == ULExportFormat::Docx ||
                              row.format == ULExportFormat::Odt;
        if (converts && !pandoc.isEmpty()) {
            // execute() waits for the process to end, so pandoc's start-up counts in its time,
            // while the export above runs inside this process. The extension also serves as
            // pandoc's format name, so a format added to the comparison needs the two to be the
            // same word.
            theirs = best([&] {
                return QProcess::execute(pandoc,
                                         {QStringLiteral("-f"), QStringLiteral("markdown"),
                                          QStringLiteral("-t"), extension, QStringLiteral("-o"),
                                          dir.path() + QStringLiteral("/pandoc.") + extension,
                                          markdown}) == 0;
            });
        }
        // Below 100% the export was faster than pandoc: 50 ms against 200 ms prints 25%.
        if (theirs >= 0)
            std::printf("%-22s %12.1f %12.1f  (%.0f%% of pandoc's time)\n", row.label, ours,
                        theirs, 100.0 * ours / theirs);
        else
            std::printf("%-22s %12.1f %12s\n", row.label, ours, "-");
    }
    return 0;
}
