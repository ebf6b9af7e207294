#pragma once

#include <QString>

#include <functional>

// Shows a file or folder selected in the desktop's file manager. Tests replace the runner to see
// what would have been shown without starting a file manager.
class ULFileBrowser
{
public:
    ULFileBrowser() = delete;

    // Asks the file manager over D-Bus to show the item selected; when none answers, opens the
    // folder that contains it.
    static void showItem(const QString &path);

    using Runner = std::function<void(const QString &path)>;
    // Null restores the file manager.
    static void setRunner(Runner runner);
};
