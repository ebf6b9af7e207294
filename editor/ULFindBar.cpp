/*
 * Finds and replaces text in the page, working straight on the page view's text and selection.
 * Typing, the buttons and the keys caught by the event filter all lead to find(), which moves the
 * selection, and then to updateMatches(), which recounts the matches and refreshes the marks, the
 * count and the buttons. The selection itself is the current match: no index of it is stored, so
 * stepping and replacing start from wherever the caret is. Only incremental typing starts
 * elsewhere, from the position noted when the bar was last shown.
 */
#include "ULFindBar.h"

#include "ULAlert.h"
#include "ULCommandKeys.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Tab focus only: a click on the button leaves the keyboard in the field being typed in.
QPushButton *barButton(const QString &title, const QString &toolTip, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setToolTip(toolTip);
    button->setFont(ULTheme::systemFont(12));
    button->setFocusPolicy(Qt::TabFocus);
    button->setFixedHeight(22);
    return button;
}

} // namespace

ULFindBar::ULFindBar(ULPageTextView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setFont(ULTheme::systemFont(12));
    setStyleSheet(ULTheme::findBarStyleSheet());
    // The style sheet is built from the theme's colours, so it has to be made again when they
    // change.
    ULTheme::whenChanged(this, [this] {
        setStyleSheet(ULTheme::findBarStyleSheet());
        // The marks on the page carry their colour: a shown search marks them again.
        if (isVisible())
            updateMatches();
        update();
    });

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(ULLocalizedString(QStringLiteral("Rechercher")));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    ULCommandKeys::keepFromTyping(m_search);
    m_count = new QLabel(this);
    m_count->setMinimumWidth(56);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_previous =
        barButton(QStringLiteral("‹"), ULLocalizedString(QStringLiteral("Précédent")), this);
    m_next = barButton(QStringLiteral("›"), ULLocalizedString(QStringLiteral("Suivant")), this);
    m_close = barButton(QStringLiteral("×"), ULLocalizedString(QStringLiteral("Fermer")), this);
    for (QPushButton *small : {m_previous, m_next, m_close})
        small->setFixedWidth(28);

    m_replaceRow = new QWidget(this);
    m_replace = new QLineEdit(m_replaceRow);
    m_replace->setPlaceholderText(ULLocalizedString(QStringLiteral("Remplacer")));
    m_replace->installEventFilter(this);
    ULCommandKeys::keepFromTyping(m_replace);
    m_replaceButton =
        barButton(ULLocalizedString(QStringLiteral("Remplacer")), QString(), m_replaceRow);
    m_replaceAllButton =
        barButton(ULLocalizedString(QStringLiteral("Tout remplacer")), QString(), m_replaceRow);

    // Made without a parent: the column layout below takes it over in addLayout(). The replace
    // row's layout belongs to its own widget instead, so the whole row can be hidden at once.
    auto *findRow = new QHBoxLayout;
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->setSpacing(6);
    findRow->addWidget(m_search, 1);
    findRow->addWidget(m_count);
    findRow->addWidget(m_previous);
    findRow->addWidget(m_next);
    findRow->addWidget(m_close);

    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(6);
    replaceRow->addWidget(m_replace, 1);
    replaceRow->addWidget(m_replaceButton);
    replaceRow->addWidget(m_replaceAllButton);
    // Leaves the room of the close button (28) and the gap before it (6), so the replace row ends
    // under the "next" button.
    replaceRow->addSpacing(28 + 6);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(44, 6, 12, 7);
    rows->setSpacing(5);
    rows->addLayout(findRow);
    rows->addWidget(m_replaceRow);

    // textEdited comes from the user's typing and not from setText(), so filling the field from
    // the selection does not move the selection on the page.
    connect(m_search, &QLineEdit::textEdited, this, &ULFindBar::searchEdited);
    connect(m_previous, &QPushButton::clicked, this, &ULFindBar::findPrevious);
    connect(m_next, &QPushButton::clicked, this, &ULFindBar::findNext);
    connect(m_close, &QPushButton::clicked, this, &ULFindBar::dismiss);
    connect(m_replaceButton, &QPushButton::clicked, this, &ULFindBar::replace);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &ULFindBar::replaceAll);
    // An edit of the page can add, remove or shift matches. A hidden bar skips the work;
    // showFind() catches up when it opens.
    connect(m_view, &ULPageTextView::textDidChange, this, [this] {
        if (isVisible())
            updateMatches();
    });

    m_replaceRow->hide();
    hide();
}

