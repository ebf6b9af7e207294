#pragma once

#include "ULMarkdownCommands.h"
#include "ULTextRange.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextEdit>

class QMouseEvent;
class ULFindBar;
class ULSpellingUnderliner;

// The page text, drawn as a sheet of paper: a column of at most 720 points centred in the pane,
// never closer than 44 to either side, 32 above the first line, and a thin red margin line
// 16 to the left of the column. Plain text only: what is typed or pasted takes the page's font,
// ink and line height, and the Markdown stays visible as typed.
//
// Besides the editing of a text view it offers undo and redo (a format command is one step, and
// undoing it brings the old selection back), a find bar (Ctrl+F, Ctrl+H to replace, F3 / Ctrl+G
// for the next match) and continuous spell checking in the interface language.
class ULPageTextView : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int ColumnWidth = 720;
    static constexpr int MinimumInset = 44;
    static constexpr int TopInset = 32;
    // The text container's own margin inside the column, on each side.
    static constexpr int LinePadding = 5;
    static constexpr const char *SpellCheckingKey = "ULContinuousSpellChecking";

    explicit ULPageTextView(QWidget *parent = nullptr);
    ~ULPageTextView() override;

    // The page's paragraph style (a line height of 1.3) and its text attributes (the editor font,
    // no colour: the text is drawn in the palette's ink), for the whole text and what is typed.
    static QTextBlockFormat pageBlockFormat();
    static QTextCharFormat pageCharFormat();

    // Replaces the whole text, as loading a page does: the caret goes to the start, the view to
    // the top, and the undo history is cleared. Sends no textDidChange().
    void setPageText(const QString &text);
    // The text exactly as typed (no-break spaces and all), lines ended by line feeds.
    QString pageText() const;
    int textLength() const;
    // The words of the page's body, as ULMarkdown::wordCountOfMarkdown counts them; only the
    // lines changed since the last count are counted again.
    quint64 wordCount() const;

    ULTextRange selectedRange() const;
    void setSelectedRange(ULTextRange range);
    void scrollRangeToVisible(ULTextRange range);

    // Whether an edit may happen: not while the text is read-only.
    virtual bool shouldChangeText(ULTextRange range, const QString &replacement) const;
    // One edit as one undo step, with the page's attributes on the inserted text; undo selects
    // the old selection again and redo the new one. False when the edit was refused.
    bool applyEdit(const ULTextEdit &edit);

    // The current horizontal inset of the column (the margin line is drawn 16 to its left).
    int horizontalInset() const;

    bool isContinuousSpellCheckingEnabled() const;
    void setContinuousSpellCheckingEnabled(bool enabled);
    ULSpellingUnderliner *spelling() const;

    // The find bar that Ctrl+F shows; the editor view places it above the text.
    void setFindBar(ULFindBar *bar);
    ULFindBar *findBar() const;

    // Groups of extra highlights (spelling, find) that are drawn together.
    void setHighlights(const QString &group, const QList<QTextEdit::ExtraSelection> &list);

public slots:
    void undo();
    void redo();
    void showFindBar();
    void showFindAndReplaceBar();
    void findNext();
    void findPrevious();
    void useSelectionForFind();
    // The menu's find items, by their tag: 1 find, 12 find and replace, 2 next, 3 previous,
    // 7 use the selection.
    void performFindPanelAction(QObject *sender = nullptr);
    void toggleContinuousSpellChecking();
    // Selects the next misspelled word after the caret, anywhere in the page.
    void checkSpelling();

    // Menu items answered here: undo and redo while there is something to undo or redo, cut and
    // copy with a selection, the check mark of continuous spell checking.
    Q_INVOKABLE bool validateMenuItem(QAction *item);

signals:
    // A change of the characters made by the user, a command, undo or redo; never by loading a
    // page or by the page's own layout.
    void textDidChange();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Inserts at the cursor, in the page's character format, every new paragraph in its block
    // format.
    void insertPageText(QTextCursor &cursor, const QString &text);
    void applyTheme();
    struct SelectionPair
    {
        ULTextRange before;
        ULTextRange after;
    };

    void updateInset();
    void paintMargins(QPaintEvent *event);
    bool forwardMarginMouseEvent(QMouseEvent *event);
    void showContextMenuForEvent(QContextMenuEvent *event);
    void contentsDidChange();
    void undoStepsChanged();
    void linesDidChange(int from, int charsRemoved, int charsAdded);
    // How many lines at the start of the page are its front matter (0 without one).
    int frontMatterLineCount() const;

    ULSpellingUnderliner *m_spelling = nullptr;
    ULFindBar *m_findBar = nullptr;
    QHash<QString, QList<QTextEdit::ExtraSelection>> m_highlights;
    // The selections around each format command, by the undo step it created.
    QHash<int, SelectionPair> m_commandSelections;
    int m_inset = -1;
    bool m_internalChange = false;
    // A left press in the margin, whose moves and release go to the text until it ends.
    bool m_marginPressed = false;
    // While a margin event (a click or the wheel) is handed to the text, whatever the text gives
    // back goes on up instead of round again.
    bool m_forwardingMouse = false;
};
