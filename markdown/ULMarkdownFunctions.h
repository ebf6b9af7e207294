#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <unicode/regex.h>

#include <optional>

// Helpers of the Markdown converter, usable on their own. Patterns are ICU regular expressions
// compiled with no options; every index they work with is a UTF-16 code unit of the QString.

// "&", "<", ">" and the double quote as entities, in that order; the apostrophe is kept. A null
// string stays null.
QString ULEscapeHTML(const QString &string);

// The entity that stands for one of the four escaped characters, or null for any other.
inline const char *ULHTMLEntity(char16_t c)
{
    switch (c) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return "&quot;";
    default:
        return nullptr;
    }
}

// The same escaping, appended to `out`: the converter builds its whole result in one buffer.
void ULAppendEscapedHTML(QString &out, QStringView text);

// Whether a link's address, as the page spells it (before escaping), may become a live link in the
// preview: a web or mail address (http, https, mailto, in any case), or a relative one, which
// names a file beside the page or a place in it. Anything else, "javascript:" first, stays text,
// whatever engine shows it and however it is spelt:
// - a colon before the first "/", "?" or "#" reads as a scheme, so "a:b.md" is refused while
//   "notes/a:b.md" and "./a:b.md" are relative paths;
// - a character reference there ("&#106;avascript:", "javascript&colon;") is refused too, for a
//   reader that would decode the address once more than the page asks;
// - a control character anywhere is refused: address parsers drop some of them silently, so
//   "\x01javascript:" or "java\tscript:" would reach the engine as a script address.
bool ULIsLinkAddress(QStringView address);

// Every non-overlapping match of `pattern`, scanning from the start, replaced by `replacement`,
// in which "$1" to "$9" stand for a capture group and every other character is literal. A null
// string stays null; a pattern that does not compile leaves the string as it is.
QString ULReplace(const QString &string, const QString &pattern, const QString &replacement);

// The first match: group 0 (the whole match) then every capture group, a group that took no part
// being empty. nullopt when nothing matches or the pattern does not compile.
std::optional<QStringList> ULMatch(const QString &string, const QString &pattern);

// The compiled pattern from the process-wide cache, compiled on first use; null when the pattern
// does not compile (it is then not cached, and compiling is tried again next time). The cache
// owns the pattern and keeps it until the process ends; it is not synchronised.
const icu::RegexPattern *ULRegex(const QString &pattern);
