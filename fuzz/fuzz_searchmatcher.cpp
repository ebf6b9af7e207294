// Queries and texts of any bytes through the notebook search's matcher, in every mode: the spans
// lie in the text, in order, never overlapping and never empty; the folded prefilter keeps
// every match the collation search finds over the whole text; replacing every span rebuilds the
// text from the pieces between them (with nothing, and with the match itself for an
// expression's "$0").
//
// The first byte chooses the options and the language, the second the query's length in bytes;
// the query follows, then the text.
#include "FuzzSupport.h"
#include "ULNotebookReplace.h"
#include "ULSearchMatcher.h"

namespace {

const char *const Languages[] = {"fr", "de", "da", "ca"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const size_t queryBytes = std::min<size_t>(data[1], size - 2);
    const QString query = UlFuzz::textFromBytes(data + 2, queryBytes);
    const QString text = UlFuzz::textFromBytes(data + 2 + queryBytes, size - 2 - queryBytes);

    ULSearchOptions options;
    options.matchCase = flags & 1;
    options.matchAccents = flags & 2;
    options.wholeWords = flags & 4;
    options.regularExpression = flags & 8;
    const QString language = QString::fromLatin1(Languages[(flags >> 4) & 3]);

    ULSearchMatcher matcher(query, options, language);
    if (!matcher.isValid())
        return 0;
    // A runaway expression gives up at once rather than holding the fuzzer.
    matcher.setTimeLimit(20);
    const QList<ULTextSpan> spans = matcher.matches(text);
    const bool complete = matcher.lastStop() == ULSearchMatcher::Stop::None;
    qsizetype end = 0;
    for (const ULTextSpan &span : spans) {
        UL_FUZZ_CHECK(span.length > 0);
        UL_FUZZ_CHECK(span.start >= end);
        UL_FUZZ_CHECK(span.start + span.length <= text.size());
        end = span.start + span.length;
    }
    UL_FUZZ_CHECK(matcher.containsMatch(text) == !spans.isEmpty() || !complete);

    if (!options.regularExpression) {
        ULSearchMatcher whole(query, options, language);
        whole.setPrefilterEnabled(false);
        UL_FUZZ_CHECK(whole.matches(text) == spans);
        // Long enough for the prefilter to run, the text between blanks of its own.
        const QString longer = QString(300, u' ') + text + u'\n' + text;
        UL_FUZZ_CHECK(whole.matches(longer) == matcher.matches(longer));
    }

    QString gaps;
    qsizetype from = 0;
    for (const ULTextSpan &span : spans) {
        gaps += QStringView(text).mid(from, span.start - from);
        from = span.start + span.length;
    }
    gaps += QStringView(text).mid(from);
    UL_FUZZ_CHECK(ULNotebookReplace::replacedText(matcher, text, spans, QString()) == gaps);
    if (options.regularExpression && complete) {
        // Unless the expression gives up the second time round.
        const QString same = ULNotebookReplace::replacedText(matcher, text, spans, u"$0"_qs);
        UL_FUZZ_CHECK(same == text || matcher.lastStop() != ULSearchMatcher::Stop::None);
    }
    return 0;
}
