#pragma once

#include "ULAlert.h"

#include <QString>

#include <functional>

class QObject;

// Shows a file or folder selected in the desktop's file manager. Tests replace the runner to see
// what would have been shown without starting a file manager.
class ULFileBrowser
{
public:
    ULFileBrowser() = delete;

    using Failure = std::function<void(const QString &folder)>;
    // Asks the file manager over D-Bus to show the item selected; when none answers, opens the
    // folder that contains it with the desktop's opener (xdg-open). When that fails too,
    // `failed` is called with that folder, unless `context` is gone by then.
    static void showItem(const QString &path, QObject *context = nullptr, Failure failed = {});

    // The notice a window shows when `folder` could not be shown at all.
    static ULAlert failureAlert(const QString &folder);

    using Runner = std::function<void(const QString &path)>;
    // Null restores the file manager.
    static void setRunner(Runner runner);
    // The program that opens a folder, "xdg-open" unless a test says otherwise; empty restores it.
    static void setFolderOpener(const QString &program);
};
