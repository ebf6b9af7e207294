// Any title made a file name: never empty, never a path or a hidden file, never a line break or
// a blank at either end, a name that fits the system's 255 bytes with ".md", no half of a
// surrogate pair, and the page that gets the name reads it back as its title.
#include "FuzzSupport.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"
#include "ULProjectItem.h"
#include "ULSanitizedFileName.h"

namespace {

bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ULLocalization::setCurrentLanguage(u"fr"_qs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString title = UlFuzz::textFromBytes(data, size);
    const QString name = ULSanitizedFileName(title);
    UL_FUZZ_CHECK(!name.isEmpty());
    UL_FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)));
    UL_FUZZ_CHECK(!name.startsWith(u'.'));
    UL_FUZZ_CHECK(ULFileSystem::encodedPath(name).size() + 3 <= ULMaximumFileNameBytes);
    for (const char16_t u : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'})
        UL_FUZZ_CHECK(!name.contains(QChar(u)));
    for (const QChar end : {name.front(), name.back()})
        UL_FUZZ_CHECK(end != u'\t' && end.category() != QChar::Separator_Space);
    UL_FUZZ_CHECK(!hasLoneSurrogate(name));

    const QString file = ULProjectItem::fileNameForTitle(name, 0, ULSection::Characters);
    const ULProjectItemPtr page = ULProjectItem::itemWithPath(
        QStringLiteral("/carnet/Personnages/") + file, ULSection::Characters);
    UL_FUZZ_CHECK(page->title() == name);
    return 0;
}
