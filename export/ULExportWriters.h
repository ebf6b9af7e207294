#pragma once

#include "ULExportWriter.h"

// The writers, each in a file of its own; only ULExportWriter::forFormat makes them.
std::unique_ptr<ULExportWriter> ULMakeEpubWriter();
std::unique_ptr<ULExportWriter> ULMakeDocxWriter();
std::unique_ptr<ULExportWriter> ULMakeOdtWriter();
std::unique_ptr<ULExportWriter> ULMakePdfWriter();
std::unique_ptr<ULExportWriter> ULMakeHtmlWriter();
std::unique_ptr<ULExportWriter> ULMakeMarkdownWriter();

// Texts that go into the book, in the book's language rather than the interface's.
QString ULBookText(const ULManuscript &manuscript, const char *english);
