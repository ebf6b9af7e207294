#include "ULCliCommand.h"
#include "ULCliHistorySupport.h"

namespace {

const char *const Usage = "Usage: umberleaf-cli show NOTEBOOK PAGE VERSION\n\n"
                          "Prints PAGE as it was in VERSION, byte for byte as it was saved.\n"
                          "VERSION is an id that `umberleaf-cli history NOTEBOOK PAGE` prints.\n";

} // namespace

int ULCliShow(const QStringList &arguments)
{
    if (ULCliHistorySupport::wantsHelp(arguments)) {
        ULCliPrint(QString::fromUtf8(Usage));
        return 0;
    }
    if (arguments.size() != 3)
        return ULCliFail(2, QStringLiteral("usage: umberleaf-cli show NOTEBOOK PAGE VERSION"));
    int code = 0;
    std::optional<ULCliHistorySupport::Opened> opened =
        ULCliHistorySupport::openHistory(arguments.first(), &code);
    if (!opened)
        return code;
    const std::optional<QString> notebook = opened->notebook;
    ULHistory &history = *opened->history;
    ULError error;
    const std::optional<QString> page =
        ULCliHistorySupport::pagePath(history, *notebook, arguments.at(1), &code);
    if (!page)
        return code;
    const std::optional<QByteArray> bytes = history.bytesAt(*page, arguments.at(2), &error);
    if (!bytes)
        return ULCliFail(1, error.description);
    // The bytes as saved, whatever their encoding.
    if (std::fwrite(bytes->constData(), 1, size_t(bytes->size()), stdout) !=
            size_t(bytes->size()) ||
        std::fflush(stdout) != 0)
        return 1;
    return 0;
}