// Opens the bar, or brings the keyboard back to it if it is already open. An open bar keeps its
// replace row even when plain find is asked for; a bar that was hidden shows the row only if
// `withReplace` is true.
void ULFindBar::showFind(bool withReplace)
{
    setReplaceShown(withReplace || (isVisible() && isReplaceShown()));
    // Read before show(), which would make it always false. Only a bar being opened takes its text
    // from the selection; an open one keeps what was typed.
    const bool wasHidden = isHidden();
    show();
    m_searchStart = m_view->selectedRange().location;
    // Qt's selectedText() puts a paragraph separator where a line ends, so a selection across
    // paragraphs is not taken as search text.
    if (wasHidden && m_view->textCursor().hasSelection() &&
        !m_view->textCursor().selectedText().contains(QChar::ParagraphSeparator))
        m_search->setText(m_view->textCursor().selectedText());
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
    updateMatches();
}

// Removes the marks and returns the keyboard to the page; the search text stays for the next time.
void ULFindBar::dismiss()
{
    hide();
    m_view->setHighlights(QStringLiteral("find"), {});
    m_view->setFocus(Qt::OtherFocusReason);
}

void ULFindBar::findNext()
{
    // With nothing to search for, the command opens the bar instead of beeping.
    if (m_search->text().isEmpty()) {
        showFind(false);
        return;
    }
    // Starting at the selection's end steps past the current match; starting at its beginning
    // would find the same one again.
    const ULTextRange selection = m_view->selectedRange();
    if (!find(selection.end(), false, true))
        ULAlert::beep();
    updateMatches();
}

void ULFindBar::findPrevious()
{
    if (m_search->text().isEmpty()) {
        showFind(false);
        return;
    }
    if (!find(m_view->selectedRange().location, true, true))
        ULAlert::beep();
    updateMatches();
}

// Sets the search text without moving the page's selection or opening the bar. An empty selection,
// or one across paragraphs, leaves the old search text in place.
void ULFindBar::useSelection()
{
    const QString selected = m_view->textCursor().selectedText();
    if (selected.isEmpty() || selected.contains(QChar::ParagraphSeparator))
        return;
    m_search->setText(selected);
    if (isVisible())
        updateMatches();
}

// Replaces the selection only if it is a match, then goes to the next one. With no match selected,
// the first press just finds one, so the writer sees what the second will change.
void ULFindBar::replace()
{
    const QString needle = m_search->text();
    if (needle.isEmpty())
        return;
    const ULTextRange selection = m_view->selectedRange();
    const QString selected = m_view->pageText().mid(selection.location, selection.length);
    if (selected.compare(needle, Qt::CaseInsensitive) == 0) {
        // The caret lands after the new text, so a replacement that contains the search text is
        // not found again at once: "chat" at 10 replaced by "chats" puts the caret at 15, where
        // findNext() starts.
        const QString replacement = m_replace->text();
        m_view->applyEdit(
            {selection, replacement, {selection.location + int(replacement.size()), 0}});
    }
    findNext();
}

void ULFindBar::replaceAll()
{
    const QString needle = m_search->text();
    // The cursor below edits the document directly, and Qt's read-only setting stops only the
    // user's editing in the widget, so it is checked here.
    if (needle.isEmpty() || m_view->isReadOnly())
        return;
    const QString text = m_view->pageText();
    QList<int> positions;
    // Each search resumes after the whole match, so matches never overlap and no edit touches
    // another's text: "aa" in "aaa" gives position 0 only.
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        positions.append(int(at));
    if (positions.isEmpty()) {
        ULAlert::beep();
        return;
    }
    // One step of the undo history for the whole replacement, made from the end so that the
    // positions still to do keep their place.
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        // Moving with KeepAnchor selects the match, and insertText() replaces what is selected.
        cursor.setPosition(*it);
        cursor.setPosition(*it + int(needle.size()), QTextCursor::KeepAnchor);
        cursor.insertText(m_replace->text(), ULPageTextView::pageCharFormat());
    }
    cursor.endEditBlock();
    updateMatches();
}

QString ULFindBar::searchText() const
{
    return m_search->text();
}

// setText() does not emit textEdited, so the search is run by hand, as if the text had been typed.
void ULFindBar::setSearchText(const QString &text)
{
    m_search->setText(text);
    searchEdited();
}

QString ULFindBar::replacementText() const
{
    return m_replace->text();
}

void ULFindBar::setReplacementText(const QString &text)
{
    m_replace->setText(text);
}

// Asks for the row's own hidden flag: isVisible() would be false whenever the whole bar is hidden.
bool ULFindBar::isReplaceShown() const
{
    return !m_replaceRow->isHidden();
}

int ULFindBar::matchCount() const
{
    return m_matchCount;
}

