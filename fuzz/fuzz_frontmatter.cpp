// The front-matter reader on any text, and the writer's output read back: the body comes back
// exactly, with fields or without, and the fields as the writer is documented to change them
// (line breaks in values become blanks, values are trimmed). Any bytes read as a page and saved
// back as UTF-8 read as the same text.
#include "FuzzSupport.h"
#include "ULFrontMatter.h"
#include "ULTextEncoding.h"

#include <QSet>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontal(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isHorizontalSpace(s.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// What a value becomes after a trip through the writer and the reader.
QString written(QString value)
{
    for (QChar &c : value) {
        if (isLineBreak(c))
            c = u' ';
    }
    return trimmedHorizontal(value);
}

// The reader turns CR LF into LF once, over the whole text.
QString normalized(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = UlFuzz::textFromBytes(data, size);
    QString body;
    QStringList keys;
    const ULFrontMatter::Fields fields = ULFrontMatter::fieldsFromString(text, &body, &keys);

    UL_FUZZ_CHECK(keys.size() == fields.size());
    UL_FUZZ_CHECK(keys.size() == QSet<QString>(keys.begin(), keys.end()).size());
    for (const QString &key : std::as_const(keys)) {
        UL_FUZZ_CHECK(fields.contains(key));
        UL_FUZZ_CHECK(!key.isEmpty() && !key.contains(u':') && !key.contains(u'\n'));
        UL_FUZZ_CHECK(trimmedHorizontal(key) == key);
        const QString value = fields.value(key);
        UL_FUZZ_CHECK(!value.contains(u'\n') && trimmedHorizontal(value) == value);
    }
    if (!normalized(text).startsWith(QStringLiteral("---\n")))
        UL_FUZZ_CHECK(fields.isEmpty() && body == normalized(text));
    // Without a field, only an empty block is a block: any other text stays whole.
    if (fields.isEmpty() && !normalized(text).startsWith(QStringLiteral("---\n---")))
        UL_FUZZ_CHECK(body == normalized(text));

    // The fields and body that were read, written and read again.
    QString body2;
    QStringList keys2;
    const ULFrontMatter::Fields fields2 = ULFrontMatter::fieldsFromString(
        ULFrontMatter::stringWithKeys(keys, fields, body), &body2, &keys2);
    UL_FUZZ_CHECK(body2 == normalized(body));
    UL_FUZZ_CHECK(keys2.size() <= keys.size());
    for (const QString &key : std::as_const(keys)) {
        const QString key2 = key.toLower();
        UL_FUZZ_CHECK(fields2.contains(key2));
        if (key2 == key)
            UL_FUZZ_CHECK(fields2.value(key) == written(fields.value(key)));
    }

    // Any text as the body of a written block comes back exactly, but for its CR LF pairs.
    const QStringList ownKeys{QStringLiteral("type"), QStringLiteral("tags")};
    const ULFrontMatter::Fields own{{QStringLiteral("type"), QStringLiteral("note")},
                                    {QStringLiteral("tags"), text.left(64)}};
    QString body3;
    QStringList keys3;
    const ULFrontMatter::Fields fields3 = ULFrontMatter::fieldsFromString(
        ULFrontMatter::stringWithKeys(ownKeys, own, text), &body3, &keys3);
    UL_FUZZ_CHECK(body3 == normalized(text));
    UL_FUZZ_CHECK(keys3 == ownKeys);
    UL_FUZZ_CHECK(fields3.value(QStringLiteral("tags")) == written(text.left(64)));

    // Any text as a page without fields: the text alone, or behind an empty block when it
    // would read as one.
    QString body4;
    QStringList keys4;
    const QString alone = ULFrontMatter::stringWithKeys({}, {}, text);
    const ULFrontMatter::Fields fields4 = ULFrontMatter::fieldsFromString(alone, &body4, &keys4);
    UL_FUZZ_CHECK(body4 == normalized(text) && fields4.isEmpty() && keys4.isEmpty());
    UL_FUZZ_CHECK(alone == text || alone == QStringLiteral("---\n---\n") + text);

    // Bytes without a UTF-16 or UTF-32 mark: UTF-8 where they are, Windows-1252 elsewhere.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool marked = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
                        bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4));
    if (!marked) {
        const QString page = ULTextEncoding::decodePage(bytes);
        if (!page.startsWith(QChar(0xFEFF)))
            UL_FUZZ_CHECK(ULTextEncoding::decodePage(page.toUtf8()) == page);
        if (!bytes.contains("\xEF\xBF\xBD"))
            UL_FUZZ_CHECK(!page.contains(QChar(QChar::ReplacementCharacter)));
    }
    return 0;
}
