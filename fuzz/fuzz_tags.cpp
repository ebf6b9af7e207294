// Tag fields of any text: the parsed list is clean (no empty tag, no comma, trimmed, no twins
// that differ only by case), printing it and parsing the print is a fixed point, and the tags
// survive a trip through a written front-matter block with their line breaks made blanks.
#include "FuzzSupport.h"
#include "ULFrontMatter.h"
#include "ULProjectItem.h"

#include <QSet>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString value = UlFuzz::textFromBytes(data, size);
    const QStringList tags = ULProjectItem::tagsFromString(value);
    QSet<QString> seen;
    for (const QString &tag : tags) {
        UL_FUZZ_CHECK(!tag.isEmpty() && !tag.contains(u','));
        UL_FUZZ_CHECK(!tag.front().isSpace() && !tag.back().isSpace());
        UL_FUZZ_CHECK(!seen.contains(tag.toLower()));
        seen.insert(tag.toLower());
    }
    UL_FUZZ_CHECK(ULProjectItem::normalizedTags(tags) == tags);

    const QString printed = ULProjectItem::stringFromTags(tags);
    UL_FUZZ_CHECK(ULProjectItem::tagsFromString(printed) == tags);
    UL_FUZZ_CHECK(ULProjectItem::stringFromTags(ULProjectItem::tagsFromString(printed)) ==
                  printed);

    const QStringList keys{QStringLiteral("tags")};
    const QString file =
        ULFrontMatter::stringWithKeys(keys, {{QStringLiteral("tags"), printed}}, QString());
    const QStringList read = ULProjectItem::tagsFromString(
        ULFrontMatter::fieldsFromString(file).value(QStringLiteral("tags")));
    QStringList blanked = tags;
    for (QString &tag : blanked) {
        for (QChar &c : tag) {
            if (isLineBreak(c))
                c = u' ';
        }
    }
    UL_FUZZ_CHECK(read == ULProjectItem::normalizedTags(blanked));
    return 0;
}