QLineEdit *ULFindBar::searchField() const
{
    return m_search;
}

// Sees the keys of both fields before they do; returning true keeps a handled key from the field.
// Return replaces in the replace field, where Shift makes no difference, and steps through the
// matches in the search field.
bool ULFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_search || watched == m_replace) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_replace)
                replace();
            else if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
        if (key->matches(QKeySequence::FindNext)) {
            findNext();
            return true;
        }
        if (key->matches(QKeySequence::FindPrevious)) {
            findPrevious();
            return true;
        }
        if (key->matches(QKeySequence::Replace)) {
            setReplaceShown(true);
            m_replace->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ULFindBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ULTheme::paperColor().darker(103));
    painter.fillRect(QRect(0, height() - 1, width(), 1), ULTheme::edgeColor(0.1));
}

// An emptied field leaves the page's selection alone. A failed search does not beep while typing;
// updateMatches() shows it in the field instead.
void ULFindBar::searchEdited()
{
    // Each letter typed searches again from where the search began, so the match grows in place.
    if (!m_search->text().isEmpty())
        find(m_searchStart, false, true);
    updateMatches();
}

// Selects the nearest match from `from` and scrolls to it, or returns false with the selection
// untouched. With `wrap`, a search that reaches one end goes on from the other.
bool ULFindBar::find(int from, bool backwards, bool wrap)
{
    const QString needle = m_search->text();
    if (needle.isEmpty())
        return false;
    const QString text = m_view->pageText();
    qsizetype at = -1;
    if (backwards) {
        // At 0 nothing lies before, and lastIndexOf() would read -1 as the end of the text,
        // wrapping even when `wrap` is false.
        if (from > 0)
            at = text.lastIndexOf(needle, from - 1, Qt::CaseInsensitive);
        if (at < 0 && wrap)
            at = text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    } else {
        at = text.indexOf(needle, from, Qt::CaseInsensitive);
        if (at < 0 && wrap)
            at = text.indexOf(needle, 0, Qt::CaseInsensitive);
    }
    if (at < 0)
        return false;
    m_view->setSelectedRange({int(at), int(needle.size())});
    m_view->ensureCursorVisible();
    return true;
}

// Brings all that the bar shows in line with the page and the search text. It must run after the
// selection has moved, since the current match is read from it.
void ULFindBar::updateMatches()
{
    const QString needle = m_search->text();
    QList<QTextEdit::ExtraSelection> marks;
    m_matchCount = 0;
    if (!needle.isEmpty()) {
        const QString text = m_view->pageText();
        QTextCharFormat found;
        found.setBackground(ULTheme::findMatchColor());
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
            ++m_matchCount;
            // Goes on counting without drawing: 600 matches give 500 marks and a count of 600.
            if (marks.size() >= MaximumHighlights)
                continue;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_view->document());
            mark.cursor.setPosition(int(at));
            mark.cursor.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
            mark.format = found;
            marks.append(mark);
        }
    }
    m_view->setHighlights(QStringLiteral("find"), marks);

    int current = 0;
    if (m_matchCount > 0) {
        const ULTextRange selection = m_view->selectedRange();
        const QString text = m_view->pageText();
        // A selection counts as the current match only if it has the needle's length and, case
        // aside, its text.
        if (selection.length == needle.size() &&
            text.mid(selection.location, selection.length).compare(needle, Qt::CaseInsensitive) ==
                0) {
            current = 1 + int(text.left(selection.location).count(needle, Qt::CaseInsensitive));
        }
    }
    // Shows "2/3" when the second of three matches is selected, "3" when none is, and nothing for
    // an empty search.
    m_count->setText(needle.isEmpty() ? QString()
                     : current > 0    ? QStringLiteral("%1/%2").arg(current).arg(m_matchCount)
                                      : QString::number(m_matchCount));
    const bool notFound = !needle.isEmpty() && m_matchCount == 0;
    // A style sheet rule that depends on a property is applied again only when the widget is
    // repolished, which is done just when the value flips.
    if (m_search->property("notFound").toBool() != notFound) {
        m_search->setProperty("notFound", notFound);
        m_search->style()->unpolish(m_search);
        m_search->style()->polish(m_search);
    }
    m_previous->setEnabled(m_matchCount > 0);
    m_next->setEnabled(m_matchCount > 0);
    m_replaceButton->setEnabled(m_matchCount > 0 && !m_view->isReadOnly());
    m_replaceAllButton->setEnabled(m_matchCount > 0 && !m_view->isReadOnly());
}

void ULFindBar::setReplaceShown(bool shown)
{
    m_replaceRow->setVisible(shown);
}
