#pragma once

#include <QString>
#include <QStringView>

// The inline half of the converter, working on views of the page and appending to the caller's
// buffer so that no line is copied before it is written out.
class ULInlineFormatter
{
public:
    ULInlineFormatter() = delete;

    // Code spans between backticks, the rest through appendGlued().
    static void appendInline(QString &out, QStringView text);
    // Escapes the span and applies the emphasis, link, image and cross-reference substitutions.
    static void appendFormatted(QString &out, QStringView span);
    // The same, then the space before ; : ! ? » and after « made a no-break one in the text,
    // where one ordinary space separates the mark from its word: no line of either preview
    // begins with "?" or "»".
    static void appendGlued(QString &out, QStringView span);
};
