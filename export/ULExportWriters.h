#pragma once

#include "ULExportWriter.h"

// Texts that go into the book, in the book's language rather than the interface's.
QString ULBookText(const ULManuscript &manuscript, const char *english);
