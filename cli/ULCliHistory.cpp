/*
 * Prints the versions of one page, or the snapshots of the whole notebook, as lines of fields
 * separated by tabs. The arguments, the notebook and the page go through ULCliHistorySupport,
 * which has printed its message and set the exit code by the time it returns nothing. With a page,
 * word counts come from ULHistoryWords where it has them and are otherwise worked out from the
 * stored bytes.
 */
#include "ULCliCommand.h"
#include "ULCliHistorySupport.h"
#include "ULHistoryWords.h"

namespace {

const char *const Usage =
    "Usage: umberleaf-cli history NOTEBOOK [PAGE]\n\n"
    "Lists the versions of PAGE kept in the notebook's history, newest first, one a line:\n"
    "the version's id, its date, its words and what took it (autosave, rename, restore...).\n"
    "Without PAGE, lists every snapshot of the notebook. PAGE is the page's path in the\n"
    "notebook folder (Livre/01 - Titre.md) or its title when no other page has it.\n";

} // namespace

int ULCliHistory(const QStringList &arguments)
{
    int code = 0;
    const std::optional<QStringList> given =
        ULCliHistorySupport::operands(arguments, "history", Usage, &code);
    if (!given)
        return code;
    const QStringList &named = *given;
    if (named.isEmpty() || named.size() > 2)
        return ULCliFail(2, QStringLiteral("usage: umberleaf-cli history NOTEBOOK [PAGE]"));
    std::optional<ULCliHistorySupport::Opened> opened =
        ULCliHistorySupport::openHistory(named.first(), &code);
    if (!opened)
        return code;
    const std::optional<QString> notebook = opened->notebook;
    // A reference into `opened`, which owns the history and so must outlive its uses below.
    ULHistory &history = *opened->history;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    if (named.size() == 1) {
        for (const ULHistory::Version &snapshot : history.snapshots()) {
            QString line =
                snapshot.id + u'\t' + snapshot.time.toString(format) + u'\t' + snapshot.what;
            if (!snapshot.path.isEmpty())
                line += QStringLiteral(": ") + snapshot.path;
            if (!ULCliPrint(line + u'\n'))
                return 1;
        }
        return 0;
    }
    const std::optional<QString> page =
        ULCliHistorySupport::pagePath(history, *notebook, named.at(1), &code);
    if (!page)
        return code;
    // Each version's words were counted when it was taken, or by the window's listing; those
    // counted here are not kept: a command that reads never writes into the notebook.
    ULHistoryWords counted(*notebook);
    counted.load();
    QString out;
    for (const ULHistory::Version &version : history.versions(*page)) {
        std::optional<quint64> words = counted.words(version.blob);
        if (!words) {
            // Bytes that cannot be had are counted as an empty page, so one unreadable version
            // does not stop the list.
            words =
                ULHistory::wordsOfBytes(history.blobBytes(version.blob).value_or(QByteArray()));
            // Kept in memory for this run: versions that share a blob are then counted once.
            counted.setWords(version.blob, *words);
        }
        out += version.id + u'\t' + version.time.toString(format) + u'\t' +
               QString::number(*words) + u'\t' + version.what + u'\n';
        // Long lists go out in pieces of a little over 65536 characters. This bounds the text held
        // and lets a closed pipe end the command before the remaining versions are counted.
        if (out.size() > 64 * 1024) {
            if (!ULCliPrint(out))
                return 1;
            out.clear();
        }
    }
    return ULCliPrint(out) ? 0 : 1;
}
