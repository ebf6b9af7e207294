#include "ULHardWrap.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace {

// Too few lines say nothing of how the pages were written.
constexpr int MinimumLines = 12;
// How far below the width a wrapped line may stop: the next word did not fit.
constexpr int Slack = 12;

bool isParagraphLine(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty())
        return false;
    const QChar first = t.at(0);
    if (first == u'#' || first == u'>' || first == u'|' || first == u'`' || first == u'~')
        return false;
    if ((first == u'-' || first == u'*' || first == u'+') && t.size() > 1 && t.at(1) == u' ')
        return false;
    // Indented code, and a line of a list's item.
    return !line.startsWith(QLatin1String("    ")) && !line.startsWith(u'\t');
}

// The length of a line as a reader counts it: one for each character, a pair of surrogates
// being one.
int columns(QStringView line)
{
    int count = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

int ULHardWrap::wrapWidth(const QStringList &bodies)
{
    // The lengths of the lines that a later line of the same paragraph follows: a paragraph's
    // last line ends where the text does, wherever the width is.
    QList<int> lengths;
    for (const QString &body : bodies) {
        const QList<QStringView> lines = QStringView(body).split(u'\n');
        bool fenced = false;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QStringView line = lines.at(i);
            if (line.trimmed().startsWith(QLatin1String("```"))) {
                fenced = !fenced;
                continue;
            }
            if (fenced || !isParagraphLine(line) || !isParagraphLine(lines.at(i + 1)))
                continue;
            // A line that ends in a hard break was broken on purpose.
            if (line.endsWith(QLatin1String("  ")) || line.endsWith(u'\\'))
                continue;
            lengths << columns(line.trimmed());
        }
    }
    if (lengths.size() < MinimumLines)
        return 0;
    std::sort(lengths.begin(), lengths.end());
    // The width is what the longest lines reach, a stray long one aside: the longest length
    // that a few other lines come within three characters of.
    const qsizetype few = std::max<qsizetype>(3, lengths.size() / 20);
    int width = 0;
    for (qsizetype k = lengths.size() - 1; k >= few - 1; --k) {
        const int candidate = lengths.at(k);
        const qsizetype within =
            k -
            (std::lower_bound(lengths.cbegin(), lengths.cend(), candidate - 3) -
             lengths.cbegin()) +
            1;
        if (within >= few) {
            width = candidate;
            break;
        }
    }
    if (width < 60 || width > 100)
        return 0;
    const auto near = std::count_if(lengths.cbegin(), lengths.cend(), [width](int length) {
        return length >= width - Slack && length <= width + 2;
    });
    return near * 4 >= lengths.size() * 3 ? width : 0;
}
