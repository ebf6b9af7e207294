// Throughput of the preview's converter and word count on whole-novel pages, next to cmark's on
// the very same text. Prints figures; asserts nothing.

#include "ULLocalization.h"
#include "ULMarkdown.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Accented letters take two bytes in UTF-8, so a page has more bytes than characters. The
// throughput figures are based on bytes.
const QStringList Vocabulary = {
    u"le"_qs,       u"la"_qs,        u"les"_qs,         u"un"_qs,        u"une"_qs,
    u"de"_qs,       u"du"_qs,        u"et"_qs,          u"mais"_qs,      u"dans"_qs,
    u"sur"_qs,      u"sous"_qs,      u"avec"_qs,        u"sans"_qs,      u"pour"_qs,
    u"elle"_qs,     u"il"_qs,        u"nous"_qs,        u"maison"_qs,    u"jardin"_qs,
    u"fenêtre"_qs,  u"lumière"_qs,   u"soir"_qs,        u"matin"_qs,     u"rivière"_qs,
    u"forêt"_qs,    u"chemin"_qs,    u"lettre"_qs,      u"silence"_qs,   u"regardait"_qs,
    u"marchait"_qs, u"pensait"_qs,   u"écrivait"_qs,    u"attendait"_qs, u"ouvrit"_qs,
    u"ferma"_qs,    u"doucement"_qs, u"longtemps"_qs,   u"déjà"_qs,      u"encore"_qs,
    u"jamais"_qs,   u"vieux"_qs,     u"petite"_qs,      u"grand"_qs,     u"froide"_qs,
    u"l'été"_qs,    u"l'hiver"_qs,   u"aujourd'hui"_qs, u"peut-être"_qs, u"où"_qs,
};
const QStringList Names = {u"Marc"_qs, u"Zoé"_qs, u"Adèle"_qs, u"la Vieille Forge"_qs};

// A page in the shape of a novel kept in one page: chapters and scenes, paragraphs with emphasis,
// links and cross-references, a few lists, quotes and code blocks, scene breaks.
class PageGenerator
{
public:
    // The target is checked between blocks, never inside one, so the page ends with the block that
    // reaches it and usually runs a little over. A target of 0 gives an empty page. A second call
    // on the same object continues the random sequence and gives a different page.
    QString generate(quint64 targetWords)
    {
        m_words = 0;
        m_page.clear();
        int chapter = 0;
        while (m_words < targetWords) {
            add(u"# Chapitre "_qs + QString::number(++chapter) + u"\n\n"_qs);
            const int scenes = pick(2, 4);
            for (int scene = 0; scene < scenes && m_words < targetWords; ++scene) {
                if (scene > 0)
                    add(u"* * *\n\n"_qs);
                if (pick(0, 2) == 0)
                    add(u"## "_qs + sentence(2, 5, false) + u"\n\n"_qs);
                const int paragraphs = pick(4, 9);
                for (int p = 0; p < paragraphs && m_words < targetWords; ++p)
                    add(block());
            }
        }
        return m_page;
    }

private:
    // Both bounds are included. The standard fixes the output of std::mt19937 but not that of the
    // distribution, so another standard library may generate another page from the same seed.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Word boundaries always fall at a line end, so counting block by block counts the page.
    void add(const QString &block)
    {
        m_page += block;
        // Counting only the new block keeps generation linear; recounting the whole page after
        // each block would grow with its square.
        m_words += ULMarkdown::wordCountOfMarkdown(block);
    }

    QString word() { return Vocabulary.at(pick(0, int(Vocabulary.size()) - 1)); }

    QString sentence(int low, int high, bool markup)
    {
        QString s;
        const int n = pick(low, high);
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                s += u' ';
            // The draw has 61 outcomes and 0 to 5 each pick one kind of markup, so about one word
            // in ten is marked up. Without markup the value is fixed at 60, which falls through to
            // a plain word.
            const int kind = markup ? pick(0, 60) : 60;
            if (kind == 0)
                s += u'*' + word() + u'*';
            else if (kind == 1)
                s += u"**"_qs + word() + u"**"_qs;
            else if (kind == 2)
                s += u'[' + word() + u"](https://exemple.fr/notes/"_qs +
                     QString::number(pick(1, 99)) + u')';
            else if (kind == 3)
                s += u"[["_qs + Names.at(pick(0, int(Names.size()) - 1)) + u"]]"_qs;
            else if (kind == 4)
                s += u'`' + word() + u'`';
            else if (kind == 5)
                s += u'_' + word() + u'_';
            else
                s += word();
        }
        // A sentence that opens with markup starts with a character such as * or [, which has no
        // upper case and stays as it is.
        if (!s.isEmpty())
            s[0] = s.at(0).toUpper();
        return s;
    }

    QString paragraph()
    {
        QString p;
        const int sentences = pick(3, 7);
        for (int i = 0; i < sentences; ++i) {
            // One gap in four is a single newline, which stays inside the paragraph as a soft
            // break; only the blank line at the end closes it.
            if (i > 0)
                p += pick(0, 3) == 0 ? u"\n"_qs : u" "_qs;
            p += sentence(6, 18, true) + (pick(0, 5) == 0 ? u" !"_qs : u"."_qs);
        }
        return p + u"\n\n"_qs;
    }

    QString block()
    {
        // Of 31 outcomes, one each gives a list, a quote and a code block, and the other 28 a
        // paragraph.
        const int kind = pick(0, 30);
        if (kind == 0) {
            QString list;
            const bool numbered = pick(0, 1);
            const int items = pick(2, 5);
            for (int i = 0; i < items; ++i)
                list += (numbered ? QString::number(i + 1) + u". "_qs : u"- "_qs) +
                        sentence(2, 8, true) + u'\n';
            return list + u'\n';
        }
        if (kind == 1) {
            return u"> "_qs + sentence(8, 20, true) + u"\n> "_qs + sentence(5, 12, true) +
                   u"\n\n"_qs;
        }
        if (kind == 2) {
            // The characters <, & and > have to be escaped in the HTML, so the converters do that
            // work here too.
            return u"```\nif (a < b && c > d)\n    lettre = \"soir\";\n```\n\n"_qs;
        }
        return paragraph();
    }

    // The seed is fixed, so each new generator gives the same text and separate runs of one build
    // measure the same page.
    std::mt19937 m_random{20240611};
    QString m_page;
    quint64 m_words = 0;
};

