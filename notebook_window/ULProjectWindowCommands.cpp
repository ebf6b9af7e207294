// The notebook commands of a window: the text's language, its line breaks, the backups, and the
// enabling of the controller's own menu items.
#include "ULProjectWindowController.h"

#include "ULNotebookBackups.h"

#include "ULAlert.h"
#include "ULEditorView.h"
#include "ULFileBrowser.h"
#include "ULFormat.h"
#include "ULLocalization.h"
#include "ULMarkdown.h"
#include "ULMenuAction.h"
#include "ULNotebookHistory.h"
#include "ULPageTextView.h"
#include "ULPreferences.h"
#include "ULSidebarModel.h"
#include "ULSidebarRowDelegate.h"
#include "ULSidebarView.h"
#include "ULSpellChecker.h"

#include <QMenu>
#include <QTimer>

#include <utility>

// Whether a dictionary's tag is the language of the text: "fr" is the French dictionary that
// spelling takes for it.
static bool sameLanguage(const QString &tag, const QString &language)
{
    return tag == language || tag == ULSpellChecker::forLanguage(language)->dictionaryTag();
}

void ULProjectWindowController::chooseTextLanguage(QAction *sender)
{
    const QString language = sender ? sender->property("ulLanguage").toString() : QString();
    if (language.isEmpty())
        return;
    const QString before = m_project->language();
    m_project->setLanguage(language);
    ULError error;
    if (!m_project->saveMetadata(&error)) {
        m_project->setLanguage(before);
        presentError(error);
        return;
    }
    m_editorView->setTextLanguage(language);
}

void ULProjectWindowController::chooseLineBreaks(QAction *sender)
{
    const QString value = sender ? sender->property("ulLineBreaks").toString() : QString();
    if (value.isEmpty())
        return;
    const QString before = m_project->lineBreaks();
    m_project->setLineBreaks(value);
    ULError error;
    if (!m_project->saveMetadata(&error)) {
        m_project->setLineBreaks(before);
        presentError(error);
        return;
    }
    m_editorView->setJoinsLines(ULMarkdown::lineBreaksOfField(value) ==
                                ULMarkdown::LineBreaks::Joined);
}

bool ULProjectWindowController::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    if (m_backups->isReadOnly() && ULNotebookBackups::writesNotebook(action))
        return false;
    if (action == "backUpNotebook")
        return !m_backups->isReadOnly();
    if (action == "restoreBackup")
        return true;
    if (action == "togglePreview") {
        item->setCheckable(true);
        item->setChecked(m_editorView->isPreviewVisible());
        return true;
    }
    if (action == "saveDocument" || action == "showPageHistory")
        return currentItem() != nullptr;
    if (action == "renameTagEverywhere")
        return targetObjectForSender(item).kind() == ULSidebarObject::Tag;
    if (action == "editWritingGoals")
        return true;
    if (action == "undoReplaceInNotebook")
        return !m_lastRewrite.isEmpty();
    if (action == "toggleFocusMode") {
        item->setCheckable(true);
        item->setChecked(isInFocusMode());
        return true;
    }
    if (action == "toggleTypewriterScrolling" || action == "toggleDimOtherParagraphs") {
        item->setCheckable(true);
        item->setChecked(ULPreferences::value(QLatin1String(action == "toggleTypewriterScrolling"
                                                                ? TypewriterScrollingKey
                                                                : DimOtherParagraphsKey))
                             .toBool());
        return true;
    }
    if (action == "increaseTextSize")
        return textView()->textSize() < ULPageTextView::MaximumTextSize;
    if (action == "decreaseTextSize")
        return textView()->textSize() > ULPageTextView::MinimumTextSize;
    if (action == "resetTextSize")
        return textView()->textSize() != ULPageTextView::standardTextSize();
    if (action == "chooseLineBreaks") {
        item->setChecked(
            ULMarkdown::lineBreaksOfField(item->property("ulLineBreaks").toString()) ==
            ULMarkdown::lineBreaksOfField(m_project->lineBreaks()));
        return true;
    }
    if (action == "chooseTextLanguage") {
        item->setChecked(
            sameLanguage(item->property("ulLanguage").toString(), m_project->language()));
        return true;
    }
    return true;
}

void ULProjectWindowController::backUpNotebook()
{
    m_backups->backUpOnDemand();
}

void ULProjectWindowController::restoreBackup()
{
    // The open page first, so that the list holds nothing older than what the writer sees.
    saveCurrentItem();
    m_backups->chooseBackupToRestore(
        [this](const QString &copy) { emit openNotebookRequested(copy); });
}
