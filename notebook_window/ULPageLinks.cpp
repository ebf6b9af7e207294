/*
 * Turns an activated page link into a selected page, and supplies the spelling underliner with
 * words from the notebook. Titles are compared in a folded form computed at each lookup, so no
 * index has to be kept in step with the sidebar. Both jobs read the sidebar's current sections and
 * skip the tag ones. The controller's editor view and sidebar must exist before construction,
 * which connects to them and reads them at once.
 */
#include "ULPageLinks.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULPageTextView.h"
#include "ULProject.h"
#include "ULProjectWindowController.h"
#include "ULSidebarModel.h"
#include "ULSidebarSection.h"
#include "ULSpellingUnderliner.h"

ULPageLinks::ULPageLinks(ULProjectWindowController *controller, AlertRunner runAlert)
    : QObject(controller), m_controller(controller), m_runAlert(std::move(runAlert))
{
    connect(controller->editorView(), &ULEditorView::pageLinkActivated, this,
            &ULPageLinks::follow);
    connect(controller->sidebar()->model(), &QAbstractItemModel::modelReset, this,
            &ULPageLinks::feedOwnWords);
    // The signal reports only later resets; sections already loaded need this first call.
    feedOwnWords();
}

QString ULPageLinks::foldedTitle(const QString &title)
{
    // Form D splits "É" into "E" and a combining accent, which the loop drops: "  Élodie   Roux "
    // becomes "elodie roux". A ligature such as "œ" has no such decomposition and stays distinct
    // from "oe".
    const QString decomposed = title.simplified().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

ULProjectItemPtr ULPageLinks::pageTitled(const QString &title) const
{
    const QString wanted = foldedTitle(title);
    // A blank title would otherwise match a page whose own title folds to nothing.
    if (wanted.isEmpty())
        return nullptr;
    for (const ULSidebarSectionPtr &section : m_controller->sidebar()->sections()) {
        if (section->isTagSection)
            continue;
        for (const ULProjectItemPtr &page : section->items) {
            if (foldedTitle(page->title()) == wanted)
                return page;
        }
    }
    return nullptr;
}

void ULPageLinks::follow(const QString &title)
{
    if (ULProjectItemPtr page = pageTitled(title)) {
        m_controller->sidebar()->selectSidebarObject(page);
        return;
    }
    ULAlert alert;
    alert.style = ULAlert::Informational;
    alert.messageText =
        ULFormat(ULLocalizedString(QStringLiteral("Aucune page ne s'appelle « %@ ».")), {title});
    alert.informativeText =
        ULLocalizedString(QStringLiteral("Vous pouvez la créer : choisissez sa section."));
    for (const ULSection section : CreationSections)
        alert.buttons.append(ULProject::addActionTitleForSection(section));
    alert.buttons.append(ULLocalizedString(QStringLiteral("Annuler")));
    // The section buttons come first, in array order, so the offset is also the array index: 0 to
    // 2 pick a section, while "Annuler" gives 3 and ends here.
    const int answer = m_runAlert(alert) - ULAlert::FirstButton;
    if (answer < 0 || answer >= int(std::size(CreationSections)))
        return;
    // Another program may have brought the page while the question was asked.
    m_controller->sidebar()->refreshSidebar();
    if (ULProjectItemPtr page = pageTitled(title)) {
        m_controller->sidebar()->selectSidebarObject(page);
        return;
    }
    // The open page's changes are written before another page takes the editor.
    if (!m_controller->pageEditor()->saveCurrentItem())
        return;
    const ULSection section = CreationSections[answer];
    ULError error;
    const ULProjectItemPtr page =
        m_controller->project()->createItemInSection(section, title.simplified(), &error);
    if (!page) {
        ULAlert failure;
        failure.style = ULAlert::Warning;
        failure.messageText = error.description;
        m_runAlert(failure);
        return;
    }
    // The sections listed before the creation lack the new page, so it is selected by path during
    // a reload.
    m_controller->sidebar()->reloadSidebarSelectingPath(page->filePath(), section);
}

void ULPageLinks::feedOwnWords()
{
    // Built anew each time, so a page gone from the sidebar no longer contributes its title.
    QStringList titles{m_controller->project()->title()};
    for (const ULSidebarSectionPtr &section : m_controller->sidebar()->sections()) {
        if (section->isTagSection)
            continue;
        for (const ULProjectItemPtr &page : section->items)
            titles.append(page->title());
    }
    m_controller->editorView()->textView()->spelling()->setOwnWords(
        ULSpellingUnderliner::wordsOfTitles(titles));
}
