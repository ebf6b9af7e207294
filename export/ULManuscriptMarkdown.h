#pragma once

#include "ULManuscript.h"

#include <QString>

namespace ULManuscriptMarkdown {

// A page's body as the Markdown export writes it: standard CommonMark, without the chapter's
// own heading, comments or raw HTML (which becomes text), "[[name]]" as its words, scene breaks
// as "* * *", and line breaks kept as breaks unless the notebook joins them.
QString markdownOfBody(const QString &body, const ULManuscriptReading &reading = {});

} // namespace ULManuscriptMarkdown
