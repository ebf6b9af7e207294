/*
 * Carries out the edit, find and spelling commands on the page shown, and says which of them can
 * be used now. Undo and redo let QTextEdit change the text, then look up m_commandSelections by
 * undo step count to bring back the selection; pasted text enters that record through
 * rememberStepSelections. The context menu starts from Qt's standard one, sends its undo and redo
 * to the methods here, and adds corrections from m_spelling, page links and the spelling switch.
 */
#include "ULPageTextView.h"
#include "ULPageTextViewParts.h"

#include "ULAlert.h"
#include "ULFindBar.h"
#include "ULLocalization.h"
#include "ULPageLinkFollower.h"
#include "ULPreferences.h"
#include "ULSpellingUnderliner.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

// The text view's commands: undo and redo, the find bar's, spelling, the context menu, and the
// menu items they answer.

using namespace ULPageTextViewParts;

namespace {

// The title of one of the text's standard menu items, by the name Qt gives it.
QString standardItemTitle(const QString &name)
{
    if (name == QLatin1String("edit-undo")) {
        // The table's entry for "Annuler" is the alerts' "Cancel"; the item says "Undo".
        return ULLocalization::isEnglish() ? QStringLiteral("Undo") : QStringLiteral("Annuler");
    }
    if (name == QLatin1String("edit-redo"))
        return ULLocalizedString(QStringLiteral("Rétablir"));
    if (name == QLatin1String("edit-cut"))
        return ULLocalizedString(QStringLiteral("Couper"));
    if (name == QLatin1String("edit-copy"))
        return ULLocalizedString(QStringLiteral("Copier"));
    if (name == QLatin1String("edit-paste"))
        return ULLocalizedString(QStringLiteral("Coller"));
    if (name == QLatin1String("edit-delete"))
        return ULLocalizedString(QStringLiteral("Supprimer"));
    if (name == QLatin1String("select-all"))
        return ULLocalizedString(QStringLiteral("Tout sélectionner"));
    // An empty title tells contextMenuEvent to leave an item it does not know as Qt made it.
    return QString();
}

} // namespace

void ULPageTextViewParts::findPanelAction(ULFindBar *bar, int tag)
{
    if (!bar)
        return;
    switch (tag) {
    case FindNext:
        bar->findNext();
        break;
    case FindPrevious:
        bar->findPrevious();
        break;
    case UseSelectionForFind:
        bar->useSelection();
        break;
    case ShowFindAndReplace:
        bar->showFind(true);
        break;
    default:
        bar->showFind(false);
        break;
    }
}

bool ULPageTextView::isContinuousSpellCheckingEnabled() const
{
    return m_spelling->isEnabled();
}

void ULPageTextView::setContinuousSpellCheckingEnabled(bool enabled)
{
    m_spelling->setEnabled(enabled);
    ULPreferences::setValue(QLatin1String(SpellCheckingKey), enabled);
}

ULSpellingUnderliner *ULPageTextView::spelling() const
{
    return m_spelling;
}

void ULPageTextView::setFindBar(ULFindBar *bar)
{
    m_findBar = bar;
}

ULFindBar *ULPageTextView::findBar() const
{
    return m_findBar;
}

// The count is read before the undo because an edit is recorded under the count it left. If an
// edit took the count from 4 to 7, its entry is under 7: undo reads 7 first, and redo finds 7 once
// it is done.
void ULPageTextView::undo()
{
    const int steps = document()->availableUndoSteps();
    if (steps == 0)
        return;
    QTextEdit::undo();
    const auto command = m_commandSelections.constFind(steps);
    // With no entry for this count, the selection stays where QTextEdit put it.
    if (command != m_commandSelections.constEnd())
        setSelectedRange(command->before);
    ensureCursorVisible();
}

void ULPageTextView::redo()
{
    if (!document()->isRedoAvailable())
        return;
    QTextEdit::redo();
    // Steps are counted in the document's own commands, several to an edit: the redone edit is
    // known by the count it leaves, as it was recorded.
    const auto command = m_commandSelections.constFind(document()->availableUndoSteps());
    if (command != m_commandSelections.constEnd())
        setSelectedRange(command->after);
    ensureCursorVisible();
}

// An ulTag property on the sender wins over a QAction's data; with no sender the tag stays 1,
// which opens the bar for finding.
void ULPageTextView::performFindPanelAction(QObject *sender)
{
    int tag = 1;
    if (sender) {
        const QVariant property = sender->property("ulTag");
        if (property.isValid())
            tag = property.toInt();
        else if (auto *action = qobject_cast<QAction *>(sender))
            tag = action->data().toInt();
    }
    findPanelAction(m_findBar, tag);
}

void ULPageTextView::toggleContinuousSpellChecking()
{
    setContinuousSpellCheckingEnabled(!isContinuousSpellCheckingEnabled());
}

// The search starts at the selection's end, so calling this again moves on: with a found word
// selected from 10 to 14, the next search begins at 14. It wraps round, so a lone misspelled word
// is found again.
void ULPageTextView::checkSpelling()
{
    const std::optional<ULTextRange> next = m_spelling->nextMisspelledWord(selectedRange().end());
    if (!next) {
        ULAlert::beep();
        return;
    }
    setSelectedRange(*next);
    ensureCursorVisible();
}

