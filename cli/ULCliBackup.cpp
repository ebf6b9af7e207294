/*
 * Runs the two backup commands: one writes a zip of a notebook and removes outdated ones, the
 * other lists the zips or unpacks one beside the original. Both hand their arguments to parse(),
 * which makes the paths absolute or ends the command with an exit code. Both then let
 * ULBackup::folderForNotebook() turn the notebook and the backup folder into the place of that
 * notebook's zips, so that the listing looks where the backup wrote. The work on the disk is
 * ULBackup's; the code here checks, formats and picks exit codes.
 */
#include "ULBackup.h"
#include "ULCliCommand.h"
#include "ULCliOptions.h"
#include "ULFileSystem.h"
#include "ULProject.h"

#include <QDir>

namespace {

const char *const BackupUsage =
    "Usage: umberleaf-cli backup NOTEBOOK [--to FOLDER] [--force]\n"
    "\n"
    "Writes a zip of the whole notebook (its pages, projet.md, covers and hidden folder, the\n"
    "history packed first) into the notebook's own folder under the backup folder, then\n"
    "removes the older backups that are no longer kept: the newest 10, the newest of each of\n"
    "the last 30 days, the newest of each month before. Nothing is written when nothing\n"
    "changed since the newest backup.\n"
    "\n"
    "  --to FOLDER  the backup folder (else the one of the preferences, by default\n"
    "               $XDG_DATA_HOME/Umberleaf/Sauvegardes); the notebook's backups go into\n"
    "               FOLDER/<title>-<id>/\n"
    "  --force      back up even when nothing changed\n"
    "  --help       show this help\n"
    "  --           the next arguments are no options (a notebook named -x)\n";

const char *const BackupsUsage =
    "Usage: umberleaf-cli backups NOTEBOOK [--from FOLDER] [--restore N]\n"
    "\n"
    "Lists the backups of the notebook, newest first: number, date, words, size and file.\n"
    "\n"
    "  --from FOLDER  the backup folder, as `backup --to` takes it\n"
    "  --restore N    unpack backup number N as a new notebook beside the original,\n"
    "                 \"Title (sauvegarde du YYYY-MM-DD)\"; the original is never touched\n"
    "  --help         show this help\n"
    "  --             the next arguments are no options (a notebook named -x)\n";

// What parse() hands to both commands. When exit is 0 or more the other fields may be unset and
// must not be used. An empty folder stands for the backup folder of the preferences, and an empty
// restore means that the list is wanted.
struct Parsed
{
    QString notebook;
    QString folder;
    QString restore;
    bool force = false;
    int exit = -1; // set when the command is over already
};

// Reads the arguments of either command. `backup` decides which options exist: --force for the
// command that writes, --restore for the one that lists, so that giving one to the other command
// is not accepted as a known option. folderOption is the name, without dashes, under which the
// backup folder is given.
Parsed parse(const QStringList &arguments, const char *command, const char *usage,
             const QString &folderOption, bool backup)
{
    Parsed parsed;
    ULCliOptions options(command, usage);
    options.addValue({folderOption});
    if (backup)
        options.addFlag({QStringLiteral("force")});
    else
        options.addValue({QStringLiteral("restore")});
    if (const std::optional<int> code = options.parse(arguments)) {
        parsed.exit = *code;
        return parsed;
    }
    parsed.folder = options.value(folderOption);
    parsed.force = backup && options.isSet(QStringLiteral("force"));
    if (!backup)
        parsed.restore = options.value(QStringLiteral("restore"));
    const QStringList positional = options.operands();
    // Exactly one notebook is needed: none, or two, prints the whole usage to standard error and
    // ends with code 2.
    if (positional.size() != 1) {
        std::fputs(usage, stderr);
        parsed.exit = 2;
        return parsed;
    }
    // A relative path is taken from the current folder. From /home/a, "Romans/../Nord" is first
    // joined to /home/a and then standardised, so that the later steps work on a full path.
    parsed.notebook =
        ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(positional.first()));
    // An empty folder must stay empty here: made absolute, it would become the current folder, and
    // the callers would no longer fall back to ULBackup::root().
    if (!parsed.folder.isEmpty())
        parsed.folder =
            ULFileSystem::standardizedPath(QDir::current().absoluteFilePath(parsed.folder));
    return parsed;
}

