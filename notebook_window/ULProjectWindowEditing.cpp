// The editing cycle of a notebook window: what the paper pane shows for the selected node, reading
// a page into the editor, and writing it back two seconds after the last change or whenever the
// user leaves it.
#include "ULProjectWindowController.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFileSystem.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULSidebarModel.h"
#include "ULSidebarView.h"
#include "ULTokenField.h"

#include <QLabel>
#include <QTimer>
#include <QUrl>

namespace {

const QString TagsKey = QStringLiteral("tags");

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

} // namespace

void ULProjectWindowController::selectionChanged()
{
    const ULSidebarObject node = selectedObject();
    ULProjectItemPtr page = node.page();
    if (node.kind() == ULSidebarObject::Reference)
        page = node.reference()->referencedItem;

    if (page) {
        if (page->isSameFileAsItem(m_currentItem.get())) {
            // The same file from a newer tree: nothing is read, the text and its changes stay.
            m_currentItem = page;
            updateWindowTitle();
            return;
        }
        if (!saveCurrentItem()) {
            keepCurrentPageSelected();
            return;
        }
        openItem(page);
        return;
    }
    if (!saveCurrentItem()) {
        keepCurrentPageSelected();
        return;
    }
    m_currentItem.reset();
    m_dirty = false;
    placeholderForNode(node);
    showPlaceholder(true);
    updateWindowTitle();
}

// Leaving a page whose changes could not be written would throw them away: the page stays open,
// with its row selected again when it still has one.
void ULProjectWindowController::keepCurrentPageSelected()
{
    const ULProjectItemPtr row =
        m_currentItem ? sectionItemForURL(m_currentItem->fileURL()) : nullptr;
    if (row)
        m_currentItem = row;
    m_reloading = true;
    const QModelIndex index = m_model->indexForObject(row);
    if (index.isValid()) {
        m_outlineView->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_outlineView->scrollTo(index);
    } else {
        m_outlineView->selectionModel()->clear();
    }
    m_reloading = false;
    updateWindowTitle();
}

void ULProjectWindowController::placeholderForNode(const ULSidebarObject &node)
{
    QString text;
    switch (node.kind()) {
    case ULSidebarObject::Tag: {
        m_outlineView->expand(m_model->indexForObject(node));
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
        const QString noun =
            ULLocalizedString(section.section == ULSectionBook ? QStringLiteral("un chapitre")
                                                               : QStringLiteral("un élément"));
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

void ULProjectWindowController::showPlaceholder(bool flag)
{
    m_editorView->setVisible(!flag);
    m_placeholderLabel->setVisible(flag);
}

void ULProjectWindowController::openItem(const ULProjectItemPtr &page)
{
    ULError error;
    const std::optional<QString> contents = page->readContents(&error);
    if (!contents) {
        m_currentItem.reset();
        m_dirty = false;
        showPlaceholder(true);
        updateWindowTitle();
        presentError(error);
        return;
    }
    QString body;
    QStringList keys;
    m_currentFields = ULFrontMatter::fieldsFromString(*contents, &body, &keys);
    m_currentKeys = keys;
    m_currentItem = page;
    m_dirty = false;
    m_editorView->setText(body,
                          QUrl::fromLocalFile(ULFileSystem::directoryOf(page->fileURL()) + u'/'));
    m_editorView->setTags(ULProjectItem::tagsFromString(m_currentFields.value(TagsKey)));
    setDocumentEdited(false);
    showPlaceholder(false);
    updateWindowTitle();
}

void ULProjectWindowController::contentDidChange()
{
    if (!m_currentItem)
        return;
    m_dirty = true;
    setDocumentEdited(true);
    m_saveTimer->start(AutosaveDelay);
}

bool ULProjectWindowController::saveCurrentItem()
{
    m_saveTimer->stop();
    if (!m_currentItem || !m_dirty)
        return true;
    if (m_saving)
        return false;
    m_saving = true;
    const QString contents = composedFileContents();
    ULError error;
    if (m_currentItem->writeContents(contents, &error)) {
        m_saving = false;
        m_dirty = false;
        setDocumentEdited(false);
        return true;
    }
    ULAlert alert;
    alert.style = ULAlert::Warning;
    alert.messageText =
        ULFormat(ULLocalizedString(QStringLiteral("Impossible d'enregistrer « %@ »")),
                 {m_currentItem->title()});
    alert.informativeText =
        ULFormat(ULLocalizedString(QStringLiteral(
                     "%@\n\nSi le carnet est sur une clé USB, vérifiez qu'elle est bien branchée. "
                     "Votre texte reste affiché tant que la fenêtre est ouverte.")),
                 {error.description});
    runAlert(alert);
    m_saving = false;
    return false;
}

QString ULProjectWindowController::composedFileContents()
{
    const QString text = m_editorView->text();
    const QStringList tags = m_editorView->tags();
    QStringList keys = m_currentKeys;
    ULFrontMatter::Fields fields = m_currentFields;
    if (!tags.isEmpty() && !keys.contains(TagsKey))
        keys.append(TagsKey);
    fields.insert(TagsKey, ULProjectItem::stringFromTags(tags));
    m_currentKeys = keys;
    m_currentFields = fields;
    if (keys.isEmpty())
        return text;
    return ULFrontMatter::stringWithKeys(keys, fields, text);
}

void ULProjectWindowController::saveDocument()
{
    if (m_currentItem)
        m_dirty = true;
    saveCurrentItem();
}

void ULProjectWindowController::tagsDidChange()
{
    if (!m_currentItem)
        return;
    const QString stored = ULProjectItem::stringFromTags(
        ULProjectItem::tagsFromString(m_currentFields.value(TagsKey)));
    const QString shown = ULProjectItem::stringFromTags(m_editorView->tags());
    if (stored == shown)
        return;
    m_dirty = true;
    setDocumentEdited(true);
    if (saveCurrentItem())
        m_refreshTimer->start();
}

std::optional<QString> ULProjectWindowController::knownTagMatching(const QString &tag) const
{
    const QString wanted = foldedForComparison(tag);
    for (const QString &known : m_allTags) {
        if (foldedForComparison(known) == wanted)
            return known;
    }
    return std::nullopt;
}

QStringList ULProjectWindowController::tokenFieldCompletions(ULTokenField *field,
                                                             const QString &substring, int,
                                                             int *selectedIndex)
{
    const QString prefix = foldedForComparison(trimmedOfSpacesAndTabs(substring));
    QSet<QString> excluded;
    for (const QString &token : field->tokens())
        excluded.insert(token.toLower());
    QStringList completions;
    for (const QString &tag : m_allTags) {
        if (excluded.contains(tag.toLower()))
            continue;
        if (prefix.isEmpty() || foldedForComparison(tag).startsWith(prefix))
            completions.append(tag);
    }
    if (selectedIndex)
        *selectedIndex = -1;
    return completions;
}

QStringList ULProjectWindowController::tokenFieldShouldAddTokens(ULTokenField *,
                                                                 const QStringList &tokens, int)
{
    // The editor reports the tokens once they are in the field (tagsDidChange), which marks
    // the page changed; a second, later report would mark it again after a save of the tags.
    QStringList added;
    for (const QString &token : ULProjectItem::normalizedTags(tokens))
        added.append(knownTagMatching(token).value_or(token));
    return added;
}
