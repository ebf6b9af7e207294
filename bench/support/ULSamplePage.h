#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The page that the editor and preview benchmarks open: a novel-like run of paragraphs with
// headings, quotes, list items, emphasis and scene breaks every so often, the same for every
// benchmark so that their figures can be read together.
inline QString samplePage(int words)
{
    const QStringList vocabulary =
        QStringLiteral(
            "le vent tournait sur la lande et Marie regardait la mer sans rien dire pendant que "
            "les mouettes criaient au-dessus du port où les bateaux dormaient encore")
            .split(QLatin1Char(' '));
    QString page;
    QTextStream out(&page);
    int written = 0;
    int paragraph = 0;
    while (written < words) {
        if (paragraph % 20 == 0)
            out << "## Chapitre " << paragraph / 20 + 1 << "\n\n";
        if (paragraph % 9 == 4)
            out << "> ";
        if (paragraph % 13 == 7)
            out << "- ";
        for (int i = 0; i < 100 && written < words; ++i, ++written) {
            const QString &word = vocabulary.at((written * 7 + paragraph) % vocabulary.size());
            if (i % 17 == 5)
                out << "**" << word << "** ";
            else if (i % 23 == 11)
                out << '_' << word << "_ ";
            else
                out << word << ' ';
        }
        out << "\n\n";
        if (paragraph % 30 == 29)
            out << "* * *\n\n";
        ++paragraph;
    }
    return page;
}
