#include "ULRecentProjects.h"

#include "ULFileSystem.h"
#include "ULPreferences.h"

namespace {

QString key()
{
    return QLatin1String(ULRecentProjects::PreferenceKey);
}

void store(const QVariantList &list)
{
    // Stored as a list of strings, which the settings file keeps readable by hand.
    QStringList strings;
    bool allStrings = true;
    for (const QVariant &v : list) {
        if (v.typeId() != QMetaType::QString) {
            allStrings = false;
            break;
        }
        strings.append(v.toString());
    }
    if (allStrings)
        ULPreferences::setValue(key(), strings);
    else
        ULPreferences::setValue(key(), list);
}

} // namespace

QVariantList ULRecentProjects::paths()
{
    return ULPreferences::list(key()).value_or(QVariantList());
}

QStringList ULRecentProjects::URLs()
{
    QStringList out;
    for (const QVariant &entry : paths()) {
        if (entry.typeId() == QMetaType::QString)
            out.append(entry.toString());
    }
    return out;
}

void ULRecentProjects::addURL(const QString &folder)
{
    const QString path = ULFileSystem::standardizedPath(folder);
    QVariantList list = paths();
    list.removeIf([&](const QVariant &v) {
        return v.typeId() == QMetaType::QString && v.toString() == path;
    });
    list.prepend(path);
    while (list.size() > MaximumCount)
        list.removeLast();
    store(list);
}

void ULRecentProjects::removeURL(const QString &folder)
{
    const QString path = ULFileSystem::standardizedPath(folder);
    QVariantList list = paths();
    list.removeIf([&](const QVariant &v) {
        return v.typeId() == QMetaType::QString && v.toString() == path;
    });
    store(list);
}
