#pragma once

#include "ULManuscript.h"

#include <QString>

#include <optional>

// The image an address names, when the book may carry it: a file inside the notebook (its
// real path, links followed), that is a picture every format takes. Otherwise the reason.
std::optional<ULManuscriptImage> ULManuscriptImageAt(const QString &address,
                                                     const QString &notebook, const QString &page,
                                                     QString *reason);
