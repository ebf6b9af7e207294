/*
 * Changes the notebook's language and line breaks from menu items, and looks at opening for a Book
 * typed with hard line ends. Each choice arrives as a property of the QAction, goes into the
 * project, is saved, and only then reaches the editor; a failed save puts the old value back. The
 * search for hard-wrapped pages reads files on a worker and returns to the GUI thread before
 * touching the project or the editor. The editor's answer then takes the same path as a menu
 * choice.
 */
#include "ULTextSettings.h"

#include "ULProjectWindowController.h"
#include "ULWindowBackups.h"

#include "ULEditorView.h"
#include "ULError.h"
#include "ULFileSystem.h"
#include "ULHardWrap.h"
#include "ULMarkdown.h"
#include "ULMenuAction.h"
#include "ULNotebookBackups.h"
#include "ULProject.h"
#include "ULSpellChecker.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

ULTextSettings::ULTextSettings(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller)
{
    setProperty("ulCommands", true);
    lookForHardWrappedPages();
}

void ULTextSettings::lookForHardWrappedPages()
{
    const ULProject *project = m_controller->project();
    if (!project->lineBreaks().isEmpty())
        return;
    // The answer is the notebook's, written into projet.md, so that it is asked only once; the
    // pages' bytes are never changed for it.
    connect(m_controller->editorView(), &ULEditorView::joinLinesOfferAnswered, this,
            [this](bool join) {
                // A throwaway action carries the answer, since chooseLineBreaks reads nothing but
                // this property; the offer is thus saved, and undone on failure, just as a menu
                // choice is.
                QAction choice;
                choice.setProperty("ulLineBreaks",
                                   join ? QStringLiteral("joints") : QStringLiteral("gardés"));
                chooseLineBreaks(&choice);
            });
    // Paths are copied out here so that the worker holds plain strings and never reads the
    // project, which the GUI thread may be changing.
    QStringList paths;
    for (const ULProjectItemPtr &item : project->itemsInSection(ULSection::Book))
        paths << item->filePath();
    const QString folder = project->folderPath();
    QPointer<ULTextSettings> guard(this);
    QThreadPool::globalInstance()->start([paths, folder, guard] {
        // A few chapters' beginnings tell how the book was written; no more is read.
        constexpr qsizetype PageBytes = 64 * 1024;
        // The total is checked before each page, so the last one may pass the limit: sixteen full
        // pages of 64 KiB make exactly 1 MiB and stop the loop, while shorter pages let more of
        // them in.
        constexpr qsizetype BookBytes = 1024 * 1024;
        QStringList bodies;
        qsizetype total = 0;
        for (const QString &path : paths) {
            if (total >= BookBytes)
                break;
            // Never a page whose real place is outside the notebook.
            if (!ULFileSystem::resolvesInside(path, folder))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The cut may fall inside a UTF-8 sequence; that spoils at most the last character of
            // the sample, which is only measured and never written back.
            const QByteArray bytes = file.read(PageBytes);
            total += bytes.size();
            bodies << QString::fromUtf8(bytes);
        }
        const int width = ULHardWrap::wrapWidth(bodies);
        if (width <= 0)
            return;
        // The guard may be tested only on the GUI thread, where this object is destroyed; the
        // application is the receiver because it outlives the window.
        QMetaObject::invokeMethod(
            qApp,
            [guard, width] {
                // The line breaks are looked at again because the writer may have chosen them from
                // the menu while the worker was reading.
                if (guard && guard->m_controller->project()->lineBreaks().isEmpty())
                    guard->m_controller->editorView()->offerToJoinLines(width);
            },
            Qt::QueuedConnection);
    });
}

// Whether a dictionary's tag is the language of the text: "fr" is the French dictionary that
// spelling takes for it.
static bool sameLanguage(const QString &tag, const QString &language)
{
    return tag == language || tag == ULSpellChecker::forLanguage(language)->dictionaryTag();
}

void ULTextSettings::chooseTextLanguage(QAction *sender)
{
    const QString language = sender ? sender->property("ulLanguage").toString() : QString();
    if (language.isEmpty())
        return;
    ULProject *project = m_controller->project();
    // The old value is kept so that after a failed save the project, and the check marks drawn
    // from it, still agree with the file.
    const QString before = project->language();
    project->setLanguage(language);
    ULError error;
    if (!project->saveMetadata(&error)) {
        project->setLanguage(before);
        m_controller->presentError(error);
        return;
    }
    m_controller->editorView()->setTextLanguage(language);
}

void ULTextSettings::chooseLineBreaks(QAction *sender)
{
    const QString value = sender ? sender->property("ulLineBreaks").toString() : QString();
    if (value.isEmpty())
        return;
    ULProject *project = m_controller->project();
    const QString before = project->lineBreaks();
    project->setLineBreaks(value);
    ULError error;
    if (!project->saveMetadata(&error)) {
        project->setLineBreaks(before);
        m_controller->presentError(error);
        return;
    }
    // Reached only once the field is saved, so the preview never shows a choice that was refused.
    m_controller->editorView()->setJoinsLines(ULMarkdown::lineBreaksOfField(value) ==
                                              ULMarkdown::LineBreaks::Joined);
}

void ULTextSettings::togglePreview()
{
    m_controller->editorView()->togglePreview();
}

bool ULTextSettings::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    // The read-only refusal comes first: a writing action is disabled whatever the branches below
    // would answer.
    if (m_controller->windowBackups()->backups()->isReadOnly() &&
        ULNotebookBackups::writesNotebook(action))
        return false;
    const ULProject *project = m_controller->project();
    if (action == "togglePreview") {
        item->setCheckable(true);
        item->setChecked(m_controller->editorView()->isPreviewVisible());
        return true;
    }
    if (action == "chooseLineBreaks") {
        // Both sides go through the same parser, so the mark follows the meaning of the field and
        // not its exact spelling.
        item->setChecked(
            ULMarkdown::lineBreaksOfField(item->property("ulLineBreaks").toString()) ==
            ULMarkdown::lineBreaksOfField(project->lineBreaks()));
        return true;
    }
    if (action == "chooseTextLanguage") {
        item->setChecked(
            sameLanguage(item->property("ulLanguage").toString(), project->language()));
        return true;
    }
    return true;
}
