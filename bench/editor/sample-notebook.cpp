// Writes a notebook whose only page is the benchmarks' sample page, with the word "repère" at
// the start of a paragraph in its middle, where a typing benchmark puts the caret.
// Usage: sample-notebook FOLDER WORDS
#include "ULSamplePage.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

bool write(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample-notebook FOLDER WORDS\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int words = std::max(1, std::atoi(argv[2]));
    QString page = samplePage(words);
    const qsizetype middle = page.indexOf(QLatin1String("\n\n"), page.size() / 2);
    page.insert(middle < 0 ? page.size() : middle + 2, QStringLiteral("repère "));

    QDir dir;
    for (const char *section : {"Livre", "Personnages", "Lieux", "Fiches", "Notes"}) {
        if (!dir.mkpath(folder + u'/' + QLatin1String(section)))
            return 1;
    }
    const bool written =
        write(folder + QLatin1String("/projet.md"),
              QStringLiteral("---\ntitre: Banc d'essai\nauteur: Umberleaf\ncreation: 2026-01-01\n"
                             "format: umberleaf-1\n---\n\n")) &&
        write(folder + QLatin1String("/Livre/01 - Chapitre.md"), page);
    return written ? 0 : 1;
}