// Megabytes (10^6 bytes of UTF-8 input) per second of one batch of runs, long enough to dwarf the
// timer's resolution.
double batchRate(qint64 bytes, const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    int iterations = 0;
    // The body runs at least once, even if one run takes longer than the 150 ms. The clock is read
    // again for the result, so the rate uses the real elapsed time: 30 runs over 1,000,000 bytes
    // in 0.15 s give 200 MB/s.
    do {
        run();
        ++iterations;
    } while (timer.nsecsElapsed() < 150'000'000);
    return double(bytes) * iterations / (double(timer.nsecsElapsed()) / 1e9) / 1e6;
}

// Takes a copy because it sorts. The list must not be empty; with the nine values from measure()
// it returns the one at index 4, the true middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// measure() fills this by position, so the order of the fields has to match its return statement.
struct Figures
{
    double html = 0;
    double words = 0;
    double cmark = 0;
    double htmlRatio = 0;
    double wordsRatio = 0;
};

// The machines are shared: the three are timed in alternating rounds, so that each ratio compares
// runs made under the same load, and the medians are reported.
Figures measure(qint64 bytes, const std::function<void()> &html,
                const std::function<void()> &words, const std::function<void()> &cmark)
{
    // One untimed call of each, so that first-use costs stay out of the first round.
    html();
    words();
    cmark();
    std::vector<double> h, w, c, hr, wr;
    for (int round = 0; round < 9; ++round) {
        h.push_back(batchRate(bytes, html));
        w.push_back(batchRate(bytes, words));
        c.push_back(batchRate(bytes, cmark));
        // Each ratio is taken within its own round, and the median of those ratios is reported. It
        // can differ from the ratio of the two median rates shown beside it.
        hr.push_back(h.back() / c.back());
        wr.push_back(w.back() / c.back());
    }
    return {median(h), median(w), median(c), median(hr), median(wr)};
}

// Each timed function stores its result here. A write to a volatile can't be removed, so the
// result stays in use.
volatile size_t sink;

} // namespace

int main(int argc, char **argv)
{
    // Set ahead of both paths, so the page written by --page is generated under the same language
    // as the one timed.
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    // "--page WORDS" writes the generated page instead, for umberleaf-render or cmark to read.
    if (argc == 3 && std::strcmp(argv[1], "--page") == 0) {
        // std::strtoull() gives 0 for text that is not a number, which writes an empty page.
        const QByteArray page =
            PageGenerator().generate(std::strtoull(argv[2], nullptr, 10)).toUtf8();
        std::fwrite(page.constData(), 1, size_t(page.size()), stdout);
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "Usage: bench_markdown [--page WORDS]\n");
        return 2;
    }
    std::printf(
        "Markdown throughput, MB/s of UTF-8 input (medians of 9 alternating rounds of >= 0.15 "
        "s).\n"
        "Ours reads the QString the editor holds; cmark reads the same text as UTF-8.\n\n");
    std::printf("%-8s %9s %9s | %12s %12s %12s | %11s %11s\n", "words", "KB", "counted",
                "HTML ours", "words ours", "cmark HTML", "HTML/cmark", "words/cmark");

    for (const quint64 target : {quint64(5000), quint64(100000)}) {
        // A new generator restarts from the seed, so the 5,000-word page is the beginning of the
        // 100,000-word one: the two rows differ in length, not in kind of text.
        PageGenerator generator;
        const QString page = generator.generate(target);
        // Encoded once, outside the timed functions, so cmark is not charged for the conversion.
        // The same byte count serves as the input size for all three rates.
        const QByteArray utf8 = page.toUtf8();
        const qint64 bytes = utf8.size();

        const Figures f = measure(
            bytes, [&] { sink = size_t(ULMarkdown::HTMLFromMarkdown(page).size()); },
            [&] { sink = size_t(ULMarkdown::wordCountOfMarkdown(page)); },
            [&] {
                // cmark returns a string the caller must free. Freeing it inside the timed
                // function counts its release, just as the QString from our converter is destroyed
                // within its own.
                char *html =
                    cmark_markdown_to_html(utf8.constData(), size_t(bytes), CMARK_OPT_DEFAULT);
                sink = std::char_traits<char>::length(html);
                std::free(html);
            });
        // Prints the target next to the words really counted, since the page can overshoot it.
        std::printf("%-8llu %9.1f %9llu | %12.1f %12.1f %12.1f | %11.2f %11.2f\n",
                    static_cast<unsigned long long>(target), double(bytes) / 1024.0,
                    static_cast<unsigned long long>(ULMarkdown::wordCountOfMarkdown(page)), f.html,
                    f.words, f.cmark, f.htmlRatio, f.wordsRatio);
    }
    return 0;
}
