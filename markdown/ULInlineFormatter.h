#pragma once

#include <QString>
#include <QStringView>

// The inline half of the converter, working on views of the page and appending to the caller's
// buffer so that no line is copied before it is written out.
class ULInlineFormatter
{
public:
    ULInlineFormatter() = delete;

    // Code spans between backticks, the rest through appendFormatted().
    static void appendInline(QString &out, QStringView text);
    // Escapes the span and applies the emphasis, link, image and cross-reference substitutions.
    static void appendFormatted(QString &out, QStringView span);
};
