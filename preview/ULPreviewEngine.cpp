/*
 * Decides which engine draws the preview and builds it, ending with the light one whenever the web
 * one cannot be used. The web engine's module is found through a list of candidate paths, which
 * serves both the cheap test that its file exists and the real load. The outcome of that load, a
 * factory or an error text, stays in one record for the whole process, read by the availability
 * test, the error message and the creation of previews.
 */
#include "ULPreviewEngine.h"

#include "ULLitePreview.h"
#include "ULPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

namespace {

using WebPreviewFactory = ULPreview *(*)(QWidget *, const QColor &);

// Once `tried` is set, either `factory` is set and `error` is empty, or `factory` is null and
// `error` says why.
struct WebModule
{
    bool tried = false;
    WebPreviewFactory factory = nullptr;
    QString error;
};

// In order of preference, unchecked. The list is empty only when the module's name was not defined
// at build time, which webModule() reports as a build without the engine.
QStringList moduleCandidates()
{
    QStringList candidates;
#ifdef UMBERLEAF_WEBPREVIEW_MODULE_NAME
    const QString name = QStringLiteral(UMBERLEAF_WEBPREVIEW_MODULE_NAME);
    // The program's own folder, known before the application object exists.
    const QString here = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // Installed: bin/umberleaf beside lib/umberleaf/; in the build tree, the module's own folder.
    candidates << QDir(here).filePath(QStringLiteral("../lib/umberleaf/") + name)
               << QDir(here).filePath(name);
#ifdef UMBERLEAF_WEBPREVIEW_INSTALLED_MODULE
    candidates << QStringLiteral(UMBERLEAF_WEBPREVIEW_INSTALLED_MODULE);
#endif
#ifdef UMBERLEAF_WEBPREVIEW_BUILD_MODULE
    candidates << QStringLiteral(UMBERLEAF_WEBPREVIEW_BUILD_MODULE);
#endif
#endif
    return candidates;
}

WebModule &webModule()
{
    static WebModule module;
    if (module.tried)
        return module;
    // Set before the attempt, so that a failure is remembered too: a module added later is not
    // seen until the program restarts.
    module.tried = true;
    const QStringList candidates = moduleCandidates();
    if (candidates.isEmpty()) {
        module.error = QStringLiteral("this build has no web engine");
        return module;
    }
    for (const QString &path : candidates) {
        // Skipped without an error, so that the "missing" message below appears only when no
        // candidate gave a reason of its own.
        if (!QFileInfo(path).isFile())
            continue;
        auto *library = new QLibrary(QFileInfo(path).canonicalFilePath());
        // The module stays for the life of the process: its engine cannot be unloaded.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        // resolve() loads the library if needed. Nothing checks the cast: the factory type must
        // match the exported function's signature.
        auto factory =
            reinterpret_cast<WebPreviewFactory>(library->resolve("ULCreateWebEnginePreview"));
        if (factory) {
            module.factory = factory;
            module.error.clear();
            return module;
        }
        module.error = library->errorString();
        delete library;
    }
    if (module.error.isEmpty())
        module.error = QStringLiteral("the web preview module is missing");
    return module;
}

} // namespace

ULPreviewEngine::Kind ULPreviewEngine::chosenKind()
{
    // Anything but "web", an unset preference included, means light. A choice of "web" whose
    // module file is absent also gives light, and the preference stays as it was.
    const QString stored = ULPreferences::value(QLatin1String(PreferenceKey)).toString();
    if (stored == QLatin1String("web") && isWebEngineBuilt())
        return Kind::Web;
    return Kind::Light;
}

void ULPreviewEngine::setChosenKind(Kind kind)
{
    ULPreferences::setValue(QLatin1String(PreferenceKey), name(kind));
}

bool ULPreviewEngine::isWebEngineBuilt()
{
    const QStringList candidates = moduleCandidates();
    return std::any_of(candidates.begin(), candidates.end(),
                       [](const QString &path) { return QFileInfo(path).isFile(); });
}

bool ULPreviewEngine::isWebEngineAvailable()
{
    return webModule().factory != nullptr;
}

QString ULPreviewEngine::webEngineError()
{
    return webModule().error;
}

ULPreview *ULPreviewEngine::createPreview(Kind kind, QWidget *parent, const QColor &paper)
{
    if (kind == Kind::Web) {
        // Loaded after the application object, the web engine needs the contexts that only an
        // attribute set before it can share; without them it crashes on its first page.
        if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
            qWarning("Umberleaf: web preview needs Qt::AA_ShareOpenGLContexts set before the "
                     "application object; using the light one");
            return new ULLitePreview(parent, paper);
        }
        if (const WebPreviewFactory factory = webModule().factory)
            return factory(parent, paper);
        qWarning("Umberleaf: web preview unavailable (%s), using the light one",
                 qPrintable(webModule().error));
    }
    return new ULLitePreview(parent, paper);
}

QString ULPreviewEngine::name(Kind kind)
{
    return kind == Kind::Web ? QStringLiteral("web") : QStringLiteral("light");
}
