#include "ULProjectItem.h"

#include "ULBlanks.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULTextEncoding.h"

#include <QSet>

#include <unicode/regex.h>
#include <unicode/uchar.h>

#include <limits>

namespace {

// Compiled once for the whole process; C++ makes the first use safe against concurrent callers.
const icu::RegexPattern &chapterPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(
            icu::UnicodeString(u"^\\s*(\\d+)\\s*[-\u2013\u2014._]?\\s*(.*)$"), 0, parseError,
            status));
        if (U_FAILURE(status))
            qFatal("The chapter-number pattern does not compile.");
        return p;
    }();
    return *pattern;
}

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// The value of a run of decimal digits of any script; saturates rather than wrapping.
qint64 digitsValue(const icu::UnicodeString &digits)
{
    qint64 value = 0;
    for (int32_t i = 0; i < digits.length();) {
        const UChar32 c = digits.char32At(i);
        i += U16_LENGTH(c);
        const int32_t d = u_charDigitValue(c);
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + d;
    }
    return value;
}

QString trimmedWhitespaceAndLineBreaks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    auto blank = [](QChar c) { return c.isSpace() || ULIsLineBreak(c); };
    while (begin < end && blank(s.at(begin)))
        ++begin;
    while (end > begin && blank(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

constexpr QByteArrayView UTF8Mark("\xEF\xBB\xBF");

bool opensFrontMatter(QByteArrayView head)
{
    return head.startsWith("---\n") || head.startsWith("---\r\n");
}

// How many bytes of a UTF-8 page file hold its front matter, closing line included; -1 when
// the bytes so far end before the closing line. A block ends at the first line that is
// exactly "---".
qsizetype frontMatterLength(QByteArrayView bytes)
{
    qsizetype p = 3;
    for (;;) {
        const qsizetype m = bytes.indexOf("\n---", p);
        if (m < 0)
            return -1;
        const qsizetype e = m + 4;
        if (e + 1 >= bytes.size())
            return -1; // the line may still end here or go on
        if (bytes.at(e) == '\n')
            return e + 1;
        if (bytes.at(e) == '\r' && bytes.at(e + 1) == '\n')
            return e + 2;
        p = e;
    }
}

QByteArrayView withoutMark(QByteArrayView bytes)
{
    return bytes.startsWith(UTF8Mark) ? bytes.sliced(UTF8Mark.size()) : bytes;
}

bool needsMoreForFrontMatter(const QByteArray &bytes)
{
    const QByteArrayView head = withoutMark(bytes);
    if (head.size() < 5)
        return true;
    return opensFrontMatter(head) && frontMatterLength(head) < 0;
}

} // namespace

std::shared_ptr<ULProjectItem> ULProjectItem::itemWithPath(const QString &path, ULSection section)
{
    auto item = std::make_shared<ULProjectItem>();
    item->m_section = section;
    item->m_filePath = path;
    // A name of bytes that are not UTF-8 still reads as a title; the path keeps its bytes.
    QString name = ULFileSystem::readablePath(ULFileSystem::lastComponent(path));
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    item->m_title = name;
    item->m_number = 0;
    if (section != ULSection::Book)
        return item;

    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input(false, reinterpret_cast<const UChar *>(name.utf16()),
                                   int32_t(name.size()));
    // One matcher a thread, reset onto each name: listing a book of a thousand chapters would
    // otherwise build a thousand matchers.
    thread_local const std::unique_ptr<icu::RegexMatcher> matcher(
        chapterPattern().matcher(status));
    if (!matcher)
        return item;
    matcher->reset(input);
    if (!matcher->matches(status) || U_FAILURE(status))
        return item;
    item->m_number = digitsValue(matcher->group(1, status));
    const QString rest = toQString(matcher->group(2, status));
    item->m_title = rest.isEmpty() ? ULFormat(ULLocalizedString(QStringLiteral("Chapitre %ld")),
                                              {item->m_number})
                                   : rest;
    return item;
}

QString ULProjectItem::fileNameForTitle(const QString &title, qint64 number, ULSection section)
{
    if (section == ULSection::Book && number >= 1)
        return ULFormat(QStringLiteral("%02ld - %@.md"), {number, title});
    return title + QStringLiteral(".md");
}

QStringList ULProjectItem::normalizedTags(const QStringList &tags)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &tag : tags) {
        QString value = trimmedWhitespaceAndLineBreaks(tag);
        value.replace(u',', u' ');
        if (value.isEmpty())
            continue;
        const QString key = value.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(value);
    }
    return out;
}

