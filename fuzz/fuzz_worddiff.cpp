// Two texts of any characters compared word by word, as Page History compares a version with the
// page: the segments give the new text back exactly and the old one up to the form its accents
// were typed in (words are compared composed, and a kept word is shown as the writer has it
// now); no segment is empty, two neighbours are never of one kind, and the counts are those of
// the words in the changed segments. The input is the old text, a NUL byte, the new text.
#include "FuzzSupport.h"
#include "ULWordDiff.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *nul = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t split = nul ? size_t(nul - data) : size;
    const QString before = UlFuzz::textFromBytes(data, split);
    const QString after =
        split < size ? UlFuzz::textFromBytes(data + split + 1, size - split - 1) : QString();
    const QList<ULWordDiff::Segment> segments = ULWordDiff::compare(before, after);
    QString oldText;
    QString newText;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const ULWordDiff::Segment &segment = segments.at(i);
        UL_FUZZ_CHECK(!segment.text.isEmpty());
        UL_FUZZ_CHECK(i == 0 || segments.at(i - 1).kind != segment.kind);
        if (segment.kind != ULWordDiff::Kind::Added)
            oldText += segment.text;
        if (segment.kind != ULWordDiff::Kind::Removed)
            newText += segment.text;
    }
    UL_FUZZ_CHECK(newText == after);
    UL_FUZZ_CHECK(oldText.normalized(QString::NormalizationForm_C) ==
                  before.normalized(QString::NormalizationForm_C));
    const ULWordDiff::WordCounts counts = ULWordDiff::countWords(segments);
    UL_FUZZ_CHECK(counts.added >= 0 && counts.removed >= 0);
    UL_FUZZ_CHECK(counts.added <= ULWordDiff::tokens(after).size());
    UL_FUZZ_CHECK(counts.removed <= ULWordDiff::tokens(before).size());
    // A text compared with itself is one kept segment.
    const QList<ULWordDiff::Segment> same = ULWordDiff::compare(after, after);
    UL_FUZZ_CHECK(after.isEmpty()
                      ? same.isEmpty()
                      : same.size() == 1 && same.first().kind == ULWordDiff::Kind::Same);
    return 0;
}
