/*
 * Edits a list of short texts as rounded tokens in one line, followed by a line edit for the text
 * being typed. Keys and focus changes of that editor pass through eventFilter(), edits arrive in
 * editorTextEdited(), and both lead typed text to addTokens(), where the delegate may alter it and
 * duplicates are dropped. A pause in typing runs requestCompletions(), and a picked completion
 * comes back through acceptCompletion(). The field paints the tokens from m_tokenRects, which
 * relayout() rebuilds with one entry per token, so a change to m_tokens needs relayout() before
 * the next paint or mouse hit.
 */
#include "ULTokenField.h"

#include "ULAccessibleWidgets.h"
#include "ULCommandKeys.h"
#include "ULTokenCompletionList.h"
#include "ULTokenFieldDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int TokenHeight = 18;
constexpr int TokenPadding = 8; // on each side of a token's text
constexpr int TokenSpacing = 4; // between two tokens, and before the typed text
constexpr int EditorMinimumWidth = 60;
constexpr int LeftMargin = 2;

} // namespace

ULTokenField::ULTokenField(QWidget *parent) : QWidget(parent)
{
    ULAccessibleWidgets::install();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);

    m_editor = new QLineEdit(this);
    m_editor->setFrame(false);
    m_editor->setFont(font());
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    applyEditorColors();
    m_editor->installEventFilter(this);
    ULCommandKeys::keepFromTyping(m_editor);
    // Focus given to the field goes to the editor, so the editor's focus events in eventFilter()
    // stand for the whole field.
    setFocusProxy(m_editor);
    // textEdited reports only edits by the user, so the clear() and setText() calls in this class
    // do not come back into editorTextEdited().
    connect(m_editor, &QLineEdit::textEdited, this, &ULTokenField::editorTextEdited);

    m_completionTimer = new QTimer(this);
    m_completionTimer->setSingleShot(true);
    m_completionTimer->setInterval(100);
    connect(m_completionTimer, &QTimer::timeout, this, &ULTokenField::requestCompletions);

    m_completions = new ULTokenCompletionList(this);
    connect(m_completions, &ULTokenCompletionList::completionChosen, this,
            &ULTokenField::acceptCompletion);

    relayout();
}

ULTokenField::~ULTokenField() = default;

QStringList ULTokenField::tokens() const
{
    return m_tokens;
}

// Replaces all tokens and drops any typed text. Entries are trimmed, and empty ones and repeats in
// another case are skipped: " Red", "red" and "" leave "Red". The field emits none of its own
// signals from here.
void ULTokenField::setTokens(const QStringList &tokens)
{
    hideCompletions();
    m_tokens.clear();
    for (const QString &token : tokens) {
        const QString trimmed = token.trimmed();
        if (!trimmed.isEmpty() && !m_tokens.contains(trimmed, Qt::CaseInsensitive))
            m_tokens.append(trimmed);
    }
    m_editor->clear();
    m_selectedToken = -1;
    updatePlaceholder();
    relayout();
    // The tokens are painted by the field itself: the old ones stay on screen until it is.
    update();
}

QString ULTokenField::typedText() const
{
    return m_editor->text();
}

// Turns the typed text into tokens, one per comma-separated part. The text is read and the editor
// cleared first, so that handlers of the signals sent by addTokens() see an empty editor.
void ULTokenField::commitTypedText()
{
    const QString text = m_editor->text();
    m_editor->clear();
    hideCompletions();
    if (!text.trimmed().isEmpty())
        addTokens(text.split(QLatin1Char(',')));
    else if (!text.isEmpty())
        emit textChanged();
}

// Null is accepted: tokens are then added as typed and no completions are offered.
void ULTokenField::setDelegate(ULTokenFieldDelegate *delegate)
{
    m_delegate = delegate;
}

ULTokenFieldDelegate *ULTokenField::delegate() const
{
    return m_delegate;
}

