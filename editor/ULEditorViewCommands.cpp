// The format commands of the editor view: each reads the text and selection afresh, computes
// its edit and applies it as one undoable step.
#include "ULEditorView.h"

#include "ULAlert.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULMarkdownCommands.h"
#include "ULPageTextView.h"

#include <QAction>

namespace {

// Finds the number a command's sender carries, such as the level of a heading button. An unset
// property comes back as an invalid QVariant, so the search goes on to the next name and then to
// the action's data. A null sender, or one with no number anywhere, gives 0.
int tagOf(QObject *sender)
{
    if (!sender)
        return 0;
    // The format bar's buttons carry "tag", the menu's items "ulTag" and their data.
    for (const char *name : {"tag", "ulTag"}) {
        const QVariant tag = sender->property(name);
        if (tag.isValid())
            return tag.toInt();
    }
    if (auto *action = qobject_cast<QAction *>(sender))
        return action->data().toInt();
    return 0;
}

// The three operations behind most format commands, each one undoable edit.
void toggleWrapWithMarker(ULEditorView *editor, const QString &marker, const QString &placeholder)
{
    // An empty result means there is nothing to apply: the command beeps and leaves the page as it
    // was.
    const std::optional<ULTextEdit> edit = ULMarkdownCommands::toggleWrap(
        editor->textView()->pageText(), editor->textView()->selectedRange(), marker, placeholder);
    if (!edit) {
        ULAlert::beep();
        return;
    }
    editor->replaceRange(edit->range, edit->replacement, edit->selection);
}

// Carries the commands that work on lines rather than on the exact selection: the transform gets
// the lines as a list and returns the new ones, and the edit that results also says what to select
// afterwards.
void transformSelectedLines(ULEditorView *editor,
                            const ULMarkdownCommands::LinesTransform &transform)
{
    const ULTextEdit edit = ULMarkdownCommands::transformSelectedLines(
        editor->textView()->pageText(), editor->textView()->selectedRange(), transform);
    editor->replaceRange(edit.range, edit.replacement, edit.selection);
}

void toggleLinePrefixMatching(ULEditorView *editor, const QString &pattern,
                              const ULMarkdownCommands::PrefixMaker &makePrefix)
{
    // The captures are references to the caller's arguments, often temporaries, so this lambda
    // must not be kept beyond the call.
    transformSelectedLines(editor, [&pattern, &makePrefix](const QStringList &lines) {
        return ULMarkdownCommands::toggleLinePrefix(lines, pattern, makePrefix);
    });
}

void formatHeadingLevel(ULEditorView *editor, int level)
{
    // The sender's tag is mapped to a level first, so a sender without one passes 0 through the
    // same mapping.
    const int wanted = ULMarkdownCommands::headingLevelForTag(level);
    transformSelectedLines(editor, [wanted](const QStringList &lines) {
        return ULMarkdownCommands::toggleHeading(lines, wanted);
    });
}

} // namespace

// The way to the page for the commands here. If the text view refuses the edit, the focus stays
// where it is and the caller gets false; otherwise the keyboard goes back to the text, with
// `selecting` as the new selection.
bool ULEditorView::replaceRange(ULTextRange range, const QString &string, ULTextRange selecting)
{
    if (!m_textView->applyEdit({range, string, selecting}))
        return false;
    m_textView->setFocus(Qt::OtherFocusReason);
    return true;
}

// Only the placeholder is localized; the marker is Markdown syntax and stays the same in every
// language.
void ULEditorView::formatBold(QObject *)
{
    toggleWrapWithMarker(this, QStringLiteral("**"),
                         ULLocalizedString(QStringLiteral("texte en gras")));
}

void ULEditorView::formatItalic(QObject *)
{
    toggleWrapWithMarker(this, QStringLiteral("_"),
                         ULLocalizedString(QStringLiteral("texte en italique")));
}

void ULEditorView::formatStrikethrough(QObject *)
{
    toggleWrapWithMarker(this, QStringLiteral("~~"),
                         ULLocalizedString(QStringLiteral("texte barré")));
}

void ULEditorView::formatHeading(QObject *sender)
{
    formatHeadingLevel(this, tagOf(sender));
}

void ULEditorView::formatQuote(QObject *)
{
    toggleLinePrefixMatching(this, ULMarkdownCommands::QuotePattern,
                             [](quint64) { return QStringLiteral("> "); });
}

void ULEditorView::formatBulletList(QObject *)
{
    toggleLinePrefixMatching(this, ULMarkdownCommands::BulletPattern,
                             [](quint64) { return QStringLiteral("- "); });
}

void ULEditorView::formatNumberedList(QObject *)
{
    // Unlike the quote and bullet makers, this one uses the number it is given: 3 makes the prefix
    // "3. ".
    toggleLinePrefixMatching(this, ULMarkdownCommands::NumberPattern, [](quint64 number) {
        return ULFormat(QStringLiteral("%lu. "), {QVariant::fromValue(number)});
    });
}

// A scene break always yields an edit, so there is no beep here, unlike the wrapping commands.
void ULEditorView::formatSeparator(QObject *)
{
    const ULTextEdit edit =
        ULMarkdownCommands::sceneBreak(m_textView->pageText(), m_textView->selectedRange());
    replaceRange(edit.range, edit.replacement, edit.selection);
}

void ULEditorView::formatLink(QObject *)
{
    const ULTextEdit edit =
        ULMarkdownCommands::link(m_textView->pageText(), m_textView->selectedRange(),
                                 ULLocalizedString(QStringLiteral("texte du lien")));
    replaceRange(edit.range, edit.replacement, edit.selection);
}

// Tells whether the item can be used now, and sets the check mark of the preview item on the way.
// With no item, the answer depends only on the view not being hidden.
bool ULEditorView::validateMenuItem(QAction *item)
{
    if (!item)
        return !isHidden();
    // The "ulAction" property names the command; the object name stands in when it is missing or
    // empty.
    QString action = item->property("ulAction").toString();
    if (action.isEmpty())
        action = item->objectName();
    if (action == QLatin1String("togglePreview") || action == QLatin1String("togglePreview:")) {
        item->setCheckable(true);
        item->setChecked(m_previewVisible);
    }
    // A read-only page takes no format command.
    if (action.startsWith(QLatin1String("format")) && isReadOnly())
        return false;
    return !isHidden();
}
