#pragma once

#include "ULManuscript.h"
#include "ULTypingTypography.h"

#include <QList>
#include <QString>

// The book's typography, as a typesetter would set the text that the writer typed on a
// keyboard: for French, a narrow no-break space (U+202F) before ; ! ? and inside « », a
// no-break space before a colon, curly apostrophes; for English, curly quotes; for every
// language, "..." as an ellipsis and "--", "---" as en and em dashes. A punctuation mark is
// glued to the word before it when only an ordinary space separates them, so that no line of
// the book begins with "?" or "»". Code, addresses and cross-references' names are left as
// typed, and so is a space that is already a no-break one.
namespace ULManuscriptTypography {

// The rules by language are the ones of typing: "fr", "fr-CA" are French, "en…" English.
using Rules = ULTypingTypography::Rules;
using ULTypingTypography::rulesOfLanguage;

// A block's runs, each of them changed but those marked Code or Literal, which still count as
// neighbours (a space before "?" after a code span is glued all the same).
QList<ULManuscriptSpan> typesetSpans(const QList<ULManuscriptSpan> &spans, Rules rules);
// A text of one run: a title.
QString typesetText(const QString &text, Rules rules);
// Every chapter's title and text, and the book's title.
void typesetManuscript(ULManuscript &book);

} // namespace ULManuscriptTypography
