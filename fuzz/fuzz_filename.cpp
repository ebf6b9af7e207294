// Reading a chapter's number and title from any file name of the book section: never a negative
// number or an empty title, and the name that the program would write for the page reads back
// as the same page. Any bytes of a name come back to themselves through the path text, and the
// title of such a name holds no half of a surrogate pair.
#include "FuzzSupport.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"
#include "ULProjectItem.h"

namespace {

bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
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
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = ULFileSystem::decodedPath(bytes);
    UL_FUZZ_CHECK(ULFileSystem::encodedPath(path) == bytes);
    UL_FUZZ_CHECK(!hasLoneSurrogate(ULFileSystem::readablePath(path)));
    if (!bytes.contains('/')) {
        const ULProjectItemPtr raw =
            ULProjectItem::itemWithPath(QStringLiteral("/carnet/Notes/") + path, ULSection::Notes);
        UL_FUZZ_CHECK(!hasLoneSurrogate(raw->title()));
    }

    const QString name = UlFuzz::textFromBytes(data, size);
    const QString folder = QStringLiteral("/carnet/Livre/");
    const ULProjectItemPtr item = ULProjectItem::itemWithPath(folder + name, ULSection::Book);
    UL_FUZZ_CHECK(item->number() >= 0);
    UL_FUZZ_CHECK(!item->title().isEmpty());
    UL_FUZZ_CHECK(item->section() == ULSection::Book);

    // Unnumbered, a title that begins with digits would be read as a number: that is how a page
    // becomes a chapter by being renamed.
    if (item->number() == 0)
        return 0;
    const QString written =
        ULProjectItem::fileNameForTitle(item->title(), item->number(), ULSection::Book);
    const ULProjectItemPtr again = ULProjectItem::itemWithPath(folder + written, ULSection::Book);
    UL_FUZZ_CHECK(again->number() == item->number());
    UL_FUZZ_CHECK(again->title() == item->title());

    // Outside the book the name is the title, whatever it begins with.
    const ULProjectItemPtr note = ULProjectItem::itemWithPath(
        QStringLiteral("/carnet/Notes/") + item->title() + QStringLiteral(".md"),
        ULSection::Notes);
    UL_FUZZ_CHECK(note->number() == 0 && note->title() == item->title());
    return 0;
}
