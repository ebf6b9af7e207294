#pragma once

#include <QString>

// The domain of the errors that the program itself creates; file-system errors keep their own.
inline constexpr const char *ULErrorDomain = "org.umberleaf.Umberleaf";
// The operating system's errors (errno values, strerror texts).
inline constexpr const char *ULPOSIXErrorDomain = "posix";

// The codes of the program's errors, listed in ULErrorCode.h: the list grows with the program,
// and only the code that names one of them reads it.
enum class ULErrorCode : int;

// A failure for the user: where it comes from, its code, and the text to show.
struct ULError
{
    QString domain;
    int code = 0;
    QString description;

    bool isNull() const { return domain.isEmpty() && code == 0 && description.isEmpty(); }

    // An error of the program's own, with an already translated description.
    static ULError program(ULErrorCode code, const QString &description);
    // The operating system's error: errno and its message (in the interface language for the
    // errors a writer meets), after "what" failed ("path: …").
    static ULError system(int errnoValue, const QString &what = QString());
};

// Stores an error in an optional out-slot.
inline void ULSetError(ULError *slot, const ULError &error)
{
    if (slot)
        *slot = error;
}
