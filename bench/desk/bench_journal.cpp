// What counting the words written adds to each save of a page: the words of the page's text,
// the Book's total (a listing and one look at each chapter, none read again), the journal read
// again, merged and written atomically. On a book of 60 chapters of 5,000 words and a journal of
// five years written from two computers; printed beside the page's own atomic write.
#include "ULFileSystem.h"
#include "ULJournal.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULPageWordCounts.h"
#include "ULProject.h"
#include "ULTextEncoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Some words carry accents, so that the text has characters of more than one byte in UTF-8, as
// French pages do.
const char *const Words[] = {"le",     "vent",  "tombait", "sur",   "la",    "lande",
                             "et",     "Anne",  "regarda", "phare", "où",    "mer",
                             "brisée", "écume", "gardien", "Yann",  "marée", "nuit"};

// A blank line follows every 90th word, so 5,000 words make 55 full paragraphs and a last one of
// 50. The heading comes on top of the count asked for.
QByteArray chapter(QRandomGenerator &random, int words)
{
    QByteArray text = "# Chapitre\n\n";
    for (int i = 0; i < words; ++i) {
        // bounded() leaves out its upper limit, so the index runs from 0 to 17 for the 18 words.
        text += Words[random.bounded(int(std::size(Words)))];
        text += (i % 90 == 89) ? "\n\n" : " ";
    }
    return text;
}

// Times each round on its own and hands its index to the work, which can then differ from round to
// round. With 25 rounds the result is the 13th smallest, so a few slow writes do not move it. At
// least one round is needed.
template <typename F> double medianMs(int rounds, F &&work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ULLocalization::setCurrentLanguage(QStringLiteral("fr"));
    const int chapters = 60;
    const int wordsPerChapter = 5000;
    const int rounds = 25;

    QTemporaryDir dir;
    auto project =
        ULProject::createNotebook(dir.filePath(QStringLiteral("Banc")), QStringLiteral("Banc"));
    if (!project)
        return 1;
    // A fixed seed gives the same chapters and journal figures at each run, so results can be
    // compared.
    QRandomGenerator random(7);
    const QString book = project->pathForSection(ULSection::Book);
    // Outlives the loop on purpose: it ends up holding chapter 60's text, which serves below as
    // the saved page for the word count and the atomic write.
    QByteArray page;
    for (int i = 1; i <= chapters; ++i) {
        page = chapter(random, wordsPerChapter);
        if (!ULFileSystem::writeFileAtomically(
                book + QStringLiteral("/%1 - Chapitre.md").arg(i, 2, 10, QLatin1Char('0')), page))
            return 1;
    }
    const QString open = book + QStringLiteral("/01 - Chapitre.md");

    ULJournal::Data history;
    // Day 0 is 1,825 days ago and the last one is yesterday, so today has no entry until the
    // journal below adds words.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-5 * 365);
    for (int day = 0; day < 5 * 365; ++day) {
        const QDateTime at = start.addDays(day);
        // Two entries a day, one under each computer's name, make 3,650 in all for the merge to go
        // through.
        for (const char *computer : {"aaaa1111", "bbbb2222"}) {
            ULJournal::Entry entry;
            entry.words = random.bounded(1500);
            entry.bookWritten = entry.words / 2;
            entry.bookWords = day * 100;
            entry.at = at;
            history.days[at.date()][QString::fromLatin1(computer)] = entry;
        }
    }
    const QString journalPath = ULJournal::journalPathOfNotebook(project->folderPath());
    if (!ULFileSystem::makePath(ULFileSystem::directoryOf(journalPath)) ||
        !ULFileSystem::writeFileAtomically(journalPath, ULJournal::serialize(history)))
        return 1;

    const QString text = ULTextEncoding::decodePage(page);
    const double count = medianMs(rounds, [&](int) { (void)ULMarkdown::wordCountOfText(text); });
    ULPageWordCounts counts;
    QElapsedTimer first;
    first.start();
    // Timed once, with no median: counts keeps what it learns, so a second call would no longer
    // read the chapters.
    const qint64 total = counts.sectionTotal(*project, ULSection::Book);
    const double firstTotal = double(first.nsecsElapsed()) / 1e6;
    const double total2 = medianMs(rounds, [&](int) {
        // Stands for what a save does: the page's count is already known and is handed over, so
        // the total that follows has no need to read it.
        counts.setWordsOfPage(open, wordsPerChapter);
        (void)counts.sectionTotal(*project, ULSection::Book);
    });
    // Opens under one of the two names used above, so the journal already holds five years of this
    // computer's entries beside the other's.
    ULJournal journal(project->folderPath(), QStringLiteral("aaaa1111"));
    if (!journal.load())
        return 1;
    const double save = medianMs(rounds, [&](int i) {
        // The amount changes with the round, from 0 to 24, so from the second round on there is
        // something new to write.
        journal.addWords(i, i);
        if (!journal.save())
            std::exit(1);
    });
    // The yardstick for the other figures: a save pays for this write anyway. It comes after the
    // totals because it rewrites chapter 01, one of the files they look at.
    const double pageWrite = medianMs(rounds, [&](int) {
        if (!ULFileSystem::writeFileAtomically(open, page))
            std::exit(1);
    });

    std::printf("book: %d chapters of %d words (%lld in all), journal of %lld bytes\n", chapters,
                wordsPerChapter, static_cast<long long>(total),
                static_cast<long long>(ULFileSystem::stampOf(journalPath).size));
    std::printf("words of the saved page      %8.2f ms\n", count);
    std::printf("book total, first count      %8.2f ms (every chapter read once)\n", firstTotal);
    std::printf("book total after a save      %8.2f ms (nothing read again)\n", total2);
    std::printf("journal read, merged, written%8.2f ms\n", save);
    std::printf("the page's own atomic write  %8.2f ms\n", pageWrite);
    return 0;
}
