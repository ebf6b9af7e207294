#pragma once

#include <QString>

// A free-text title made safe as a file name: no path separators or reserved characters, no
// line breaks, no leading dots, at most 120 UTF-16 code units and 200 bytes of UTF-8, never
// empty.
QString ULSanitizedFileName(const QString &title);
