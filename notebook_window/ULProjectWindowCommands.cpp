// The notebook commands of a window: the text's language, its line breaks, the backups, and the
// enabling of the controller's own menu items.
#include "ULProjectWindowController.h"
#include "ULWindowBackups.h"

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

// The part of the window (a child marked "ulCommands") that answers `action`, as the responder
// chain finds it after the controller.
static QObject *partAnswering(const QObject *controller, const QByteArray &action)
{
    for (QObject *part : controller->children()) {
        if (!part->property("ulCommands").toBool())
            continue;
        const QMetaObject *meta = part->metaObject();
        for (const char *arguments : {"()", "(QAction*)", "(QObject*)", "(int)"}) {
            if (meta->indexOfMethod(action + arguments) >= QObject::staticMetaObject.methodCount())
                return part;
        }
    }
    return nullptr;
}

// The part's own answer; a part with nothing to check always takes its items.
static bool validatedByPart(QObject *part, QAction *item)
{
    bool enabled = true;
    if (part->metaObject()->indexOfMethod("validateMenuItem(QAction*)") >= 0)
        QMetaObject::invokeMethod(part, "validateMenuItem", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, enabled), Q_ARG(QAction *, item));
    return enabled;
}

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
    if (QObject *part = partAnswering(this, action))
        return validatedByPart(part, item);
    if (m_parts.backups->backups()->isReadOnly() && ULNotebookBackups::writesNotebook(action))
        return false;
    if (action == "togglePreview") {
        item->setCheckable(true);
        item->setChecked(m_editorView->isPreviewVisible());
        return true;
    }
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