// Tells whether the item can be used now, going by its ulAction property. A null item, or a name
// not listed, counts as usable.
bool ULPageTextView::validateMenuItem(QAction *item)
{
    const QByteArray action = item ? item->property("ulAction").toByteArray() : QByteArray();
    if (action == "undo")
        return document()->isUndoAvailable() && !isReadOnly();
    if (action == "redo")
        return document()->isRedoAvailable() && !isReadOnly();
    if (action == "cut")
        return textCursor().hasSelection() && !isReadOnly();
    if (action == "copy")
        return textCursor().hasSelection();
    // QTextEdit's canPaste already refuses when the text is read-only, and asks
    // canInsertFromMimeData about the clipboard.
    if (action == "paste")
        return canPaste();
    if (action == "toggleContinuousSpellChecking") {
        item->setCheckable(true);
        item->setChecked(isContinuousSpellCheckingEnabled());
        return m_spelling->isAvailable();
    }
    if (action == "checkSpelling")
        return m_spelling->isAvailable();
    return true;
}

void ULPageTextView::showContextMenuForEvent(QContextMenuEvent *event)
{
    // The menu applies to the text under the pointer, the margin counting as the nearest text,
    // and opens under the pointer; asked from the keyboard, it applies to the caret and opens
    // there.
    QPoint at;
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        at = cursorRect().center();
        global = viewport()->mapToGlobal(at);
    } else {
        const QPoint local = viewport()->mapFrom(this, event->pos());
        // In a viewport 600 wide, an x of -12 becomes 0 and 640 becomes 599. The qMax covers a
        // viewport with no size, since qBound needs a maximum not below its minimum.
        at = QPoint(qBound(0, local.x(), qMax(0, viewport()->width() - 1)),
                    qBound(0, local.y(), qMax(0, viewport()->height() - 1)));
    }
    // contextMenuEvent expects viewport coordinates, so it gets an event of its own; the one
    // received is then accepted separately.
    QContextMenuEvent inside(event->reason(), at, global, event->modifiers());
    contextMenuEvent(&inside);
    event->accept();
}

void ULPageTextView::contextMenuEvent(QContextMenuEvent *event)
{
    // The position is the viewport's, as the scroll area hands it over.
    QMenu *menu = createStandardContextMenu(event->pos());
    // The menu's undo must bring back the selection too, and its items speak the interface's
    // language with the words of the Edit menu (Qt's own would stay in English).
    for (QAction *action : menu->actions()) {
        const QString title = standardItemTitle(action->objectName());
        if (!title.isEmpty()) {
            // Qt writes the shortcut after a tab in the item's text, so Ctrl+Z is cut out here and
            // put back behind the new title.
            const QString shortcut = action->text().section(u'\t', 1);
            action->setText(shortcut.isEmpty() ? title : title + u'\t' + shortcut);
        }
        if (action->objectName() == QLatin1String("edit-undo")) {
            // Without this Qt's own connection would stay, and one click would undo twice.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &ULPageTextView::undo);
        } else if (action->objectName() == QLatin1String("edit-redo")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &ULPageTextView::redo);
        }
    }

    // Taken before anything is added: each insertion goes just above this item, so the suggestions
    // keep their order, followed by the dictionary item and the separator.
    QAction *first = menu->actions().value(0);
    const QTextCursor at = cursorForPosition(event->pos());
    const std::optional<ULTextRange> word = m_spelling->misspelledWordAt(at.position());
    if (word && !isReadOnly()) {
        const QString text = pageText().mid(word->location, word->length);
        const QStringList suggestions = m_spelling->suggestions(text);
        for (const QString &suggestion : suggestions) {
            QAction *replace = new QAction(suggestion, menu);
            QFont bold = replace->font();
            bold.setBold(true);
            replace->setFont(bold);
            // Range and suggestion are captured as copies because this runs after the method has
            // returned. For a word at 10 replaced by seven letters, the last range is {17, 0},
            // just past the new word.
            connect(replace, &QAction::triggered, this, [this, range = *word, suggestion] {
                applyEdit({range, suggestion, {range.location + int(suggestion.size()), 0}});
            });
            menu->insertAction(first, replace);
        }
        QAction *learn =
            new QAction(ULLocalizedString(QStringLiteral("Ajouter au dictionnaire")), menu);
        connect(learn, &QAction::triggered, this, [this, text] { m_spelling->learn(text); });
        menu->insertAction(first, learn);
        menu->insertSeparator(first);
    }
    m_pageLinks->addToMenu(menu, at.position());

    menu->addSeparator();
    QAction *checking = menu->addAction(
        ULLocalizedString(QStringLiteral("Vérifier l'orthographe lors de la frappe")));
    checking->setCheckable(true);
    checking->setChecked(isContinuousSpellCheckingEnabled());
    checking->setEnabled(m_spelling->isAvailable());
    // Connected after setChecked, which could otherwise emit toggled and write the preference
    // merely because the menu opened.
    connect(checking, &QAction::toggled, this, &ULPageTextView::setContinuousSpellCheckingEnabled);

    // popup returns at once, so the menu must outlive this method; the actions created with it as
    // parent are deleted with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool ULPageTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

// Takes the plain text alone, so the source's own formatting does not reach the page. The step
// count and selection are read first because the insertion changes both.
void ULPageTextView::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText() || isReadOnly())
        return;
    const ULTextRange before = selectedRange();
    const int steps = document()->availableUndoSteps();
    QTextCursor cursor = textCursor();
    // One edit block lets a single undo take back the whole insertion.
    cursor.beginEditBlock();
    insertPageText(cursor, withLineFeeds(source->text()));
    cursor.endEditBlock();
    setTextCursor(cursor);
    rememberStepSelections(steps, before);
    ensureCursorVisible();
}
