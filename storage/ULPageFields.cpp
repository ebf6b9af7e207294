#include "ULPageFields.h"

#include "ULBlanks.h"
#include "ULErrorCode.h"
#include "ULFileSystem.h"
#include "ULFrontMatter.h"
#include "ULLocalization.h"
#include "ULProject.h"
#include "ULProjectItem.h"
#include "ULTextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>

namespace {

constexpr QByteArrayView UTF8Mark("\xEF\xBB\xBF");

struct Line
{
    qsizetype begin = 0;
    qsizetype end = 0;  // where its content ends, before the line end
    qsizetype next = 0; // where the next line begins
    QByteArrayView content(const QByteArray &bytes) const
    {
        return QByteArrayView(bytes).sliced(begin, end - begin);
    }
    QByteArrayView terminator(const QByteArray &bytes) const
    {
        return QByteArrayView(bytes).sliced(end, next - end);
    }
};

// The line at `p`. Only CR LF counts as a line end besides LF, as when the block is read: a
// lone CR is part of the line.
Line lineAt(const QByteArray &bytes, qsizetype p)
{
    Line line;
    line.begin = p;
    const qsizetype lf = bytes.indexOf('\n', p);
    if (lf < 0) {
        line.end = line.next = bytes.size();
        return line;
    }
    line.next = lf + 1;
    line.end = lf > p && bytes.at(lf - 1) == '\r' ? lf - 1 : lf;
    return line;
}

// The key of a field line as the block's reader takes it; empty when the line is no field.
QString keyOfLine(QByteArrayView content)
{
    const qsizetype colon = content.indexOf(':');
    if (colon < 0)
        return QString();
    return ULTrimmedHorizontal(QString::fromUtf8(content.first(colon))).toString().toLower();
}

// The change on bytes where the block's marks are single ASCII bytes: UTF-8, with or without
// its mark, or the mixed Windows-1252 that older pages are read as. The new value goes in as
// UTF-8, which both readings take back as it was.
QByteArray withFieldInAsciiBytes(const QByteArray &bytes, const QString &key, const QString &value)
{
    const qsizetype start = bytes.startsWith(UTF8Mark) ? UTF8Mark.size() : 0;
    const QByteArray valueBytes = value.toUtf8();
    const Line opening = lineAt(bytes, start);
    const bool opens = opening.content(bytes) == "---" && opening.next > opening.end;

    // The block, its fields and its closing line.
    qsizetype closing = -1;
    qsizetype lastField = -1; // the line of the key, if any
    Line lastFieldLine;
    bool anyField = false;
    bool anyLine = false;
    if (opens) {
        for (qsizetype p = opening.next; p < bytes.size();) {
            const Line line = lineAt(bytes, p);
            if (line.content(bytes) == "---") {
                closing = p;
                break;
            }
            anyLine = true;
            const QString lineKey = keyOfLine(line.content(bytes));
            if (!lineKey.isEmpty()) {
                anyField = true;
                if (lineKey == key) {
                    lastField = p;
                    lastFieldLine = line;
                }
            }
            p = line.next;
        }
    }
    // Dashed lines around no field at all are the writer's text (scene breaks), no block.
    const bool hasBlock = closing >= 0 && (anyField || !anyLine);

    if (lastField >= 0 && hasBlock) {
        const QByteArrayView content = lastFieldLine.content(bytes);
        const qsizetype colon = content.indexOf(':');
        QByteArray rewritten = content.first(colon + 1).toByteArray();
        if (!valueBytes.isEmpty())
            rewritten += ' ' + valueBytes;
        QByteArray out = bytes;
        out.replace(lastFieldLine.begin, lastFieldLine.end - lastFieldLine.begin, rewritten);
        return out;
    }
    if (value.isEmpty())
        return bytes;
    if (hasBlock) {
        QByteArray eol = opening.terminator(bytes).toByteArray();
        QByteArray out = bytes;
        out.insert(closing, key.toUtf8() + ": " + valueBytes + eol);
        return out;
    }
    // No block yet: one in front, and the empty line after it that the reader skips, so that
    // the text under it reads exactly as before. Its line ends are the page's own.
    const qsizetype lf = bytes.indexOf('\n', start);
    const QByteArray eol = lf > start && bytes.at(lf - 1) == '\r' ? "\r\n" : "\n";
    QByteArray block = "---" + eol + key.toUtf8() + ": " + valueBytes + eol + "---" + eol + eol;
    QByteArray out = bytes;
    out.insert(start, block);
    return out;
}

struct WideEncoding
{
    QStringConverter::Encoding encoding;
    bool wide;
};

WideEncoding wideEncodingOf(const QByteArray &bytes)
{
    const auto starts = [&](QByteArrayView mark) { return bytes.startsWith(mark); };
    if (starts(QByteArrayView("\xFF\xFE\0\0", 4)))
        return {QStringConverter::Utf32LE, true};
    if (starts(QByteArrayView("\0\0\xFE\xFF", 4)))
        return {QStringConverter::Utf32BE, true};
    if (starts("\xFF\xFE"))
        return {QStringConverter::Utf16LE, true};
    if (starts("\xFE\xFF"))
        return {QStringConverter::Utf16BE, true};
    return {QStringConverter::Utf8, false};
}

QByteArray encodedWide(QStringConverter::Encoding encoding, const QString &text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

ULError unchangeableError()
{
    return ULError::system(EILSEQ);
}

} // namespace

QString ULPageFields::normalizedValue(const QString &value)
{
    QString out = value;
    for (QChar &c : out) {
        if (ULIsLineBreak(c))
            c = u' ';
    }
    return ULTrimmedHorizontal(out).toString();
}

qint64 ULPageFields::targetOfField(const QString &value)
{
    qint64 target = 0;
    bool any = false;
    for (const QChar c : value) {
        if (c.isDigit()) {
            if (target > 1'000'000'000)
                return 0;
            target = target * 10 + c.digitValue();
            any = true;
        } else if (ULIsHorizontalSpace(c) || c == u'.' || c == u'\u202F') {
            continue; // "2 500", "2.500"
        } else if (any) {
            break; // "3000 mots"
        } else {
            return 0;
        }
    }
    return target;
}

std::optional<QByteArray> ULPageFields::withField(const QByteArray &bytes, const QString &key,
                                                  const QString &value, ULError *error)
{
    const QString clean = normalizedValue(value);
    const bool utf8 = ULTextEncoding::decodeUTF8(bytes).has_value();
    const WideEncoding wide =
        utf8 ? WideEncoding{QStringConverter::Utf8, false} : wideEncodingOf(bytes);
    if (!wide.wide) {
        if (bytes.contains('\0')) {
            ULSetError(error, unchangeableError());
            return std::nullopt;
        }
        return withFieldInAsciiBytes(bytes, key, clean);
    }
    // A UTF-16 or UTF-32 page: changed as UTF-8 and encoded back, which is only the same file
    // where its bytes read back to themselves.
    const QString text = ULTextEncoding::decodeDetected(bytes);
    if (encodedWide(wide.encoding, text) != bytes) {
        ULSetError(error, unchangeableError());
        return std::nullopt;
    }
    const QByteArray changed = withFieldInAsciiBytes(text.toUtf8(), key, clean);
    return encodedWide(wide.encoding, QString::fromUtf8(changed));
}

bool ULPageFields::writeField(const QString &path, const QString &root, const QString &key,
                              const QString &value, ULError *error)
{
    if (!ULFileSystem::resolvesInside(path, root)) {
        ULSetError(error, ULError::program(
                              ULErrorCode::OutsideNotebook,
                              ULLocalizedString(QStringLiteral(
                                  "La page mène hors du carnet : elle n'est pas changée."))));
        return false;
    }
    QByteArray bytes;
    if (!ULFileSystem::readFile(path, &bytes, error))
        return false;
    const std::optional<QByteArray> changed = withField(bytes, key, value, error);
    if (!changed)
        return false;
    if (*changed == bytes)
        return true;
    return ULFileSystem::writeFileAtomicallyWithin(path, *changed, root, error);
}

namespace ULPageStatuses {

namespace {
const QString Key = QStringLiteral("statuts");
}

QStringList defaultStatuses()
{
    // Words of the notebook's pages, not of the interface: the same in every language.
    return {QStringLiteral("idée"), QStringLiteral("premier jet"), QStringLiteral("à relire"),
            QStringLiteral("fini")};
}

QStringList fromField(const QString &value)
{
    const QStringList statuses = ULProjectItem::tagsFromString(value);
    return statuses.isEmpty() ? defaultStatuses() : statuses;
}

QString fieldFromList(const QStringList &statuses)
{
    return ULProjectItem::stringFromTags(statuses);
}

QStringList ofNotebook(const QString &folder)
{
    const std::optional<ULFrontMatter::Fields> fields = ULProject::metadataOfNotebook(folder);
    return fromField(fields ? fields->value(Key) : QString());
}

bool write(const QString &folder, const QStringList &statuses, ULError *error)
{
    return ULPageFields::writeField(ULProject::metadataPathForFolder(folder), folder, Key,
                                    fieldFromList(statuses), error);
}

} // namespace ULPageStatuses
