// umberleaf-render: the preview's Markdown converter on the command line, so that its output can
// be compared with another renderer's and the benchmark's pages inspected.

#include "ULLocalization.h"
#include "ULMarkdown.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <cstdio>

namespace {

const char Usage[] =
    "Usage: umberleaf-render [--page | --words] [--lang fr|en] [FILE | -]\n"
    "Converts a Markdown page (UTF-8; standard input when FILE is missing or \"-\") as the\n"
    "preview does and writes the HTML fragment to standard output.\n"
    "  --page       write the whole preview document\n"
    "  --words      write the word count alone\n"
    "  --lang CODE  render in that interface language (default: the user's)\n"
    "  --help       show this help\n";

// Prints the message and the usage text and gives exit status 2, which main() returns; a failure
// to read or write gives 1 instead.
int usageError(const QString &message)
{
    std::fprintf(stderr, "umberleaf-render: %s\n%s", qPrintable(message), Usage);
    return 2;
}

// fwrite() may leave the bytes in the C library's buffer, so a full disk can show only at the
// flush; both must succeed.
bool writeAll(const QByteArray &bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // Drops the program's own name, which the loop would otherwise take for the file.
    arguments.removeFirst();

    bool page = false;
    bool words = false;
    QString language;
    QString path;
    bool havePath = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (argument == u"--page") {
            page = true;
        } else if (argument == u"--words") {
            words = true;
        } else if (argument == u"--lang" || argument.startsWith(u"--lang=")) {
            if (argument == u"--lang") {
                // The increment consumes the value, so the loop does not read it again as a file
                // name.
                if (++i == arguments.size())
                    return usageError(QStringLiteral("--lang needs a language, fr or en"));
                language = arguments.at(i);
            } else {
                // Skips the seven characters of "--lang=".
                language = argument.mid(7);
            }
            // Checked here for both spellings, before the language can reach setCurrentLanguage().
            if (!ULLocalization::availableLanguages().contains(language))
                return usageError(
                    QStringLiteral("unknown language \"%1\" (fr or en)").arg(language));
        } else if (argument.startsWith(u'-') && argument != u"-") {
            return usageError(QStringLiteral("unknown option %1").arg(argument));
        } else if (havePath) {
            return usageError(QStringLiteral("only one file can be rendered at a time"));
        } else {
            // A lone "-" arrives here too, since the option test lets it by; it selects standard
            // input below.
            path = argument;
            havePath = true;
        }
    }
    if (page && words)
        return usageError(QStringLiteral("--page and --words cannot be combined"));
    // Set before the conversion, because the placeholder of an empty page and the document's
    // language code both follow the interface language.
    if (!language.isEmpty())
        ULLocalization::setCurrentLanguage(language);

    QFile input;
    const bool fromStandardInput = !havePath || path == u"-";
    // The comma expression names the file and then opens it, so that both sources give one result
    // to test.
    const bool opened = fromStandardInput
                            ? input.open(stdin, QIODevice::ReadOnly)
                            : (input.setFileName(path), input.open(QIODevice::ReadOnly));
    QByteArray bytes;
    if (opened)
        bytes = input.readAll();
    // readAll() returns what it got even when a read fails halfway, so the error state is looked
    // at as well and a partial page is not rendered.
    if (!opened || input.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "umberleaf-render: cannot read %s: %s\n",
                     fromStandardInput ? "standard input" : qPrintable(path),
                     qPrintable(input.errorString()));
        return 1;
    }

    QStringDecoder decoder(QStringDecoder::Utf8);
    // Bad bytes do not stop the run: the warning goes to standard error, the converted text still
    // goes to standard output, and the exit status is not changed by them.
    const QString markdown = decoder.decode(bytes);
    if (decoder.hasError())
        std::fprintf(stderr,
                     "umberleaf-render: %s is not valid UTF-8; bad bytes are shown as "
                     "U+FFFD\n",
                     fromStandardInput ? "standard input" : qPrintable(path));

    QByteArray output;
    // Counted from the Markdown, which leaves the front matter out. A line feed is added to the
    // count, but not to the HTML of the other two outputs.
    if (words)
        output = QByteArray::number(ULMarkdown::wordCountOfMarkdown(markdown)) + '\n';
    else if (page)
        output = ULMarkdown::pageWithBodyHTML(ULMarkdown::HTMLFromMarkdown(markdown)).toUtf8();
    else
        output = ULMarkdown::HTMLFromMarkdown(markdown).toUtf8();
    if (!writeAll(output)) {
        std::fprintf(stderr, "umberleaf-render: cannot write to standard output\n");
        return 1;
    }
    return 0;
}
