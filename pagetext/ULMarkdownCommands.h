#pragma once

#include "ULTextRange.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One edit of the page text: replace `range` by `replacement`, then select `selection`.
struct ULTextEdit
{
    ULTextRange range;
    QString replacement;
    ULTextRange selection;
};

// The Markdown that the format commands insert or take away, as pure functions of a text and
// its selection. The editor view applies the edit they return as one undoable step; keeping
// them apart from the view lets a command be reasoned about (and fuzzed) without widgets.
class ULMarkdownCommands
{
public:
    ULMarkdownCommands() = delete;

    using LinesTransform = std::function<QString(const QStringList &lines)>;
    using PrefixMaker = std::function<QString(quint64 itemNumber)>;

    // Toggles a marker pair around the selection. nullopt when the selection holds nothing but
    // white space: there is nothing to wrap, and the caller sounds the alert.
    static std::optional<ULTextEdit> toggleWrap(const QString &text, ULTextRange selection,
                                                const QString &marker, const QString &placeholder);
    // Rewrites the whole lines that the selection touches.
    static ULTextEdit transformSelectedLines(const QString &text, ULTextRange selection,
                                             const LinesTransform &transform);
    // Toggles a line prefix: all non-empty lines marked lose the pattern's match; otherwise
    // every non-empty line loses any list or quote marker and gets the prefix for its number.
    static QString toggleLinePrefix(const QStringList &lines, const QString &pattern,
                                    const PrefixMaker &makePrefix);
    static QString toggleHeading(const QStringList &lines, int level);
    static ULTextEdit sceneBreak(const QString &text, ULTextRange selection);
    static ULTextEdit link(const QString &text, ULTextRange selection, const QString &placeholder);

    // The lines a selection touches: from the start of its first line to the end of its last,
    // the last line feed included; a selection ending just after a line feed stops there.
    static ULTextRange lineRange(const QString &text, ULTextRange selection);
    // The heading level carried by a button or menu item's tag, kept within 1 to 6.
    static int headingLevelForTag(int tag);

    // The white-space-and-line-break characters that a wrap trims from the selection's ends.
    static bool isWhiteSpaceOrNewline(QChar c);

    // The patterns of the three line-prefix commands.
    static const QString QuotePattern;
    static const QString BulletPattern;
    static const QString NumberPattern;
};
