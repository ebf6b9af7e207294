/*
 * Has openVersion check the arguments and fetch the version, then writes its bytes unchanged to
 * the standard output.
 */
#include "ULCliCommand.h"
#include "ULCliHistorySupport.h"

namespace {

const char *const Usage = "Usage: umberleaf-cli show NOTEBOOK PAGE VERSION\n\n"
                          "Prints PAGE as it was in VERSION, byte for byte as it was saved.\n"
                          "VERSION is an id that `umberleaf-cli history NOTEBOOK PAGE` prints.\n";

} // namespace

int ULCliShow(const QStringList &arguments)
{
    int code = 0;
    const std::optional<ULCliHistorySupport::OpenedVersion> version =
        ULCliHistorySupport::openVersion(arguments, "show", Usage, &code);
    // openVersion has already chosen the exit code by now.
    if (!version)
        return code;
    const QByteArray &bytes = version->bytes;
    // The bytes as saved, whatever their encoding.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        return 1;
    // Reached only after a successful flush: fwrite may merely fill a buffer, and a full disk then
    // shows in fflush.
    return 0;
}
