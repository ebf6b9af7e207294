/*
 * Reads and writes one QSettings store through a temporary object that each call makes and
 * destroys, so no state is kept between calls; list() builds on value() to turn what was stored
 * into one list type.
 */
#include "ULPreferences.h"

#include <QSettings>

namespace {
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Umberleaf"),
                     QStringLiteral("Umberleaf"));
}
} // namespace

QVariant ULPreferences::value(const QString &key)
{
    return settings().value(key);
}

bool ULPreferences::contains(const QString &key)
{
    return settings().contains(key);
}

void ULPreferences::setValue(const QString &key, const QVariant &value)
{
    settings().setValue(key, value);
}

void ULPreferences::remove(const QString &key)
{
    settings().remove(key);
}

void ULPreferences::sync()
{
    settings().sync();
}

std::optional<QVariantList> ULPreferences::list(const QString &key)
{
    const QVariant stored = value(key);
    // An invalid variant means that the key is not stored.
    if (!stored.isValid())
        return std::nullopt;
    switch (stored.typeId()) {
    case QMetaType::QVariantList:
        return stored.toList();
    // The strings are wrapped one by one so that callers get a QVariantList either way.
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QString &s : stored.toStringList())
            out.append(s);
        return out;
    }
    case QMetaType::QString:
        return QVariantList{stored};
    default:
        return std::nullopt;
    }
}