QStringList ULProjectItem::tagsFromString(const QString &value)
{
    return normalizedTags(value.split(u','));
}

QString ULProjectItem::stringFromTags(const QStringList &tags)
{
    return normalizedTags(tags).join(QStringLiteral(", "));
}

bool ULProjectItem::leavesNotebook() const
{
    return !m_notebookFolder.isEmpty() &&
           !ULFileSystem::resolvesInside(m_filePath, m_notebookFolder);
}

ULFrontMatter::Fields ULProjectItem::readFrontMatter() const
{
    if (leavesNotebook())
        return {};
    // Only the front matter is read: the sidebar asks every page for its tags each time the
    // window comes to the front.
    QByteArray bytes;
    if (!ULFileSystem::readFilePrefix(m_filePath, &bytes, needsMoreForFrontMatter))
        return {};
    std::optional<QString> text;
    const QByteArrayView head = withoutMark(bytes);
    if (opensFrontMatter(head)) {
        const qsizetype length = frontMatterLength(head);
        if (length >= 0)
            bytes.truncate(bytes.size() - head.size() + length);
        text = ULTextEncoding::decodeUTF8(bytes);
    } else {
        // Without a byte-order mark no encoding turns other first bytes into an opening line.
        const bool marked = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
                            bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
        if (!marked)
            return {};
    }
    if (!text) {
        // Not UTF-8: the whole file decides its encoding, as when the page is opened.
        if (!ULFileSystem::readFile(m_filePath, &bytes))
            return {};
        text = ULTextEncoding::decodePage(bytes);
    }
    if (!text->startsWith(QStringLiteral("---")))
        return {};
    return ULFrontMatter::fieldsFromString(*text);
}

QStringList ULProjectItem::readTags() const
{
    return tagsFromString(readFrontMatter().value(QStringLiteral("tags")));
}

std::optional<QString> ULProjectItem::readContents(ULError *error) const
{
    if (leavesNotebook()) {
        ULSetError(error,
                   ULError::program(
                       ULErrorCode::OutsideNotebook,
                       ULFormat(ULLocalizedString(QStringLiteral(
                                    "La page « %@ » mène hors du carnet : elle n'est pas lue.")),
                                {m_title})));
        return std::nullopt;
    }
    QByteArray bytes;
    if (!ULFileSystem::readFile(m_filePath, &bytes, error))
        return std::nullopt;
    return ULTextEncoding::decodePage(bytes);
}

QByteArray ULProjectItem::encodedContents(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Reading drops one leading byte-order mark; a text that begins with U+FEFF of its own
    // keeps it through a second mark in front.
    if (text.startsWith(QChar(0xFEFF)))
        bytes.prepend(UTF8Mark.data(), UTF8Mark.size());
    return bytes;
}

bool ULProjectItem::writeContents(const QString &text, ULError *error) const
{
    // A page may be a link to another page: the page it names is written, the link kept.
    return ULFileSystem::writeFileAtomically(m_filePath, encodedContents(text), error,
                                             ULFileSystem::LinkAtPath::Follow);
}

bool ULProjectItem::writeContentsWithin(const QString &text, const QString &root,
                                        ULError *error) const
{
    return ULFileSystem::writeFileAtomicallyWithin(m_filePath, encodedContents(text), root, error);
}

bool ULProjectItem::isSameFileAsItem(const ULProjectItem *other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    return ULFileSystem::standardizedPath(m_filePath) ==
           ULFileSystem::standardizedPath(other->m_filePath);
}

QString ULProjectItem::description() const
{
    return ULFormat(QStringLiteral("<ULProjectItem %@ (%ld)>"),
                    {m_title, qint64(ULSectionIndex(m_section))});
}
