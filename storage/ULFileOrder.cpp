/*
 * Orders names by the collation rules of the system's locale, through one ICU collator shared by
 * the whole process. The comparison asks the collator directly and the key is its sort key, so
 * both follow the same settings. Without a collator, both fall back to an order that ignores case
 * but knows no digit values.
 */
#include "ULFileOrder.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>

namespace {

std::unique_ptr<icu::Collator> makeCollator()
{
    const QString name = QLocale::system().name(); // "fr_FR", "C"
    const icu::Locale locale = name == QLatin1String("C") || name.isEmpty()
                                   ? icu::Locale::getRoot()
                                   : icu::Locale(name.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // The status is reset before the second try, since ICU calls do nothing when handed a failure.
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (collator) {
        // Tertiary strength keeps "a" and "A" apart only when nothing else differs.
        collator->setStrength(icu::Collator::TERTIARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setAttribute(UCOL_CASE_FIRST, UCOL_OFF, status);
    }
    return collator;
}

// Built once: opening a collator costs far more than a comparison.
const icu::Collator *collator()
{
    static const std::unique_ptr<icu::Collator> c = makeCollator();
    return c.get();
}

} // namespace

QByteArray ULFileOrderKey(const QString &name)
{
    const icu::Collator *c = collator();
    if (!c)
        return name.toLower().toUtf8();
    // Aliases the name's own buffer without copying it; false says that no terminating zero is
    // promised.
    const icu::UnicodeString text(false, reinterpret_cast<const UChar *>(name.utf16()),
                                  int32_t(name.size()));
    QByteArray key(64, Qt::Uninitialized);
    int32_t length =
        c->getSortKey(text, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    // getSortKey returns the length it needs even when the buffer is too small, so a key over 64
    // bytes takes just one more call.
    if (length > key.size()) {
        key.resize(length);
        length = c->getSortKey(text, reinterpret_cast<uint8_t *>(key.data()), length);
    }
    key.resize(length);
    return key;
}

int ULFileOrderCompare(const QString &a, const QString &b)
{
    const icu::Collator *c = collator();
    if (!c)
        return QString::compare(a, b, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        c->compare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                   reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}
