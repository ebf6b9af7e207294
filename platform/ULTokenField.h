#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QTimer;
class ULTokenCompletionList;
class ULTokenFieldDelegate;

// A one-line field of tokens drawn as rounded labels, with the text being typed after them.
// Typed text becomes a token on a comma, Return or Tab and when the field loses the focus;
// Backspace at the start of the text removes the last token; Left at the start selects tokens,
// which Backspace or Delete then remove; a double click puts a token back into the text to edit.
// While the user types, a list of completions supplied by the delegate appears under the field.
//
// Signals follow the desktop text fields: textChanged() for every change the user makes (typing
// or tokens added or removed), editingFinished() when the user is done (Return, or the focus
// leaves the field). Setting the tokens from code sends neither.
class ULTokenField : public QWidget
{
    Q_OBJECT

public:
    // What the tokens and the typed text are drawn with. Each colour left invalid comes from
    // the field's palette, so the field fits any window that sets none.
    struct Colors
    {
        QColor ink;
        QColor faintInk;
        QColor fill;
        QColor border;
        QColor selectedFill;
        // The field's own ground and outline, so that it reads as a place to type; left
        // invalid, the field is drawn over its parent's ground.
        QColor background = QColor();
        QColor outline = QColor();
    };

    explicit ULTokenField(QWidget *parent = nullptr);
    ~ULTokenField() override;

    void setColors(const Colors &colors);

    // The tokens, without the text still being typed.
    QStringList tokens() const;
    void setTokens(const QStringList &tokens);
    // The text typed after the last token and not yet made a token.
    QString typedText() const;
    // Makes the typed text a token now, as a comma would.
    void commitTypedText();

    // Not owned; may be null.
    void setDelegate(ULTokenFieldDelegate *delegate);
    ULTokenFieldDelegate *delegate() const;

    void setPlaceholderText(const QString &text);
    QString placeholderText() const;
    // Pause between a keystroke and the completion request, in milliseconds.
    void setCompletionDelay(int milliseconds);
    int completionDelay() const;

    // The completion list, while it is shown: the offered texts and the highlighted row (-1).
    bool isCompletionListVisible() const;
    QStringList visibleCompletions() const;
    int highlightedCompletion() const;
    // The token selected with the arrow keys or a click, or -1.
    int selectedToken() const;
    // Where a token is drawn, in the field's coordinates (for clicks in tests).
    QRect tokenRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged();
    void tokensChanged();
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyEditorColors();
    bool handleEditorKey(QKeyEvent *event);
    // The keys of the completion list (arrows, Escape, Return, Tab) and those that select or
    // remove tokens; no value when the key is not theirs to answer.
    std::optional<bool> handleCompletionKey(QKeyEvent *event, bool listShown);
    std::optional<bool> handleTokenKey(QKeyEvent *event, bool atStart,
                                       Qt::KeyboardModifiers modifiers);
    void editorTextEdited(const QString &text);
    void addTokens(const QStringList &candidates);
    void removeToken(int index);
    void selectToken(int index);
    void requestCompletions();
    void acceptCompletion(const QString &completion);
    void hideCompletions();
    void relayout();
    int tokenWidth(const QString &token) const;
    int tokenAt(const QPoint &point) const;
    void updatePlaceholder();

    QStringList m_tokens;
    QString m_placeholder;
    Colors m_colors;
    QLineEdit *m_editor = nullptr;
    QTimer *m_completionTimer = nullptr;
    ULTokenCompletionList *m_completions = nullptr;
    ULTokenFieldDelegate *m_delegate = nullptr;
    QList<QRect> m_tokenRects;
    int m_selectedToken = -1;
    int m_scrollOffset = 0;
};
