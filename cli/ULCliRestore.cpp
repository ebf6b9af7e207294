/*
 * Writes an old version of a page over the present one, or creates the page anew when it is gone.
 * openVersion checks the arguments and supplies the bytes and the history. The present text must
 * be recorded before the write, and a failure there stops the command with the page untouched. The
 * restored bytes are recorded last; by then the page is in place, so a failure only warns and the
 * exit code stays 0.
 */
#include "ULCliCommand.h"
#include "ULCliHistorySupport.h"
#include "ULFileSystem.h"
#include "ULProject.h"

namespace {

const char *const Usage =
    "Usage: umberleaf-cli restore NOTEBOOK PAGE VERSION\n\n"
    "Puts PAGE back as it was in VERSION. The page's text as it is now is kept in the\n"
    "history first, so the restore can itself be undone with another restore. A deleted\n"
    "page is written back under its name.\n";

} // namespace

int ULCliRestore(const QStringList &arguments)
{
    int code = 0;
    std::optional<ULCliHistorySupport::OpenedVersion> version =
        ULCliHistorySupport::openVersion(arguments, "restore", Usage, &code);
    if (!version)
        return code;
    // These references point into version, which has to stay alive until the end.
    const QString &notebook = version->notebook;
    const QString &page = version->page;
    const QByteArray &bytes = version->bytes;
    ULHistory &history = *version->history;
    ULError error;
    std::unique_ptr<ULProject> project = ULProject::openNotebook(notebook);
    // Set before the first record below. A notebook that does not open leaves the author unset but
    // does not stop the restore.
    if (project)
        history.setAuthor(project->author());

    const QString path = notebook + u'/' + page;
    QByteArray current;
    const bool exists = ULFileSystem::kindOfEntry(path) == ULFileSystem::EntryKind::File;
    if (exists) {
        if (!ULFileSystem::readFile(path, &current, &error))
            return ULCliFail(1, error.description);
        // The text it replaces goes into the history before anything is written.
        if (!history.recordIfMissing(page, current, QStringLiteral("before restore"), nullptr,
                                     &error))
            return ULCliFail(1, error.description);
    }
    // A deleted page may have lost its folder too, so the folder is made first; if that fails,
    // createFile is not tried.
    const bool written =
        exists ? ULFileSystem::writeFileAtomicallyWithin(path, bytes, notebook, &error)
               : ULFileSystem::makePath(ULFileSystem::directoryOf(path), &error) &&
                     ULFileSystem::createFile(path, bytes, &error);
    if (!written)
        return ULCliFail(1, error.description);
    if (!history.snapshot({ULHistory::Change{page, bytes, false}}, QStringLiteral("restore"),
                          nullptr, &error))
        std::fprintf(stderr, "umberleaf-cli: restored, but not kept in the history: %s\n",
                     error.description.toUtf8().constData());
    return 0;
}
