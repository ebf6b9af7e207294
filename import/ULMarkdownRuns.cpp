/*
 * Turns runs of styled text into one escaped Markdown paragraph. Runs gather in a pending buffer
 * while their style stays the same; a change of style, ready-made Markdown or the final take
 * closes the buffer into the output with its marks. The raw text is kept alongside until the take
 * empties both.
 */
#include "ULMarkdownRuns.h"

#include <QRegularExpression>

QString ULMarkdownRuns::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'*' || c == u'_' || c == u'`' || c == u'[' || c == u'<')
            out += u'\\';
        out += c;
    }
    return out;
}

void ULMarkdownRuns::add(const QString &text, bool italic, bool bold)
{
    if (text.isEmpty())
        return;
    // A run of blanks takes the style around it, so that "*a* *b*" stays "*a b*".
    if (text.trimmed().isEmpty() && !m_pending.isEmpty()) {
        m_pending += text;
        m_plain += text;
        return;
    }
    if (!m_pending.isEmpty() && (italic != m_italic || bold != m_bold))
        flush();
    m_italic = italic;
    m_bold = bold;
    m_pending += text;
    m_plain += text;
}

void ULMarkdownRuns::addMarkdown(const QString &markdown)
{
    // Closes the pending run first, so that the text lands after it and outside its marks; the
    // plain text does not receive it.
    flush();
    m_markdown += markdown;
}

void ULMarkdownRuns::flush()
{
    if (m_pending.isEmpty())
        return;
    const QString mark = m_italic && m_bold ? QStringLiteral("***")
                         : m_bold           ? QStringLiteral("**")
                         : m_italic         ? QStringLiteral("*")
                                            : QString();
    qsizetype begin = 0;
    qsizetype end = m_pending.size();
    while (begin < end && m_pending.at(begin).isSpace())
        ++begin;
    while (end > begin && m_pending.at(end - 1).isSpace())
        --end;
    if (mark.isEmpty() || begin == end) {
        // No marks for unstyled text, nor for blanks alone, where they would enclose no word.
        m_markdown += escaped(m_pending);
    } else {
        m_markdown += m_pending.left(begin) + mark + escaped(m_pending.mid(begin, end - begin)) +
                      mark + m_pending.mid(end);
    }
    m_pending.clear();
}

QString ULMarkdownRuns::takeMarkdown()
{
    flush();
    QString out = m_markdown;
    m_markdown.clear();
    m_plain.clear();
    m_italic = m_bold = false;
    // Line breaks inside a paragraph are a Markdown hard break; blanks at the ends go.
    out = out.trimmed();
    // Done after the escaping in flush, which would otherwise double the added backslash.
    out.replace(u'\n', QStringLiteral("\\\n"));
    return guardedStart(out);
}

QString ULMarkdownRuns::guardedStart(QString out)
{
    static const QRegularExpression opener(
        QStringLiteral(R"(^(#|>|[-+=|](\s|$)|\d{1,9}[.)](\s|$)))"));
    if (!opener.match(out).hasMatch())
        return out;
    // For a numbered start the backslash goes after the digits: "12. May" becomes "12\. May",
    // while "# x" becomes "\# x".
    qsizetype at = 0;
    while (at < out.size() && out.at(at).isDigit())
        ++at;
    out.insert(at, u'\\');
    return out;
}
