#pragma once

#include <QString>

#include <functional>

// Shows a page, a section folder or a notebook selected in the desktop's file manager. Tests
// replace the runner to see what would have been shown without starting a file manager.
class ULWorkspace
{
public:
    ULWorkspace() = delete;

    // Asks the file manager over D-Bus to show the item selected; when none answers, opens the
    // folder that holds it.
    static void activateFileViewerSelectingURL(const QString &path);

    using Runner = std::function<void(const QString &path)>;
    // Null restores the file manager.
    static void setRunner(Runner runner);
};
