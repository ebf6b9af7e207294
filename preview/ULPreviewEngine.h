#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

class QWidget;
class ULPreview;

// Which engine draws the preview. The web engine (Qt WebEngine) is a module of its own, loaded
// only when a preview first needs it, so that a program running the light engine never maps it;
// the light engine is built in.
//
// The preference ULPreviewEngine holds "web" or "light"; without it the light engine is taken on
// machines with less than 4 GB of memory and whenever the web engine was not built or cannot be
// loaded.
class ULPreviewEngine
{
public:
    enum class Kind { Web, Light };

    static constexpr const char *PreferenceKey = "ULPreviewEngine";
    static constexpr quint64 LightEngineMemoryLimit = quint64(4) << 30;

    // The engine that previews are made with, from the preference and the machine.
    static Kind chosenKind();
    // The automatic choice for a machine with that much memory. Nothing is loaded to choose.
    static Kind automaticKind(quint64 physicalMemory, bool webEngineBuilt);
    // The machine's memory in bytes, 0 when unknown.
    static quint64 physicalMemory();
    // Whether the web engine's module is there, without loading it.
    static bool isWebEngineBuilt();
    // Whether the web engine's module loads (this loads it).
    static bool isWebEngineAvailable();
    // Why the web engine is not available, for a message.
    static QString webEngineError();
    // A preview of that kind; when the web engine cannot be loaded, a light one.
    static ULPreview *createPreview(Kind kind, QWidget *parent, const QColor &paper);
    // The name stored in the preference.
    static QString name(Kind kind);
};
