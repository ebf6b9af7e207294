#include "ULError.h"

#include <cstring>

ULError ULError::program(int code, const QString &description)
{
    return ULError{QLatin1String(ULErrorDomain), code, description};
}

ULError ULError::system(int errnoValue, const QString &what)
{
    const QString message = QString::fromLocal8Bit(std::strerror(errnoValue));
    return ULError{QLatin1String(ULPOSIXErrorDomain), errnoValue,
                   what.isEmpty() ? message : what + QStringLiteral(": ") + message};
}
