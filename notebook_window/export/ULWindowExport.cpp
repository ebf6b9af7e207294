#include "ULWindowExport.h"

#include "ULExportWindow.h"
#include "ULProjectWindowController.h"

ULWindowExport::ULWindowExport(ULProjectWindowController *controller)
    : QObject(controller), m_controller(controller)
{
    setProperty("ulCommands", true);
}

void ULWindowExport::exportBook()
{
    // The book leaves with what the writer sees: the open page is written first, and a page
    // that could not be written (the writer has been told) stops the export.
    if (!m_controller->pageEditor()->saveCurrentItem())
        return;
    auto *dialog =
        new ULExportWindow(m_controller->project()->folderPath(), m_controller->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}
