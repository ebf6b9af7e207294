#include "ULWebEnginePreview.h"

// The one entry of the web preview module, looked up by name when the module is loaded.
extern "C" Q_DECL_EXPORT ULPreview *ULCreateWebEnginePreview(QWidget *parent, const QColor &paper)
{
    return new ULWebEnginePreview(parent, paper);
}
