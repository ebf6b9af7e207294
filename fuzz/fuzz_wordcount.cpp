// The word count on any text: never more words than code units of the body, and the tags of a
// front-matter block, whatever they hold, never count.
#include "FuzzSupport.h"
#include "ULFrontMatter.h"
#include "ULMarkdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = UlFuzz::textFromBytes(data, size);
    QString body;
    ULFrontMatter::fieldsFromString(text, &body);
    const quint64 words = ULMarkdown::wordCountOfMarkdown(text);
    UL_FUZZ_CHECK(words <= quint64(body.size()));

    // The same input as a body under a block whose tags are the input itself.
    const QString half = text.left(text.size() / 2);
    const QString rest = text.mid(half.size());
    const QStringList keys{QStringLiteral("tags")};
    const quint64 tagged = ULMarkdown::wordCountOfMarkdown(
        ULFrontMatter::stringWithKeys(keys, {{QStringLiteral("tags"), half}}, rest));
    const quint64 untagged =
        ULMarkdown::wordCountOfMarkdown(ULFrontMatter::stringWithKeys(keys, {}, rest));
    UL_FUZZ_CHECK(tagged == untagged);
    return 0;
}
