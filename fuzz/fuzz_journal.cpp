// Writing journals of any bytes, as a sync tool or a hand edit may leave them: reading never
// crashes nor overflows, and what a journal read is written as reads back as itself. The file
// written from a journal read once may still lose what only the reading made of it (a time
// moved past year 9999 by its offset), so the fixed point is asked of the second writing.
#include "FuzzSupport.h"
#include "ULJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ULJournal::Data> read = ULJournal::parse(bytes);
    if (!read)
        return 0;
    for (auto day = read->days.cbegin(); day != read->days.cend(); ++day) {
        UL_FUZZ_CHECK(day.key().isValid() && !day->isEmpty());
        (void)ULJournal::wordsWritten(*read, day.key());
        (void)ULJournal::bookWritten(*read, day.key());
        (void)ULJournal::bookWords(*read, day.key());
    }
    UL_FUZZ_CHECK(read->goals.bookWords >= 0 && read->goals.dailyWords >= 0);

    const std::optional<ULJournal::Data> once = ULJournal::parse(ULJournal::serialize(*read));
    UL_FUZZ_CHECK(once);
    const QByteArray written = ULJournal::serialize(*once);
    const std::optional<ULJournal::Data> twice = ULJournal::parse(written);
    UL_FUZZ_CHECK(twice && *twice == *once);
    UL_FUZZ_CHECK(ULJournal::serialize(*twice) == written);
    // Merging a journal with itself, or with nothing, changes nothing.
    UL_FUZZ_CHECK(ULJournal::merged(*once, *once, QStringLiteral("fuzz")) == *once);
    UL_FUZZ_CHECK(ULJournal::merged(*once, ULJournal::Data(), QString()) == *once);
    return 0;
}
