// The open page of a notebook window: what the paper pane shows for the selected node, reading
// a page into the editor, and writing it back two seconds after the last change or whenever the
// writer leaves it.
#include "ULPageEditor.h"
#include "ULWindowBackups.h"
#include "ULWindowHistory.h"

#include "ULNotebookBackups.h"
#include "ULProjectWindowController.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULHistoryPresentation.h"
#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULNotebookHistory.h"
#include "ULNoticeBar.h"
#include "ULPageSession.h"
#include "ULPageTextView.h"
#include "ULSections.h"
#include "ULSidebarModel.h"
#include "ULSidebarView.h"
#include "ULTextSize.h"
#include "ULTokenField.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

namespace {

// The form of a text in which letter case and accents no longer count: "Été" and "ETE" meet.
QString foldedForComparison(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// The first character of the line at the top of the view.
int firstVisibleIn(const ULPageTextView *view)
{
    const QPoint top(view->viewport()->width() / 2, 1);
    const int hit = view->cursorForPosition(top).position();
    const QTextBlock block = view->document()->findBlock(hit);
    if (!block.isValid() || !block.layout())
        return hit;
    const QTextLine line = block.layout()->lineForTextPosition(hit - block.position());
    return line.isValid() ? block.position() + line.textStart() : block.position();
}

// Scrolls so that the line of `position` is the first in view.
void scrollToPosition(ULPageTextView *view, int position)
{
    QTextDocument *document = view->document();
    const int bounded = qBound(0, position, std::max(0, document->characterCount() - 1));
    const QTextBlock block = document->findBlock(bounded);
    // The start of the page stays as the page opens, the room above its first line in view.
    if (bounded == 0 || !block.isValid())
        return;
    // Lays the text out through the block, so that its place is known.
    const QRectF rect = document->documentLayout()->blockBoundingRect(block);
    qreal y = rect.top();
    if (QTextLayout *layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(bounded - block.position());
        if (line.isValid())
            y += line.y();
    }
    view->verticalScrollBar()->setValue(int(std::lround(y)));
}

} // namespace

ULPageEditor::ULPageEditor(ULProjectWindowController *controller, const QString &notebookFolder,
                           int autosaveDelay)
    : QObject(controller), m_controller(controller), m_places(notebookFolder)
{
    setProperty("ulCommands", true);
    m_session = new ULPageSession(notebookFolder, autosaveDelay, this);
    connect(m_session, &ULPageSession::autosaveDue, this, [this] { savePage(false); });
    connect(m_session, &ULPageSession::reloaded, this, &ULPageEditor::pageReloaded);
    connect(m_session, &ULPageSession::followedRename, this, &ULPageEditor::pageFollowedRename);
    m_saveRetryTimer = new QTimer(this);
    m_saveRetryTimer->setSingleShot(true);
    m_saveRetryTimer->setInterval(SaveRetryInterval);
    connect(m_saveRetryTimer, &QTimer::timeout, this, &ULPageEditor::retrySave);
    m_places.load();
    m_placeTimer = new QTimer(this);
    m_placeTimer->setSingleShot(true);
    m_placeTimer->setInterval(PlaceDelay);
    connect(m_placeTimer, &QTimer::timeout, this, [this] {
        recordPlace();
        writePlaces();
    });
}

ULPageEditor::~ULPageEditor() = default;

void ULPageEditor::setViews(ULEditorView *editorView, QLabel *placeholderLabel,
                            ULNoticeBar *noticeBar)
{
    m_editorView = editorView;
    m_placeholderLabel = placeholderLabel;
    m_noticeBar = noticeBar;
    m_editorView->setTagFieldDelegate(this);
    connect(m_editorView, &ULEditorView::textDidChange, this, &ULPageEditor::contentDidChange);
    connect(m_editorView, &ULEditorView::tagsDidChange, this, &ULPageEditor::contentDidChange);
    connect(m_editorView, &ULEditorView::tagsDidEndEditing, this, &ULPageEditor::tagsDidChange);
    // A move of the caret or of the scroll is kept once the writer pauses, never at every key,
    // so that the write does not come in the middle of a sentence; a writer who never pauses
    // gets it written all the same after a while.
    ULPageTextView *text = m_editorView->textView();
    const auto placeMoved = [this] {
        if (m_placePage.isEmpty())
            return;
        if (!m_placeTimer->isActive())
            m_placeMoved.start();
        if (m_placeMoved.elapsed() < LongestPlaceDelay)
            m_placeTimer->start();
    };
    connect(text, &QTextEdit::cursorPositionChanged, this, placeMoved);
    connect(text->verticalScrollBar(), &QScrollBar::valueChanged, this, placeMoved);
    text->installEventFilter(this);
    text->viewport()->installEventFilter(this);
}

ULProjectItemPtr ULPageEditor::currentItem() const
{
    return m_session->item();
}

bool ULPageEditor::isDirty() const
{
    return m_session->isDirty();
}

bool ULPageEditor::showObject(const ULSidebarObject &node)
{
    ULProjectItemPtr page = node.page();
    if (node.kind() == ULSidebarObject::Reference)
        page = node.reference()->referencedItem;

    if (page) {
        if (page->isSameFileAsItem(currentItem().get())) {
            // The same file from a newer tree: nothing is read, the text and its changes stay.
            setCurrentItem(page);
            emit titleChanged();
            return true;
        }
        if (!saveCurrentItem())
            return false;
        openItem(page);
        return true;
    }
    if (!saveCurrentItem())
        return false;
    closeCurrentItem();
    placeholderForNode(node);
    showPlaceholder(true);
    emit titleChanged();
    return true;
}
void ULPageEditor::placeholderForNode(const ULSidebarObject &node)
{
    QString text;
    switch (node.kind()) {
    case ULSidebarObject::Tag: {
        const quint64 count = quint64(node.tag()->references.size());
        text = ULFormat(
            ULLocalizedString(QStringLiteral("Le tag « %@ » est porté par %lu élément%@.\n"
                                             "Choisissez-en un sous le tag, dans la liste.")),
            {node.tag()->name, count,
             ULLocalization::isPlural(count) ? QStringLiteral("s") : QString()});
        break;
    }
    case ULSidebarObject::Section: {
        const ULSidebarSection &section = *node.section();
        if (section.isTagSection) {
            text = section.tags.isEmpty()
                       ? ULLocalizedString(QStringLiteral(
                             "Aucun tag pour l'instant.\nAjoutez-en dans le champ « Tags », "
                             "au-dessus du texte d'une fiche ou d'un chapitre."))
                       : ULLocalizedString(QStringLiteral(
                             "Cliquez sur un tag pour voir les éléments qui le portent."));
            break;
        }
        const ULSectionInfo *info = ULSections::find(section.section);
        const QString noun = ULLocalizedString(info ? info->pageNoun : "un élément");
        if (!section.items.isEmpty())
            text = ULFormat(ULLocalizedString(QStringLiteral(
                                "Choisissez %@ dans la liste,\nou ajoutez-en un avec le + à "
                                "côté de la catégorie.")),
                            {noun});
        else
            text = ULFormat(ULLocalizedString(QStringLiteral(
                                "%@ est encore vide.\nAjoutez %@ avec le + à côté de la "
                                "catégorie.")),
                            {ULProject::displayNameForSection(section.section), noun});
        break;
    }
    default:
        text = ULLocalizedString(QStringLiteral("Choisissez une page dans la liste,\nou "
                                                "ajoutez-en une avec le + d'une catégorie."));
        break;
    }
    m_placeholderLabel->setText(text);
}

void ULPageEditor::showPlaceholder(bool flag)
{
    m_editorView->setVisible(!flag);
    m_placeholderLabel->setVisible(flag);
}

void ULPageEditor::openItem(const ULProjectItemPtr &page)
{
    ULError error;
    m_missingDeferred = false;
    m_noticeBar->dismiss(QStringLiteral("missing"));
    recordPlace();
    m_placePage.clear();
    m_pendingTop = -1;
    emit pageWillBeLeft();
    if (!m_session->open(page, &error)) {
        m_places.setOpenPage(QString());
        writePlaces();
        setDocumentEdited(false);
        showPlaceholder(true);
        emit titleChanged();
        m_controller->presentError(error);
        return;
    }
    // Keyed by its file, the page keeps its undo history while the window shows others.
    m_editorView->setText(m_session->shownBody(),
                          QUrl::fromLocalFile(ULFileSystem::directoryOf(page->filePath()) + u'/'),
                          page->filePath());
    m_editorView->setTags(m_session->tags());
    applyReadOnlyState();
    setDocumentEdited(false);
    showPlaceholder(false);
    m_placePage = page->filePath();
    m_places.setOpenPage(m_placePage);
    restorePlace();
    writePlaces();
    emit pageChanged();
    emit titleChanged();
}

void ULPageEditor::setCurrentItem(const ULProjectItemPtr &page)
{
    if (page && !m_placePage.isEmpty() && page->filePath() != m_placePage)
        pageRenamed(m_placePage, page->filePath());
    m_session->setItem(page);
    emit pageChanged();
}

void ULPageEditor::closeCurrentItem()
{
    // No page open now: the notebook opens on its first chapter next time.
    if (!m_placePage.isEmpty()) {
        recordPlace();
        m_placePage.clear();
        m_places.setOpenPage(QString());
        writePlaces();
    }
    m_pendingTop = -1;
    emit pageWillBeLeft();
    m_session->close();
    m_missingDeferred = false;
    emit pageChanged();
    m_noticeBar->dismiss(QStringLiteral("missing"));
}

void ULPageEditor::applyReadOnlyState()
{
    QString notice = ULPageSession::noticeForReason(m_session->readOnlyReason());
    // The backups are made after the page editor: a page opened before has no such notice.
    const ULWindowBackups *part = m_controller->windowBackups();
    if (notice.isEmpty() && part && part->backups() && part->backups()->isReadOnly())
        notice =
            ULLocalizedString("Lecture seule : ce carnet est ouvert sur un autre ordinateur.");
    m_editorView->setReadOnlyNotice(notice);
}

// Changed by another program while nothing was unsaved here: the window shows the new text
// where the writer was reading.
void ULPageEditor::pageReloaded()
{
    if (m_editorView->text() != m_session->shownBody())
        m_editorView->replaceTextKeepingPlace(m_session->shownBody());
    m_editorView->setTags(m_session->tags());
    applyReadOnlyState();
    emit notebookChanged();
}

void ULPageEditor::pageFollowedRename()
{
    if (currentItem() && !m_placePage.isEmpty())
        pageRenamed(m_placePage, currentItem()->filePath());
    emit titleChanged();
    emit notebookChanged();
}

void ULPageEditor::contentDidChange()
{
    if (!currentItem() || m_session->isReadOnly())
        return;
    m_session->markChanged();
    setDocumentEdited(true);
}

bool ULPageEditor::saveCurrentItem()
{
    return savePage(true);
}

void ULPageEditor::saveQuietly()
{
    savePage(false);
}

void ULPageEditor::windowClosing()
{
    m_session->stopAutosave();
    m_saveRetryTimer->stop();
    m_placeTimer->stop();
    recordPlace();
    writePlaces();
}

void ULPageEditor::pageRenamed(const QString &from, const QString &to)
{
    m_places.pageRenamed(from, to);
    if (from == m_placePage)
        m_placePage = to;
    if (m_places.hasChanges() && !m_placeTimer->isActive()) {
        m_placeMoved.start();
        m_placeTimer->start();
    }
}

int ULPageEditor::firstVisiblePosition() const
{
    if (m_pendingTop >= 0)
        return m_pendingTop;
    return firstVisibleIn(m_editorView->textView());
}

void ULPageEditor::recordPlace()
{
    const ULPageTextView *text = m_editorView ? m_editorView->textView() : nullptr;
    if (m_placePage.isEmpty() || !text || text->pageKey() != m_placePage)
        return;
    const QTextCursor cursor = text->textCursor();
    m_places.setPlace(m_placePage, {cursor.anchor(), cursor.position(), firstVisiblePosition()});
}

void ULPageEditor::writePlaces()
{
    // Another program holds the notebook, or its folder takes no writing: its places are read,
    // never written. A place that cannot be written is no news for the writer.
    const ULWindowBackups *part = m_controller->windowBackups();
    const ULNotebookBackups *backups = part ? part->backups() : nullptr;
    if ((backups && backups->isReadOnly()) || !m_places.hasChanges() ||
        !ULFileSystem::isWritable(m_controller->project()->folderPath()))
        return;
    (void)m_places.save();
}

// A page come back fresh, its caret at the start (its text read again, or never shown in this
// window), takes the place it had when left; one the text view kept comes back as it was.
void ULPageEditor::restorePlace()
{
    ULPageTextView *text = m_editorView->textView();
    const std::optional<ULPagePlaces::Place> place = m_places.place(m_placePage);
    if (!place || text->textCursor().position() != 0 || text->textCursor().anchor() != 0)
        return;
    const int length = text->textLength();
    QTextCursor cursor(text->document());
    cursor.setPosition(qBound(0, place->anchor, length));
    cursor.setPosition(qBound(0, place->position, length), QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    m_pendingTop = qBound(0, place->firstVisible, length);
    scrollToPosition(text, m_pendingTop);
}

bool ULPageEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pendingTop < 0 || !m_editorView)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        // Once the text has its new width: its lines are laid out again by then.
        QTimer::singleShot(0, this, [this] {
            if (m_pendingTop >= 0)
                scrollToPosition(m_editorView->textView(), m_pendingTop);
        });
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        m_pendingTop = -1;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool ULPageEditor::savePage(bool ask)
{
    m_session->stopAutosave();
    if (!currentItem() || !m_session->isDirty()) {
        m_saveRetryTimer->stop();
        m_noticeBar->dismiss(QStringLiteral("save"));
        return true;
    }
    if (m_saving || (m_missingDeferred && !ask))
        return false;
    m_saving = true;
    const QString title = currentItem()->title();
    ULError error;
    ULPageSession::SaveResult result =
        m_session->save(m_editorView->text(), m_editorView->tags(), &error);
    if (result == ULPageSession::SaveResult::Missing) {
        // Found by the autosave, it is told above the page, where the writer answers when
        // ready; a question would take the keys being typed.
        if (!ask) {
            m_missingDeferred = true;
            m_saving = false;
            tellOfMissingPage();
            return false;
        }
        if (!askToSaveMissingPage()) {
            m_missingDeferred = true;
            m_saving = false;
            return false;
        }
        m_missingDeferred = false;
        m_noticeBar->dismiss(QStringLiteral("missing"));
        result = m_session->saveAgain(m_editorView->text(), m_editorView->tags(), &error);
        if (result != ULPageSession::SaveResult::Failed)
            emit notebookChanged();
    }
    return finishSave(result, title, error, ask);
}

bool ULPageEditor::finishSave(ULPageSession::SaveResult result, const QString &title,
                              const ULError &error, bool ask)
{
    switch (result) {
    case ULPageSession::SaveResult::Saved:
    case ULPageSession::SaveResult::Missing:
        break;
    case ULPageSession::SaveResult::SavedBesideOther: {
        // On the next pass: a save may run inside a change of selection, under which the tree
        // must not be rebuilt.
        const ULProjectItemPtr other =
            ULProjectItem::itemWithPath(m_session->otherVersionPath(), currentItem()->section());
        QTimer::singleShot(0, this, [this, title, other] {
            m_controller->sidebar()->refreshSidebar();
            tellOfOtherVersion(title, other->title());
        });
        break;
    }
    case ULPageSession::SaveResult::Failed: {
        // Tried again every few seconds until it is written: room made on the disk, or the
        // stick back, is enough, with no key to press.
        tellOfFailedSave(title, error);
        m_saveRetryTimer->start();
        emit saveFailed();
        if (ask) {
            ULAlert alert;
            alert.style = ULAlert::Warning;
            alert.messageText = ULFormat(
                ULLocalizedString(QStringLiteral("Impossible d'enregistrer « %@ »")), {title});
            alert.informativeText = ULFormat(
                ULLocalizedString(QStringLiteral(
                    "%@\n\nSi le carnet est sur une clé USB, vérifiez qu'elle est bien branchée. "
                    "Votre texte reste affiché tant que la fenêtre est ouverte.")),
                {error.description});
            m_controller->runAlert(alert);
        }
        m_saving = false;
        return false;
    }
    }
    m_saving = false;
    m_saveRetryTimer->stop();
    m_noticeBar->dismiss(QStringLiteral("save"));
    setDocumentEdited(false);
    emit pageSaved();
    return true;
}

void ULPageEditor::tellOfFailedSave(const QString &title, const ULError &error)
{
    const QString text = ULFormat(
        ULLocalizedString(QStringLiteral(
            "Impossible d'enregistrer « %@ » : %@\nUn nouvel essai est fait toutes les quelques "
            "secondes ; votre texte reste affiché tant que la fenêtre est ouverte.")),
        {title, error.description});
    m_noticeBar->showNotice(QStringLiteral("save"), text,
                            {{ULLocalizedString(QStringLiteral("Réessayer")), [this] {
                                  m_session->markForSave();
                                  savePage(false);
                              }}});
}

void ULPageEditor::retrySave()
{
    // Never under a question of the window, nor while another save runs; soon after, then.
    if (m_controller->isShowingAlert() || m_saving || m_controller->sidebar()->isEditingName()) {
        m_saveRetryTimer->start();
        return;
    }
    if (!currentItem() || !m_session->isDirty() || m_missingDeferred) {
        m_noticeBar->dismiss(QStringLiteral("save"));
        return;
    }
    savePage(false);
}

void ULPageEditor::tellOfMissingPage()
{
    const QString text = ULFormat(
        ULLocalizedString(QStringLiteral(
            "« %@ » a été renommée ou supprimée par un autre programme : son fichier n'est plus "
            "dans le dossier. Votre texte est toujours affiché.")),
        {currentItem()->title()});
    m_noticeBar->showNotice(QStringLiteral("missing"), text,
                            {{ULLocalizedString(QStringLiteral("Enregistrer à nouveau")),
                              [this] { saveMissingPageAgain(); }}});
}

void ULPageEditor::saveMissingPageAgain()
{
    if (!currentItem() || !m_session->isDirty() || m_saving)
        return;
    m_missingDeferred = false;
    m_saving = true;
    const QString title = currentItem()->title();
    ULError error;
    const ULPageSession::SaveResult result =
        m_session->saveAgain(m_editorView->text(), m_editorView->tags(), &error);
    if (result != ULPageSession::SaveResult::Failed)
        emit notebookChanged();
    finishSave(result, title, error, false);
}

// The page's file is no longer in its folder (renamed or removed by another program): nothing
// is re-created behind the writer's back, and nothing typed is dropped.
bool ULPageEditor::askToSaveMissingPage()
{
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText = ULFormat(ULLocalizedString(QStringLiteral(
                                     "« %@ » a été renommée ou supprimée par un autre programme")),
                                 {currentItem()->title()});
    alert.informativeText = ULLocalizedString(
        QStringLiteral("Son fichier n'est plus dans le dossier. Votre texte est toujours "
                       "affiché : voulez-vous l'enregistrer à nouveau sous son nom ?"));
    alert.buttons = {ULLocalizedString(QStringLiteral("Enregistrer à nouveau")),
                     ULLocalizedString(QStringLiteral("Plus tard"))};
    return m_controller->runAlert(alert) == ULAlert::FirstButton;
}

void ULPageEditor::tellOfOtherVersion(const QString &title, const QString &otherTitle)
{
    const QString text = ULFormat(
        ULLocalizedString(QStringLiteral(
            "« %@ » a aussi été modifiée par un autre programme. Rien n'a été écrasé : votre "
            "texte est enregistré dans la page, et la version de l'autre programme est gardée "
            "à côté, dans « %@ ».")),
        {title, otherTitle});
    m_noticeBar->showNotice(QStringLiteral("otherVersion"), text);
}

QString ULPageEditor::composedFileContents() const
{
    return m_session->compose(m_editorView->text(), m_editorView->tags());
}

void ULPageEditor::saveDocument()
{
    m_session->markForSave();
    saveCurrentItem();
}

void ULPageEditor::tagsDidChange()
{
    if (!currentItem() || m_session->isReadOnly())
        return;
    const QString stored = ULProjectItem::stringFromTags(m_session->tags());
    const QString shown = ULProjectItem::stringFromTags(m_editorView->tags());
    if (stored == shown)
        return;
    m_session->markForSave();
    setDocumentEdited(true);
    if (saveCurrentItem())
        emit notebookChanged();
}

std::optional<QString> ULPageEditor::knownTagMatching(const QString &tag) const
{
    const QString wanted = foldedForComparison(tag);
    for (const QString &known : m_controller->sidebar()->allTags()) {
        if (foldedForComparison(known) == wanted)
            return known;
    }
    return std::nullopt;
}

QStringList ULPageEditor::tokenFieldCompletions(ULTokenField *field, const QString &substring, int,
                                                int *selectedIndex)
{
    const QString prefix = foldedForComparison(trimmedOfSpacesAndTabs(substring));
    QSet<QString> excluded;
    for (const QString &token : field->tokens())
        excluded.insert(token.toLower());
    QStringList completions;
    for (const QString &tag : m_controller->sidebar()->allTags()) {
        if (excluded.contains(tag.toLower()))
            continue;
        if (prefix.isEmpty() || foldedForComparison(tag).startsWith(prefix))
            completions.append(tag);
    }
    if (selectedIndex)
        *selectedIndex = -1;
    return completions;
}

QStringList ULPageEditor::tokenFieldShouldAddTokens(ULTokenField *, const QStringList &tokens, int)
{
    // The editor reports the tokens once they are in the field (tagsDidChange), which marks
    // the page changed; a second, later report would mark it again after a save of the tags.
    QStringList added;
    for (const QString &token : ULProjectItem::normalizedTags(tokens))
        added.append(knownTagMatching(token).value_or(token));
    return added;
}

void ULPageEditor::setDocumentEdited(bool edited)
{
    m_controller->window()->setWindowModified(edited);
}

bool ULPageEditor::restorePageVersion(const QByteArray &bytes)
{
    if (!currentItem() || m_session->isReadOnly()) {
        ULAlert::beep();
        return false;
    }
    if (!saveCurrentItem())
        return false;
    const QString path = currentItem()->filePath();
    ULNotebookHistory *history = m_controller->windowHistory()->history();
    history->snapshotNow(path, ULProjectItem::encodedContents(composedFileContents()),
                         QStringLiteral("before restore"));
    const QString body = ULHistoryPresentation::bodyOfBytes(bytes);
    if (!m_editorView->replaceRange({0, m_editorView->textView()->textLength()}, body, {0, 0}))
        return false;
    m_session->markForSave();
    if (!saveCurrentItem())
        return false;
    history->snapshotNow(path, ULProjectItem::encodedContents(composedFileContents()),
                         QStringLiteral("restore"));
    return true;
}

bool ULPageEditor::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    const ULPageTextView *text = m_editorView->textView();
    if (action == "saveDocument")
        return currentItem() != nullptr;
    if (action == "increaseTextSize")
        return text->textSize() < ULTextSize::Maximum;
    if (action == "decreaseTextSize")
        return text->textSize() > ULTextSize::Minimum;
    if (action == "resetTextSize")
        return text->textSize() != ULTextSize::standard();
    return true;
}

void ULPageEditor::increaseTextSize()
{
    ULTextSize::setPreferred(ULTextSize::larger(m_editorView->textView()->textSize()));
}

void ULPageEditor::decreaseTextSize()
{
    ULTextSize::setPreferred(ULTextSize::smaller(m_editorView->textView()->textSize()));
}

void ULPageEditor::resetTextSize()
{
    ULTextSize::setPreferred(ULTextSize::standard());
}