void ULTokenField::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    updatePlaceholder();
}

QString ULTokenField::placeholderText() const
{
    return m_placeholder;
}

void ULTokenField::setCompletionDelay(int milliseconds)
{
    m_completionTimer->setInterval(milliseconds);
}

int ULTokenField::completionDelay() const
{
    return m_completionTimer->interval();
}

bool ULTokenField::isCompletionListVisible() const
{
    return m_completions->isVisible();
}

// Hiding the list leaves its rows in place, so its visibility is checked before they are read.
QStringList ULTokenField::visibleCompletions() const
{
    return m_completions->isVisible() ? m_completions->completions() : QStringList();
}

int ULTokenField::highlightedCompletion() const
{
    return m_completions->isVisible() ? m_completions->highlighted() : -1;
}

int ULTokenField::selectedToken() const
{
    return m_selectedToken;
}

QRect ULTokenField::tokenRect(int index) const
{
    return index >= 0 && index < m_tokenRects.size() ? m_tokenRects.at(index) : QRect();
}

QSize ULTokenField::sizeHint() const
{
    return QSize(240, 22);
}

QSize ULTokenField::minimumSizeHint() const
{
    return QSize(EditorMinimumWidth, 22);
}

bool ULTokenField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        // True keeps the key from the editor; false lets it act there as usual.
        case QEvent::KeyPress:
            return handleEditorKey(static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            relayout();
            update();
            break;
        case QEvent::FocusOut: {
            // A context menu of the text takes the focus only for a moment: editing goes on.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
                break;
            commitTypedText();
            m_selectedToken = -1;
            relayout();
            update();
            emit editingFinished();
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The order counts: the comma first, then the completion keys, then the token keys. The helpers
// answer true when the key is used up, false when it goes straight to the editor, and nothing when
// the next stage may look at it.
bool ULTokenField::handleEditorKey(QKeyEvent *event)
{
    const bool listShown = m_completions->isVisible();
    const bool atStart = m_editor->cursorPosition() == 0 && !m_editor->hasSelectedText();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);

    // Whatever the keyboard layout, the comma ends a token.
    if (event->text() == QLatin1String(",")) {
        commitTypedText();
        return true;
    }
    if (const std::optional<bool> handled = handleCompletionKey(event, listShown))
        return *handled;
    if (const std::optional<bool> handled = handleTokenKey(event, atStart, modifiers))
        return *handled;
    if (m_selectedToken >= 0 && !event->text().isEmpty() && event->text().at(0).isPrint())
        selectToken(-1);
    return false;
}

std::optional<bool> ULTokenField::handleCompletionKey(QKeyEvent *event, bool listShown)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (listShown) {
            m_completions->moveHighlight(event->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
        if (event->key() == Qt::Key_Down && !m_editor->text().isEmpty()) {
            requestCompletions();
            return true;
        }
        return false;
    // One step per press: Escape closes the list, then drops the token selection, then goes to the
    // editor.
    case Qt::Key_Escape:
        if (listShown) {
            hideCompletions();
            return true;
        }
        if (m_selectedToken >= 0) {
            selectToken(-1);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a highlighted row is taken; with the list open but no row marked, the typed text
        // itself becomes the token.
        if (listShown && m_completions->highlighted() >= 0)
            acceptCompletion(m_completions->completions().at(m_completions->highlighted()));
        else
            commitTypedText();
        selectToken(-1);
        emit editingFinished();
        return true;
    case Qt::Key_Tab:
        // Make the token, then let the focus move on to the next view as usual.
        if (listShown && m_completions->highlighted() >= 0)
            acceptCompletion(m_completions->completions().at(m_completions->highlighted()));
        else
            commitTypedText();
        return false;
    default:
        return std::nullopt;
    }
}

std::optional<bool> ULTokenField::handleTokenKey(QKeyEvent *event, bool atStart,
                                                 Qt::KeyboardModifiers modifiers)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_selectedToken >= 0) {
            const int removed = m_selectedToken;
            removeToken(removed);
            selectToken(-1);
            return true;
        }
        // With the cursor before the typed text, Backspace takes the last token away without
        // selecting it first.
        if (event->key() == Qt::Key_Backspace && atStart && !m_tokens.isEmpty()) {
            removeToken(int(m_tokens.size()) - 1);
            return true;
        }
        return false;
    case Qt::Key_Left:
        // Shift+Left is left to the editor, which extends its text selection.
        if (modifiers & Qt::ShiftModifier)
            return std::nullopt;
        // With three tokens and the cursor at the start, Left selects 2, then 1, then 0 and stays
        // there; Right walks back and from 2 returns to the text.
        if (m_selectedToken > 0) {
            selectToken(m_selectedToken - 1);
            return true;
        }
        if (m_selectedToken == 0)
            return true;
        if (atStart && !m_tokens.isEmpty()) {
            selectToken(int(m_tokens.size()) - 1);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (m_selectedToken >= 0) {
            selectToken(m_selectedToken + 1 < m_tokens.size() ? m_selectedToken + 1 : -1);
            return true;
        }
        return false;
    case Qt::Key_Home:
        if (m_selectedToken < 0 && atStart && !m_tokens.isEmpty() && !modifiers) {
            selectToken(0);
            return true;
        }
        return std::nullopt;
    case Qt::Key_End:
        if (m_selectedToken >= 0) {
            selectToken(-1);
            m_editor->end(false);
            return true;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void ULTokenField::editorTextEdited(const QString &text)
{
    // Pasted text may hold several tags at once.
    if (text.contains(QLatin1Char(','))) {
        // For "red,blue,gr" the last comma is at 8: "red" and "blue" become tokens and "gr" stays
        // in the editor.
        const qsizetype last = text.lastIndexOf(QLatin1Char(','));
        const QString rest = text.mid(last + 1);
        // The rest goes in before addTokens(), whose relayout() measures the editor's text.
        m_editor->setText(rest);
        hideCompletions();
        addTokens(text.left(last).split(QLatin1Char(',')));
        // Started last, because hideCompletions() stops the timer.
        if (!rest.isEmpty())
            m_completionTimer->start();
        return;
    }
    selectToken(-1);
    relayout();
    emit textChanged();
    if (text.trimmed().isEmpty())
        hideCompletions();
    else
        m_completionTimer->start();
}

// Trims the candidates, passes them to the delegate if there is one, and appends from its answer
// what is not yet present in any letter case. With "Red" there and no delegate, " red", "Blue" and
// "blue" add only "Blue".
void ULTokenField::addTokens(const QStringList &candidates)
{
    QStringList proposed;
    for (const QString &candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty())
            proposed.append(trimmed);
    }
    if (proposed.isEmpty())
        return;
    const int index = int(m_tokens.size());
    const QStringList accepted =
        m_delegate ? m_delegate->tokenFieldShouldAddTokens(this, proposed, index) : proposed;
    bool changed = false;
    for (const QString &token : accepted) {
        const QString trimmed = token.trimmed();
        if (trimmed.isEmpty() || m_tokens.contains(trimmed, Qt::CaseInsensitive))
            continue;
        m_tokens.append(trimmed);
        changed = true;
    }
    // Tokens, placeholder and layout are in their new state before the signals go out, so a
    // handler reads the final list.
    updatePlaceholder();
    relayout();
    update();
    if (changed)
        emit tokensChanged();
    // Sent even when no token was added, because the callers have already changed the typed text.
    emit textChanged();
}

void ULTokenField::removeToken(int index)
{
    if (index < 0 || index >= m_tokens.size())
        return;
    m_tokens.removeAt(index);
    updatePlaceholder();
    relayout();
    update();
    emit tokensChanged();
    emit textChanged();
}

void ULTokenField::selectToken(int index)
{
    // An index out of range means no selection, so callers pass -1 to clear it.
    const int wanted = index >= 0 && index < m_tokens.size() ? index : -1;
    if (wanted == m_selectedToken)
        return;
    m_selectedToken = wanted;
    if (wanted >= 0)
        m_editor->deselect();
    relayout();
    update();
}

void ULTokenField::requestCompletions()
{
    const QString text = m_editor->text();
    // The timer can fire while a context menu holds the focus, since that focus change does not
    // stop it; the list then stays closed.
    if (!m_delegate || text.trimmed().isEmpty() || !m_editor->hasFocus()) {
        hideCompletions();
        return;
    }
    int selected = -1;
    const QStringList offered =
        m_delegate->tokenFieldCompletions(this, text, int(m_tokens.size()), &selected);
    if (offered.isEmpty()) {
        hideCompletions();
        return;
    }
    m_completions->showCompletions(offered, selected, this);
}

void ULTokenField::acceptCompletion(const QString &completion)
{
    // The typed beginning is replaced by the completion, which goes in whole: a comma in it does
    // not split it.
    m_editor->clear();
    hideCompletions();
    addTokens({completion});
    m_editor->setFocus(Qt::OtherFocusReason);
}

void ULTokenField::hideCompletions()
{
    // A pending request would open the list again after it was hidden.
    m_completionTimer->stop();
    m_completions->hide();
}

// Places tokens and editor in one row, then shifts the row left when it is too wide. In a 150 px
// field, token texts of 30 and 40 px give widths 46 and 56 at x 2 and 52, and the editor starts at
// 112. With nothing typed it takes 60, so the content is 172 wide; with the focus in the editor
// and no token selected the offset is 22, and the editor ends up at 90.
void ULTokenField::relayout()
{
    m_tokenRects.clear();
    const QFontMetrics metrics(font());
    int x = LeftMargin;
    const int top = (height() - TokenHeight) / 2;
    for (const QString &token : std::as_const(m_tokens)) {
        const int width = tokenWidth(token);
        m_tokenRects.append(QRect(x, top, width, TokenHeight));
        x += width + TokenSpacing;
    }
    const int textWidth = metrics.horizontalAdvance(m_editor->text()) + 12;
    const int editorWidth = qMax(EditorMinimumWidth, textWidth);
    const int contentWidth = x + editorWidth;

    // One line that scrolls instead of wrapping: while the field is being edited the typed text
    // stays in view; at rest the first tokens show.
    const bool editing = m_editor->hasFocus();
    int offset = 0;
    if (contentWidth > width()) {
        if (m_selectedToken >= 0) {
            const QRect selected = m_tokenRects.at(m_selectedToken);
            // Starts from the present scroll position, so the row moves only as far as needed to
            // bring the selected token into view.
            offset = qBound(0, m_scrollOffset, contentWidth - width());
            if (selected.left() - offset < 0)
                offset = selected.left() - LeftMargin;
            else if (selected.right() - offset > width())
                offset = selected.right() - width() + LeftMargin;
        } else if (editing) {
            offset = contentWidth - width();
        }
    }
    m_scrollOffset = qMax(0, offset);
    // Up to here the rectangles are in unscrolled positions; from now on they match the painted
    // field.
    for (QRect &rect : m_tokenRects)
        rect.translate(-m_scrollOffset, 0);
    const int editorX = x - m_scrollOffset;
    // The editor reaches at least to the field's right end, so a click in the empty space there
    // lands in it.
    m_editor->setGeometry(editorX, 0, qMax(editorWidth, width() - editorX), height());
}

int ULTokenField::tokenWidth(const QString &token) const
{
    return QFontMetrics(font()).horizontalAdvance(token) + 2 * TokenPadding;
}

// The gaps between tokens and the left margin give -1.
int ULTokenField::tokenAt(const QPoint &point) const
{
    for (int i = 0; i < m_tokenRects.size(); ++i) {
        if (m_tokenRects.at(i).contains(point))
            return i;
    }
    return -1;
}

void ULTokenField::updatePlaceholder()
{
    // The placeholder is for a field without tokens; otherwise it would show in the editor right
    // after them.
    m_editor->setPlaceholderText(m_tokens.isEmpty() ? m_placeholder : QString());
}

void ULTokenField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QPalette &colors = palette();
    auto pick = [](const QColor &chosen, const QColor &fallback) {
        return chosen.isValid() ? chosen : fallback;
    };
    const QColor ink = pick(m_colors.ink, colors.color(QPalette::Text));
    // Without colours of the window's own, tokens are tinted with the selection colour, which
    // every palette sets apart from its background.
    QColor tint = colors.color(QPalette::Highlight);
    tint.setAlpha(60);
    const QColor fill = pick(m_colors.fill, tint);
    const QColor border = pick(m_colors.border, colors.color(QPalette::Highlight));
    const QColor selectedFill = pick(m_colors.selectedFill, colors.color(QPalette::Highlight));
    if (m_colors.background.isValid()) {
        // Half a pixel inwards puts the 1 px pen on whole pixels, which keeps antialiased straight
        // lines sharp.
        const QRectF field = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(m_colors.outline.isValid() ? QPen(m_colors.outline, 1) : Qt::NoPen);
        painter.setBrush(m_colors.background);
        painter.drawRoundedRect(field, 3, 3);
        painter.setBrush(Qt::NoBrush);
    }
    for (int i = 0; i < m_tokenRects.size(); ++i) {
        const QRectF rect = QRectF(m_tokenRects.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        if (rect.right() < 0 || rect.left() > width())
            continue;
        QPainterPath path;
        path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        const bool selected = i == m_selectedToken;
        painter.fillPath(path, selected ? selectedFill : fill);
        painter.setPen(QPen(selected ? selectedFill.darker(115) : border, 1));
        painter.drawPath(path);
        painter.setPen(selected ? QColor(Qt::white) : ink);
        painter.drawText(rect, Qt::AlignCenter, m_tokens.at(i));
    }
}

void ULTokenField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ULTokenField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_editor->setFocus(Qt::MouseFocusReason);
        selectToken(tokenAt(event->position().toPoint()));
        if (m_selectedToken < 0)
            m_editor->end(false);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ULTokenField::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = tokenAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Editing a token: its text goes back into the typed text, and becomes a token again
    // when the user commits it.
    commitTypedText();
    // The index still names the same token, because commitTypedText() only appends.
    const QString text = m_tokens.at(index);
    // Dropped before the removal, because relayout() inside removeToken() looks up the selected
    // token's rectangle.
    selectToken(-1);
    removeToken(index);
    m_editor->setText(text);
    m_editor->selectAll();
    m_editor->setFocus(Qt::MouseFocusReason);
    // setText() does not run editorTextEdited(), so the layout is brought up to date here.
    relayout();
}

void ULTokenField::setColors(const Colors &colors)
{
    m_colors = colors;
    applyEditorColors();
    update();
}

void ULTokenField::applyEditorColors()
{
    QPalette palette = m_editor->palette();
    // The field paints the background itself, and an opaque editor would cover it.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, m_colors.ink.isValid()
                                         ? m_colors.ink
                                         : this->palette().color(QPalette::Text));
    palette.setColor(QPalette::PlaceholderText,
                     m_colors.faintInk.isValid()
                         ? m_colors.faintInk
                         : this->palette().color(QPalette::PlaceholderText));
    m_editor->setPalette(palette);
}

void ULTokenField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The editor holds a palette and font set by this class, so changes to the field's own are
    // copied over.
    if (event->type() == QEvent::PaletteChange && m_editor)
        applyEditorColors();
    if (event->type() == QEvent::FontChange && m_editor) {
        m_editor->setFont(font());
        relayout();
        update();
    }
}
