#pragma once

#include <QString>

// Builds one paragraph of Markdown from runs of text, each plain, italic, bold or both, as the
// word processors' files hold them: neighbouring runs of one style are joined, and the marks
// sit inside the blanks so that a reader of Markdown takes them for emphasis.
class ULMarkdownRuns
{
public:
    void add(const QString &text, bool italic, bool bold);
    // Text that is already Markdown (a footnote reference), outside any emphasis.
    void addMarkdown(const QString &markdown);
    bool isEmpty() const { return m_plain.trimmed().isEmpty() && m_markdown.isEmpty(); }
    // The paragraph, its runs closed; the builder is empty again after.
    QString takeMarkdown();
    QString plain() const { return m_plain; }

    // The paragraph's start escaped where Markdown would read it as a heading, a quote, a list
    // or a table.
    static QString guardedStart(QString markdown);
    // Characters that Markdown would read as marks, escaped.
    static QString escaped(const QString &text);

private:
    void flush();

    QString m_markdown;
    QString m_plain;
    QString m_pending;
    bool m_italic = false;
    bool m_bold = false;
};
