#include "ULStatusColors.h"

#include "ULTheme.h"

QColor ULStatusColor(const QStringList &statuses, const QString &status)
{
    if (status.isEmpty())
        return QColor();
    // An idea is pale, a first draft warm, a page to read again urgent, a finished one green;
    // the list's further statuses take the colours after them.
    static const QColor Palette[] = {
        QColor(0x8A, 0x9B, 0xB0), QColor(0xD9, 0xA4, 0x41), QColor(0xD0, 0x6A, 0x3C),
        QColor(0x5E, 0x9E, 0x5A), QColor(0x8C, 0x6B, 0xB8), QColor(0x3E, 0x9A, 0xA6),
        QColor(0xC4, 0x5E, 0x8A), QColor(0x9B, 0x7B, 0x55),
    };
    constexpr int Count = int(sizeof(Palette) / sizeof(Palette[0]));
    int place = -1;
    for (int i = 0; i < statuses.size(); ++i) {
        if (statuses.at(i).compare(status, Qt::CaseInsensitive) == 0) {
            place = i;
            break;
        }
    }
    const QColor colour = place < 0 ? QColor(0x9A, 0x96, 0x8E) : Palette[place % Count];
    return ULTheme::blended(colour, Qt::white, ULTheme::palette().markLift);
}
