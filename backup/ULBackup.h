#pragma once

#include "ULError.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Copies of a notebook kept away from it, so that a lost or dead stick takes no version with
// it: a zip of the whole folder (its history packed first) written atomically into a folder of
// this computer's, one folder a notebook. Backups are recognised by their name and by the
// marker inside them, and only those are ever rotated away. Blocking: run off the GUI thread.
class ULBackup
{
public:
    // The folder under which each notebook gets its own (empty: the default one).
    static constexpr const char *FolderKey = "ULBackupFolder";
    // The last backup made on this computer: a map of "path", "time" and "size".
    static constexpr const char *LastBackupKey = "ULBackupLast";
    // Each notebook's id, by its real path: a notebook keeps no id of its own.
    static constexpr const char *NotebookIdsKey = "ULBackupNotebookIds";

    struct Info
    {
        QString path;
        QDateTime time;
        qint64 size = 0;
        quint64 words = 0;
        QString title;
        QString fingerprint;
    };
    struct Outcome
    {
        bool made = false; // false when nothing changed since the newest backup
        Info backup;       // the backup made, else the newest one
        int removed = 0;   // older backups rotated away
    };

    // $XDG_DATA_HOME/Umberleaf/Sauvegardes.
    static QString defaultRoot();
    // The folder chosen in the preferences, else the default one.
    static QString root();
    // The notebook's id on this computer, made and stored the first time it is asked for.
    static QString notebookId(const QString &notebook);
    // Where the notebook's backups go under `root`: "<title>-<id>", or the folder of that id
    // already there (the title may have changed since).
    static QString folderForNotebook(const QString &notebook, const QString &root);

    // What tells one state of the notebook's files from another: their paths, sizes and times
    // of change, read without opening any.
    static QString fingerprint(const QString &notebook);

    // Backs the notebook up into `folder` (made if needed), then rotates the folder's older
    // backups. Nothing is written when the newest backup there has the notebook's fingerprint,
    // unless `force`. A failure leaves every earlier backup as it was.
    [[nodiscard]] static bool backUp(const QString &notebook, const QString &folder,
                                     Outcome *outcome, ULError *error = nullptr,
                                     const QDateTime &now = QDateTime::currentDateTime(),
                                     bool force = false);
    // The backups this program wrote in `folder`, newest first.
    static QList<Info> backupsInFolder(const QString &folder);
    static std::optional<Info> readBackup(const QString &zipPath);
    // Removes the backups of `folder` that the rotation does not keep; returns how many went.
    static int rotate(const QString &folder, const QDateTime &now);

    // A free folder beside the notebook for a restored copy: "Title (sauvegarde du
    // 2026-12-19)", then "… 2", "… 3".
    static QString restoreDestination(const QString &notebook, const QString &title,
                                      const QDate &date);
    // Unpacks the backup as a new notebook at `destination`, which must not exist.
    [[nodiscard]] static bool restore(const QString &zipPath, const QString &destination,
                                      ULError *error = nullptr);

    // The name of a backup file made at `time`, and the time read back from such a name.
    static QString fileNameFor(const QDateTime &time);
    static std::optional<QDateTime> timeOfFileName(const QString &name);
};
