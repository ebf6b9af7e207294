#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <deque>

// The block grammar: each trimmed line goes to the first rule that takes it, with paragraph,
// quote and code lines held until a later line or the end closes them. A block quote's lines are
// converted as a document of their own; that nesting is kept on an explicit stack rather than the
// call stack, so a line of thousands of ">" cannot exhaust the thread's stack.
class ULBlockConverter
{
public:
    // `joinLines`: the lines of a paragraph are joined into one, as CommonMark reads them,
    // instead of each line break being a break.
    explicit ULBlockConverter(QString &out, bool joinLines = false)
        : m_out(out), m_joinLines(joinLines)
    {
    }

    // Appends the blocks of `lines` (views that must outlive the call) to the output.
    void convert(QList<QStringView> lines);

    // Leading and trailing tabs and Unicode space separators removed; line ends stay.
    static QStringView trimmed(QStringView text);

private:
    enum class ListKind { None, Bulleted, Numbered };
    // What a line or the end still has to do once the quote that it closed is written.
    enum class Resume { Nothing, AfterFence, AfterEmptyLine, AfterOtherLine, AfterEnd };

    struct Level
    {
        QList<QStringView> lines;
        qsizetype next = 0;
        QList<QStringView> paragraph;
        QList<QStringView> quote;
        QList<QStringView> code;
        bool inCode = false;
        ListKind list = ListKind::None;
        Resume resume = Resume::Nothing;
        QStringView resumeLine;
    };

    void addLine(Level &level, QStringView line);
    void addOtherLine(Level &level, QStringView trimmedLine);
    // Returns true when the level has finished.
    bool resume(Level &level);
    bool finish(Level &level);
    // Opens the pending quote as a nested level; false when there is no quote pending.
    bool openQuote(Level &level, Resume then, QStringView line = QStringView());
    void flushParagraph(Level &level);
    void flushCode(Level &level);
    void closeList(Level &level);
    void openList(Level &level, ListKind kind, QStringView item = QStringView());

    QString &m_out;
    bool m_joinLines = false;
    std::deque<Level> m_levels;
};
