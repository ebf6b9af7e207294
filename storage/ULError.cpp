/*
 * Builds the errors shown to the user, either from one of the program's own codes or from an
 * errno. Both ways fill the same three fields, so a caller tells them apart by the domain first
 * and the code second. For an errno, a short list of translated messages is tried before the
 * system's own text.
 */
#include "ULError.h"

#include "ULLocalization.h"

#include <cerrno>
#include <cstring>

namespace {

// The system's errors that a writer meets, in the interface language; the others keep the
// system's own text.
QString messageOf(int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC:
        return ULLocalizedString(QStringLiteral("Il n'y a plus de place sur le disque"));
    case EDQUOT:
        return ULLocalizedString(QStringLiteral("Le quota d'espace disque est dépassé"));
    // Both codes share one text; the error still carries the exact errno.
    case EACCES:
    case EPERM:
        return ULLocalizedString(QStringLiteral("Permission refusée"));
    case EROFS:
        return ULLocalizedString(QStringLiteral("Le disque est en lecture seule"));
    case ENOENT:
        return ULLocalizedString(QStringLiteral("Fichier ou dossier introuvable"));
    case EIO:
        return ULLocalizedString(QStringLiteral("Erreur de lecture ou d'écriture sur le disque"));
    case EMLINK:
        return ULLocalizedString(QStringLiteral("Trop de liens"));
    case ELOOP:
        return ULLocalizedString(QStringLiteral("Trop de liens symboliques"));
    case ENAMETOOLONG:
        return ULLocalizedString(QStringLiteral("Nom trop long"));
    case ENOTDIR:
        return ULLocalizedString(QStringLiteral("N'est pas un dossier"));
    case EISDIR:
        return ULLocalizedString(QStringLiteral("Est un dossier"));
    case EEXIST:
        return ULLocalizedString(QStringLiteral("Un fichier ou dossier de ce nom existe déjà"));
    default:
        return QString::fromLocal8Bit(std::strerror(errnoValue));
    }
}

} // namespace

ULError ULError::program(ULErrorCode code, const QString &description)
{
    return ULError{QLatin1String(ULErrorDomain), int(code), description};
}

ULError ULError::system(int errnoValue, const QString &what)
{
    const QString message = messageOf(errnoValue);
    // With ENOENT and "/b/a.md" the text is "/b/a.md: " and then the message; with an empty `what`
    // the message stands alone.
    return ULError{QLatin1String(ULPOSIXErrorDomain), errnoValue,
                   what.isEmpty() ? message : what + QStringLiteral(": ") + message};
}
