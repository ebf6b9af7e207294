#include "ULExportWindow.h"
#include "ULProjectWindowController.h"

#include <QMainWindow>

void ULProjectWindowController::exportBook()
{
    // The book leaves with what the writer sees: the open page is written first, and a page
    // that could not be written (the writer has been told) stops the export.
    if (!saveCurrentItem())
        return;
    auto *dialog = new ULExportWindow(m_project->folderPath(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}
