#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The notebooks opened before, most recent first, kept in the preferences under
// ULRecentProjects. Every call reads the stored list afresh and every change writes it whole.
// One notebook reached through several paths (symbolic links) is one entry: entries are compared
// by the folder they lead to, and the path the writer last gave is the one kept and shown.
class ULRecentProjects
{
public:
    static constexpr const char *PreferenceKey = "ULRecentProjects";
    // Enough for every notebook a writer has opened in years; the oldest go first.
    static constexpr int MaximumCount = 200;

    // The stored list as it is; empty when missing or not a list.
    static QVariantList paths();
    // One folder path per string entry, in order; missing folders included.
    static QStringList folderPaths();
    static void addFolder(const QString &folder);
    static void removeFolder(const QString &folder);
    static bool containsFolder(const QString &folder);

    // Whether two paths lead to the same folder once links are resolved; paths that lead
    // nowhere (an unplugged stick) compare as written.
    static bool isSameFolder(const QString &a, const QString &b);
};
