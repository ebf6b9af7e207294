// What the sidebar costs each time a notebook window comes to the front: every section listed and
// every page asked for its tags, on a notebook of 2,000 long pages. Printed beside the time that
// merely reading all the bytes of those pages takes.
#include "ULLocalization.h"
#include "ULProject.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const Words[] = {"le",     "vent",     "tombait", "sur",     "la",      "lande",
                             "et",     "Anne",     "regarda", "phare",   "où",      "mer",
                             "brisée", "écume",    "gardien", "Yann",    "marée",   "nuit",
                             "bateau", "Ouessant", "pierre",  "lumière", "silence", "été"};

// The words are drawn one by one from the caller's generator, so each call advances it and
// successive pages differ. The front matter, when asked for, goes in ahead of the title because it
// has to open the file.
QByteArray page(QRandomGenerator &random, int words, bool tagged)
{
    QByteArray text;
    // Room for about 7 bytes a word, 10,500 for a page of 1,500 words; a longer text still grows
    // past it.
    text.reserve(words * 7);
    if (tagged)
        text += "---\ntype: note\ntags: Yann, le phare, Ouessant\n---\n\n";
    text += "# Titre\n\n";
    for (int i = 0; i < words; ++i) {
        text += Words[random.bounded(int(std::size(Words)))];
        // The paragraph break is tested first and wins where both fall together: i = 179 is 89
        // modulo 90 and also 11 modulo 12, and gets the blank line, not the comma.
        text += (i % 90 == 89) ? "\n\n" : (i % 12 == 11 ? ", " : " ");
    }
    return text;
}

// Sorts its own copy, so the caller's timings keep their order. The list must not be empty; with
// 15 rounds the result is the value at index 7.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const int pages = 2000;
    const int wordsPerPage = 1500;
    const int rounds = 15;

    QTemporaryDir dir;
    QFile metadata(dir.filePath(QStringLiteral("projet.md")));
    if (!metadata.open(QIODevice::WriteOnly) || metadata.write("---\ntitre: Banc\n---\n") < 0)
        return 1;
    // Closing flushes the metadata to the disk before the notebook is opened from it.
    metadata.close();
    auto project = ULProject::openNotebook(dir.path());
    if (!project)
        return 1;

    // A fixed seed gives the same pages on every run, so figures can be compared.
    QRandomGenerator random(42);
    qint64 bytes = 0;
    int tagged = 0;
    // The last 800 pages take the section values 1 to 4 in turn, 200 each: i = 1200 gives 1, i =
    // 1203 gives 4.
    for (int i = 0; i < pages; ++i) {
        // Most pages are chapters, the rest spread over the other sections.
        const ULSection section = i < 1200 ? ULSection::Book : ULSection(1 + i % 4);
        // Two digits are a minimum, not a limit: the names run from "01 - Chapitre 01.md" to "1200
        // - Chapitre 1200.md". No name repeats, so no page overwrites another.
        const QString name =
            section == ULSection::Book
                ? QStringLiteral("%1 - Chapitre %1.md").arg(i + 1, 2, 10, QLatin1Char('0'))
                : QStringLiteral("Page %1.md").arg(i);
        const bool withTags = i % 3 == 0;
        tagged += withTags;
        const QByteArray text = page(random, wordsPerPage, withTags);
        QFile file(project->pathForSection(section) + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 1;
        bytes += text.size();
    }
    std::printf("notebook: %d pages, %d with tags, %.1f MB\n", pages, tagged, bytes / 1e6);

    QStringList files;
    // Collected before the clock starts, so the raw read is not charged for walking the folders.
    // The metadata file matches too.
    for (QDirIterator it(dir.path(), {QStringLiteral("*.md")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();

    std::vector<double> rebuild, raw, listing;
    int tagCount = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        for (const ULSection section : ULAllSections) {
            for (const ULProjectItemPtr &item : project->itemsInSection(section))
                found += int(item->readTags().size());
        }
        rebuild.push_back(timer.nsecsElapsed() / 1e6);
        tagCount = found;

        timer.restart();
        int listed = 0;
        for (const ULSection section : ULAllSections)
            listed += int(project->itemsInSection(section).size());
        // A second, separate pass over the sections, not a share measured inside the rebuild.
        listing.push_back(timer.nsecsElapsed() / 1e6);
        if (listed != pages)
            return 1;

        timer.restart();
        qint64 read = 0;
        for (const QString &path : files) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                read += file.readAll().size();
        }
        raw.push_back(timer.nsecsElapsed() / 1e6);
        // A file that failed to open shows up here as missing bytes; the metadata's size is added
        // because it is among the files read.
        if (read != bytes + metadata.size())
            return 1;
    }
    const double r = median(rebuild);
    const double w = median(raw);
    std::printf("sidebar rebuild (list 5 sections, read every page's tags): %.1f ms "
                "(median of %d, %d tags found)\n",
                r, rounds, tagCount);
    std::printf("  of which listing and sorting the sections: %.1f ms\n", median(listing));
    std::printf("raw read of the same %lld files, whole: %.1f ms\n",
                static_cast<long long>(files.size()), w);
    // Below 1, the rebuild takes less time than reading every page whole.
    std::printf("ratio rebuild / raw read: %.2f\n", r / w);
    return 0;
}
