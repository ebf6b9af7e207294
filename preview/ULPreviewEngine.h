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
// The preference ULPreviewEngine holds "web" or "light". The light engine is taken unless the web
// engine was chosen, is built and loads: on every machine the web engine costs several times the
// memory and more per key, most of it when the preview is brought up to date. (It draws through
// Qt Quick's software renderer, so that its window is not composed through OpenGL.)
class ULPreviewEngine
{
public:
    enum class Kind { Web, Light };

    static constexpr const char *PreferenceKey = "ULPreviewEngine";

    // The engine that previews are made with, from the preference. Nothing is loaded to choose.
    static Kind chosenKind();
    // Stores the choice, for the previews made after the next launch (the web engine needs a
    // setting made before the application starts).
    static void setChosenKind(Kind kind);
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
