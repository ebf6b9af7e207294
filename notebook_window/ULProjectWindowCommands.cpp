// The enabling of the window's menu items: the answer of the part that takes the item, else the
// controller's own.
#include "ULProjectWindowController.h"
#include "ULWindowBackups.h"

#include "ULMenuAction.h"
#include "ULNotebookBackups.h"

#include <QAction>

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

bool ULProjectWindowController::validateMenuItem(QAction *item)
{
    const QByteArray action = ULActionName(item);
    if (QObject *part = partAnswering(this, action))
        return validatedByPart(part, item);
    if (m_parts.backups->backups()->isReadOnly() && ULNotebookBackups::writesNotebook(action))
        return false;
    return true;
}