// Sizes under 1 MiB are shown in KB, the rest in MB, with one decimal and steps of 1024: 1536
// gives "1.5 KB", 1048576 gives "1.0 MB", and 0 gives "0.0 KB".
QString sizeText(qint64 bytes)
{
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

} // namespace

int ULCliBackup(const QStringList &arguments)
{
    const Parsed parsed = parse(arguments, "backup", BackupUsage, QStringLiteral("to"), true);
    if (parsed.exit >= 0)
        return parsed.exit;
    // Checked before anything is written, so that a mistyped path ends with code 1 and no backup.
    if (!ULProject::isNotebookFolder(parsed.notebook))
        return ULCliFail(1, QStringLiteral("backup: %1 is not a notebook")
                                .arg(ULFileSystem::readablePath(parsed.notebook)));
    const QString root = parsed.folder.isEmpty() ? ULBackup::root() : parsed.folder;
    ULBackup::Outcome outcome;
    ULError error;
    if (!ULBackup::backUp(parsed.notebook, ULBackup::folderForNotebook(parsed.notebook, root),
                          &outcome, &error, QDateTime::currentDateTime(), parsed.force))
        return ULCliFail(1, QStringLiteral("backup: %1").arg(error.description));
    const ULBackup::Info &info = outcome.backup;
    // Not making a backup is a success here: outcome.backup then names the one that is still
    // current, and the code is 0 unless the output cannot be written.
    if (!outcome.made)
        return ULCliPrint(QStringLiteral("unchanged since %1\n")
                              .arg(ULFileSystem::readablePath(info.path)))
                   ? 0
                   : 1;
    QString out = QStringLiteral("%1 (%2, %3 words)\n")
                      .arg(ULFileSystem::readablePath(info.path), sizeText(info.size))
                      .arg(info.words);
    if (outcome.removed > 0)
        out += QStringLiteral("%1 older backup(s) removed\n").arg(outcome.removed);
    return ULCliPrint(out) ? 0 : 1;
}

// Lists the backups, or with --restore unpacks one of them. The number is a place in the list as
// it stands in this run, not a lasting id: a backup made or removed in between shifts the numbers.
int ULCliBackups(const QStringList &arguments)
{
    const Parsed parsed = parse(arguments, "backups", BackupsUsage, QStringLiteral("from"), false);
    if (parsed.exit >= 0)
        return parsed.exit;
    const QString root = parsed.folder.isEmpty() ? ULBackup::root() : parsed.folder;
    const QList<ULBackup::Info> backups =
        ULBackup::backupsInFolder(ULBackup::folderForNotebook(parsed.notebook, root));
    if (!parsed.restore.isEmpty()) {
        bool ok = false;
        const int number = parsed.restore.toInt(&ok);
        // With 3 backups, 1 to 3 are accepted; 0, 4 and "2x" end with code 2. The test must come
        // before at(number - 1), which needs an index inside the list.
        if (!ok || number < 1 || number > backups.size())
            return ULCliFail(2, QStringLiteral("backups: --restore takes a number from the "
                                               "list (1 to %1), not \"%2\"")
                                    .arg(backups.size())
                                    .arg(parsed.restore));
        const ULBackup::Info &info = backups.at(number - 1);
        // A backup without a title takes the name of the notebook's folder, so that the restored
        // notebook still has a name to build on.
        const QString title =
            info.title.isEmpty() ? ULFileSystem::lastComponent(parsed.notebook) : info.title;
        const QString destination =
            ULBackup::restoreDestination(parsed.notebook, title, info.time.date());
        ULError error;
        if (!ULBackup::restore(info.path, destination, &error))
            return ULCliFail(1, QStringLiteral("backups: %1").arg(error.description));
        return ULCliPrint(ULFileSystem::readablePath(destination) + u'\n') ? 0 : 1;
    }
    QString out;
    for (int i = 0; i < backups.size(); ++i) {
        const ULBackup::Info &info = backups.at(i);
        // The number, words and size are padded to 3, 8 and 9 characters to keep the columns
        // aligned; the path comes last because its length varies. i + 1 is the number that
        // --restore takes.
        out += QStringLiteral("%1  %2  %3 words  %4  %5\n")
                   .arg(i + 1, 3)
                   .arg(info.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   .arg(info.words, 8)
                   .arg(sizeText(info.size), 9)
                   .arg(ULFileSystem::readablePath(info.path));
    }
    if (backups.isEmpty())
        out = QStringLiteral("no backup\n");
    return ULCliPrint(out) ? 0 : 1;
}
