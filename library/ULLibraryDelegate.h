#pragma once

#include <QString>

// What the library asks of the application: it opens and creates nothing itself.
class ULLibraryDelegate
{
public:
    virtual ~ULLibraryDelegate() = default;

    // "Nouveau carnet…": ask where to create a notebook and open it.
    virtual void newProject() = 0;
    // "Ouvrir un autre…": ask the user for a notebook folder and open it.
    virtual void openProject() = 0;
    // A book of the shelf is opened, available or not; answers whether a window now shows it.
    virtual bool openNotebook(const QString &folder) = 0;
};
