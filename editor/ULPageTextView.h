#pragma once

#include "ULMarkdownCommands.h"
#include "ULTextRange.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextEdit>

class QMouseEvent;
class ULCaretBlink;
class QTimer;
class ULFindBar;
class ULPageLinkFollower;
class ULSpellingUnderliner;
class ULWritingAids;

// The page text, drawn as a sheet of paper: a column of at most 720 points centred in the pane,
// never closer than 44 to either side, 32 above the first line, and a thin red margin line
// 16 to the left of the column. Plain text only: what is typed or pasted takes the page's font,
// ink and line height, and the Markdown stays visible as typed.
//
// Besides the editing of a text view it offers undo and redo (a format command is one step, and
// undoing it brings the old selection back), a find bar (Ctrl+F, Ctrl+H to replace, F3 / Ctrl+G
// for the next match) and continuous spell checking in the interface language.
//
// The text's size is the writer's, the same in every page of every window; the column widens
// and narrows with it so that a line holds as many words at every size. Two aids to writing
// at length can be switched on: typewriter scrolling, which keeps the caret's line at the same
// height of the view as the writer types, and a veil of paper over every paragraph but the
// caret's.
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
    // Whether the book's typography is set as the writer types (off unless chosen).
    static constexpr const char *TypingTypographyKey = "ULTypingTypography";
    // The share of the view's height above the caret's line while typewriter scrolling.
    static constexpr double TypewriterLine = 0.4;
    // How much of the paper's colour covers the paragraphs that are not the caret's.
    static constexpr double VeilOpacity = 0.6;

    explicit ULPageTextView(QWidget *parent = nullptr);
    ~ULPageTextView() override;

    // The page's paragraph style (a line height of 1.3) and its text attributes (the editor font,
    // no colour: the text is drawn in the palette's ink), for the whole text and what is typed.
    static QTextBlockFormat pageBlockFormat();
    static QTextCharFormat pageCharFormat();

    // Replaces the whole text, as loading a page does: the caret goes to the start, the view to
    // the top, and the undo history is cleared. Sends no textDidChange().
    void setPageText(const QString &text);
    // Shows the page known by `key` (its file): the page shown until now is kept, with its undo
    // history, its caret and its scroll, and a kept page whose text is still `text` comes back
    // as it was left, so that Ctrl+Z still undoes what was typed in it. Otherwise as above. An
    // empty key keeps nothing.
    //
    // At most KeptPages pages are kept besides the one shown, and KeptCharacters characters
    // between them (a page costs about 40 bytes a character once laid out); the page left the
    // longest ago goes first.
    static constexpr int KeptPages = 8;
    static constexpr int KeptCharacters = 2'000'000;
    void setPageText(const QString &text, const QString &key);
    QString pageKey() const;
    // The page's file was renamed or went away.
    void renameKeptPage(const QString &from, const QString &to);
    void forgetKeptPage(const QString &key);
    // The keys of the pages kept, the last left first.
    QStringList keptPages() const;
    // The text exactly as typed (no-break spaces and all), lines ended by line feeds.
    QString pageText() const;
    int textLength() const;
    // The words of the page's body, as ULMarkdown::wordCountOfMarkdown counts them; only the
    // lines changed since the last count are counted again.
    quint64 wordCount() const;

    ULTextRange selectedRange() const;
    void setSelectedRange(ULTextRange range);

    // Whether an edit may happen: not while the text is read-only.
    virtual bool shouldChangeText(ULTextRange range, const QString &replacement) const;
    // One edit as one undo step, with the page's attributes on the inserted text; undo selects
    // the old selection again and redo the new one. False when the edit was refused.
    bool applyEdit(const ULTextEdit &edit);

    // The current horizontal inset of the column (the margin line is drawn 16 to its left).
    int horizontalInset() const;
    // The column's width at this view's text size: ColumnWidth at the editor font's own size,
    // in proportion at the others.
    int columnWidth() const;

    // This view's text size (see ULTextSize). Changing it lays the text out again but changes no
    // character and adds no step to undo.
    int textSize() const;
    void setTextSize(int size);

    // The aids to writing at length: typewriter scrolling and the veil over the paragraphs
    // that are not the caret's.
    ULWritingAids *writingAids() const { return m_aids; }

    // The caret's blinking, which stops while the writer does nothing.
    ULCaretBlink *caretBlink() const { return m_blink; }

    // The typography set as the writer types, when TypingTypographyKey is on: the notebook's
    // language's rules (see ULTypingTypography). Each change is an undo step of its own, right
    // after the key's, so that Ctrl+Z gives back the text as typed first.
    void setTypingLanguage(const QString &language);

    bool isContinuousSpellCheckingEnabled() const;
    void setContinuousSpellCheckingEnabled(bool enabled);
    ULSpellingUnderliner *spelling() const;

    // The find bar that Ctrl+F shows; the editor view places it above the text.
    void setFindBar(ULFindBar *bar);
    ULFindBar *findBar() const;

    // The "[[Title]]" links of the text, and the signal that one is followed.
    ULPageLinkFollower *pageLinks() const { return m_pageLinks; }

    // Groups of extra highlights (spelling, find) that are drawn together.
    void setHighlights(const QString &group, const QList<QTextEdit::ExtraSelection> &list);

public slots:
    void undo();
    void redo();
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
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    struct SelectionPair
    {
        ULTextRange before;
        ULTextRange after;
    };
    struct KeptPage
    {
        QString key;
        QTextDocument *document = nullptr;
        QHash<int, SelectionPair> selections;
        int anchor = 0;
        int position = 0;
        int scroll = 0;
    };

    // A new empty document with the page's layout, owned by the view.
    QTextDocument *makeDocument();
    // Makes `doc` the view's text.
    void showDocument(QTextDocument *doc);
    // Shows a new document holding `text`, the caret at its start.
    void loadNewDocument(const QString &text);
    void trimKeptPages();
    // Makes undo and redo of the step just made (if it made one) select what was selected
    // before it and after it.
    void rememberStepSelections(int stepsBefore, ULTextRange before);

    // Told of the focus going and coming back, the text control starts its caret again.
    friend class ULCaretBlink;
    void restartCaret();
    void updateInset();
    bool forwardMarginMouseEvent(QMouseEvent *event);
    void showContextMenuForEvent(QContextMenuEvent *event);
    void contentsDidChange();
    void undoStepsChanged();

    ULSpellingUnderliner *m_spelling = nullptr;
    ULFindBar *m_findBar = nullptr;
    ULPageLinkFollower *m_pageLinks = nullptr;
    QHash<QString, QList<QTextEdit::ExtraSelection>> m_highlights;
    // The selections around each format command, by the undo step it created.
    QHash<int, SelectionPair> m_commandSelections;
    // The documents of the pages kept besides the one shown, the last left first.
    QObject *m_documents = nullptr;
    QList<KeptPage> m_kept;
    QString m_pageKey;
    int m_inset = -1;
    bool m_internalChange = false;
    // A left press in the margin, whose moves and release go to the text until it ends.
    bool m_marginPressed = false;
    // While a margin event (a click or the wheel) is handed to the text, whatever the text gives
    // back goes on up instead of round again.
    bool m_forwardingMouse = false;
    int m_textSize = 0;
    ULWritingAids *m_aids = nullptr;
    // A mouse button is down in the text: the caret follows the pointer, the page stays put.
    bool m_pointerHeld = false;
    // Wheel turns with Ctrl, gathered into whole steps of the text size.
    int m_sizeWheel = 0;
    ULCaretBlink *m_blink = nullptr;
    QString m_typingLanguage;
};
