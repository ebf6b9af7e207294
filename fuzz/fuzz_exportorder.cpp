// Reading export order files of any bytes, as a received notebook, a sync tool or a hand edit
// may leave them: reading never crashes, the order read holds every page there is exactly once
// with its own title, and the file written from it reads back as itself.
#include "FuzzSupport.h"
#include "ULExportOrder.h"

#include <QSet>

namespace {

bool holdsEachPageOnce(const QList<ULExportPage> &order, const QList<ULExportPage> &pages)
{
    if (order.size() != pages.size())
        return false;
    QSet<QString> seen;
    for (const ULExportPage &page : order) {
        const auto present =
            std::find_if(pages.cbegin(), pages.cend(),
                         [&page](const ULExportPage &p) { return p.fileName == page.fileName; });
        if (present == pages.cend() || present->title != page.title ||
            seen.contains(page.fileName))
            return false;
        seen.insert(page.fileName);
    }
    return true;
}

bool sameSettings(const ULExportSettings &a, const ULExportSettings &b)
{
    return a.format == b.format && a.layout == b.layout && a.font == b.font && a.paper == b.paper;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Made once: the allocations of every run are the reader's own.
    static const QList<ULExportPage> all{
        {QStringLiteral("00 - Prologue.md"), QStringLiteral("Prologue"), true},
        {QStringLiteral("01 - L'arrivée.md"), QStringLiteral("L'arrivée"), true},
        {QStringLiteral("02 - La tempête.md"), QStringLiteral("La tempête"), true},
        {QStringLiteral("03 - 灯台.md"), QStringLiteral("灯台"), true},
        {QStringLiteral("99 - Épilogue.md"), QStringLiteral("Épilogue"), true},
    };
    // The pages there are now, all of them and after some went and one came.
    static const QList<QList<ULExportPage>> sets{
        all,
        {all.at(4), all.at(1), {QStringLiteral("04 - Neuf.md"), QStringLiteral("Neuf"), true}}};
    for (const QList<ULExportPage> &pages : sets) {
        ULExportSettings settings;
        const QList<ULExportPage> order = ULExportOrder::applied(pages, bytes, &settings);
        UL_FUZZ_CHECK(holdsEachPageOnce(order, pages));

        const QByteArray written = ULExportOrder::serialized(order, settings);
        ULExportSettings again;
        UL_FUZZ_CHECK(ULExportOrder::applied(pages, written, &again) == order);
        UL_FUZZ_CHECK(sameSettings(again, settings));
        UL_FUZZ_CHECK(ULExportOrder::serialized(order, again) == written);
    }
    return 0;
}
