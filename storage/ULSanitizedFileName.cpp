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

} // namespace

QString ULFileNameWithinBytes(const QString &name, qsizetype maxBytes)
{
    if (bytesOnDisk(name) <= maxBytes)
        return ULTrimmedHorizontal(name).toString();
    // Cut between two characters as a reader sees them: neither a surrogate pair nor a letter
    // and its accent are ever split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype keep = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        bytes += bytesOnDisk(QStringView(name).mid(keep, next - keep));
        if (bytes > maxBytes)
            break;
        keep = next;
    }
    return ULTrimmedHorizontal(name.left(keep)).toString();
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
    name = ULFileNameWithinBytes(name, ULMaximumFileNameBytes - reservedBytes);
    if (name.isEmpty())
        return ULLocalizedString(QStringLiteral("Sans titre"));
    return name;
}
