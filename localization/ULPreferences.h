#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The user's preferences: one settings file, ~/.config/Umberleaf/Umberleaf.conf, shared by every
// window. Each call opens the settings afresh, so what another part of the program stored is seen.
class ULPreferences
{
public:
    static QVariant value(const QString &key);
    static bool contains(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    // Writes pending changes to disk now rather than when the program next idles.
    static void sync();

    // A stored list. The settings file cannot tell a one-element list from a plain string, so a
    // string reads as a list of one; anything else that is not a list gives nullopt.
    static std::optional<QVariantList> list(const QString &key);
};
