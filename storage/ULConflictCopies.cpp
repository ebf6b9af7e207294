#include "ULConflictCopies.h"

#include <QRegularExpression>

namespace {

// Each tool puts its marker before the extension; the first group is the page's own name.
const QList<QRegularExpression> &markers()
{
    constexpr auto options =
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    static const QList<QRegularExpression> list{
        // Syncthing: the date, the time and the first block of the device's identifier.
        QRegularExpression(QStringLiteral(R"(^(.+)\.sync-conflict-\d{8}-\d{6}(?:-[A-Z0-9]+)?$)"),
                           options),
        // Nextcloud and ownCloud, and Dropbox in English: an account (Dropbox's with "'s"
        // before the words, the others' after them), the date, the time of the first two.
        QRegularExpression(
            QStringLiteral(R"(^(.+?) \((?:[^()]+['’]s )?conflicted copy (?:[^()]+ )?)"
                           R"(\d{4}-\d{2}-\d{2}(?: \d{6})?(?: \(\d+\))?\)$)"),
            options),
        // The same in French: "Copie en conflit de Anne 2026-12-19".
        QRegularExpression(QStringLiteral(R"(^(.+?) \(copie en conflit (?:[^()]+ )?)"
                                          R"(\d{4}-\d{2}-\d{2}(?: \d{6})?(?: \(\d+\))?\)$)"),
                           options),
        // The older ownCloud clients.
        QRegularExpression(QStringLiteral(R"(^(.+)_conflict-\d{8}-\d{6}$)"), options),
    };
    return list;
}

QString strippedOnce(const QString &stem)
{
    for (const QRegularExpression &marker : markers()) {
        const QRegularExpressionMatch match = marker.match(stem);
        if (match.hasMatch()) {
            const QString name = match.captured(1);
            // Nothing but blanks before the marker is no page's name.
            if (!name.trimmed().isEmpty())
                return name;
        }
    }
    return QString();
}

} // namespace

QString ULConflictCopies::originalFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return QString();
    const QString extension = fileName.mid(dot);
    QString stem = fileName.left(dot);
    bool stripped = false;
    // A copy of a copy carries two markers; a name cannot hold more than a few.
    for (int layer = 0; layer < 16; ++layer) {
        const QString inner = strippedOnce(stem);
        if (inner.isEmpty())
            break;
        stem = inner;
        stripped = true;
    }
    return stripped ? stem + extension : QString();
}
