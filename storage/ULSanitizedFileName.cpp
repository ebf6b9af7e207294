#include "ULSanitizedFileName.h"

#include "ULBlanks.h"
#include "ULFileSystem.h"
#include "ULLocalization.h"

#include <QTextBoundaryFinder>

namespace {

qsizetype bytesOnDisk(QStringView s)
{
    return ULFileSystem::encodedPath(s.toString()).size();
}

// Whether `at` falls between the two halves of a surrogate pair.
bool splitsPair(const QString &s, qsizetype at)
{
    return at > 0 && at < s.size() && s.at(at - 1).isHighSurrogate() && s.at(at).isLowSurrogate();
}

// The longest start of `name` that ends between two characters as a reader sees them and
// passes `fits` (given the length and the bytes so far). Neither a letter and its accent nor a
// surrogate pair are split: Qt 6.4's grapheme finder puts a boundary inside a pair after some
// Thai and Indic letters ("ก😀"), which the check of the pair's halves overrules.
template <typename Fits> qsizetype longestStart(const QString &name, Fits fits)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype keep = 0;
    qsizetype bytes = 0;
    qsizetype characters = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (splitsPair(name, next))
            continue;
        const QStringView piece = QStringView(name).mid(keep, next - keep);
        bytes += bytesOnDisk(piece);
        characters += piece.toUcs4().size();
        if (!fits(characters, bytes))
            break;
        keep = next;
    }
    return keep;
}

} // namespace

QString ULFileNameWithinBytes(const QString &name, qsizetype maxBytes)
{
    if (bytesOnDisk(name) <= maxBytes)
        return ULTrimmedHorizontal(name).toString();
    const qsizetype keep =
        longestStart(name, [maxBytes](qsizetype, qsizetype bytes) { return bytes <= maxBytes; });
    return ULTrimmedHorizontal(name.left(keep)).toString();
}

QString ULTitleWithinLength(const QString &title)
{
    if (title.size() <= ULMaximumTitleLength)
        return title;
    const qsizetype keep = longestStart(
        title, [](qsizetype characters, qsizetype) { return characters <= ULMaximumTitleLength; });
    return title.left(keep);
}

QString ULSanitizedFileName(const QString &title, qsizetype reservedBytes)
{
    QString name = title.trimmed(); // whitespace and line breaks
    // Half of a surrogate pair has no UTF-8 of its own; written, its low halves would even
    // stand for single bytes of an older system's name.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (name.at(i).isSurrogate())
            name[i] = QChar::ReplacementCharacter;
    }
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        // NUL too: the system would end the path there, and the counter of a taken name after it.
        if (u == u'/' || u == u'\\' || u == u':' || u == u'*' || u == u'?' || u == u'"' ||
            u == u'<' || u == u'>' || u == u'|' || u == 0)
            c = u'-';
        else if (ULIsLineBreak(u))
            c = u' ';
    }
    // Blanks between the dots go too: trimmed later, they would leave a dot in front (". .x"
    // would name a hidden file, a page that no listing shows).
    qsizetype dots = 0;
    while (dots < name.size() && (name.at(dots) == u'.' || ULIsHorizontalSpace(name.at(dots))))
        ++dots;
    name.remove(0, dots);
    name =
        ULFileNameWithinBytes(ULTitleWithinLength(name), ULMaximumFileNameBytes - reservedBytes);
    if (name.isEmpty())
        return ULLocalizedString(QStringLiteral("Sans titre"));
    return name;
}
