/*
 * Keeps the shelf of opened notebooks as one preference value, with no copy in memory: a change
 * loads the list, edits it and stores it back. Matching goes through realPath, so a notebook
 * reached by a link and by its real path counts as one. Entries that are not strings are carried
 * through an edit, but folderPaths and the comparisons pass over them.
 */
#include "ULRecentProjects.h"

#include "ULFileSystem.h"
#include "ULPreferences.h"

#include <QFileInfo>

namespace {

QString key()
{
    return QLatin1String(ULRecentProjects::PreferenceKey);
}

// An empty list counts as all strings. One entry of another type makes the whole list go out
// unconverted, so that entry keeps its type.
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

// The folder a path leads to, links resolved; the path as written when it leads nowhere.
QString realPath(const QString &path)
{
    const QString standard = ULFileSystem::standardizedPath(path);
    // canonicalFilePath is empty for a path that does not exist, hence the fallback.
    const QString canonical = QFileInfo(standard).canonicalFilePath();
    return canonical.isEmpty() ? standard : canonical;
}

void removeEntriesFor(QVariantList &list, const QString &folder)
{
    const QString real = realPath(folder);
    list.removeIf([&](const QVariant &v) {
        return v.typeId() == QMetaType::QString && realPath(v.toString()) == real;
    });
}

} // namespace

bool ULRecentProjects::isSameFolder(const QString &a, const QString &b)
{
    return realPath(a) == realPath(b);
}

QVariantList ULRecentProjects::paths()
{
    return ULPreferences::list(key()).value_or(QVariantList());
}

QStringList ULRecentProjects::folderPaths()
{
    QStringList out;
    for (const QVariant &entry : paths()) {
        if (entry.typeId() == QMetaType::QString)
            out.append(entry.toString());
    }
    return out;
}

void ULRecentProjects::addFolder(const QString &folder)
{
    const QString path = ULFileSystem::standardizedPath(folder);
    QVariantList list = paths();
    // Removing first makes adding again a move to the front. At 200 entries, a new folder gives
    // 201 and the last one is dropped.
    removeEntriesFor(list, path);
    list.prepend(path);
    while (list.size() > MaximumCount)
        list.removeLast();
    store(list);
}

void ULRecentProjects::removeFolder(const QString &folder)
{
    QVariantList list = paths();
    removeEntriesFor(list, folder);
    store(list);
}

bool ULRecentProjects::containsFolder(const QString &folder)
{
    const QString real = realPath(folder);
    for (const QString &entry : folderPaths()) {
        if (realPath(entry) == real)
            return true;
    }
    return false;
}
