#include "ULAppDelegate.h"
#include "ULLaunchArguments.h"
#include "ULLocalization.h"
#include "ULPreviewEngine.h"
#include "ULSingleInstance.h"
#include "ULStopSignals.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <optional>

#include <unistd.h>

int main(int argc, char *argv[])
{
    ULLaunchArguments launch = ULLaunchArguments::parse(argc, argv);
    if (launch.action != ULLaunchArguments::Action::Run) {
        const QByteArray text =
            (launch.action == ULLaunchArguments::Action::Help ? ULLaunchArguments::helpText()
                                                              : ULLaunchArguments::versionText())
                .toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The web engine's sandbox refuses to run as root; ordinary users keep it.
    if (::geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    // The web engine shares OpenGL contexts and must say so before the application exists. The
    // light engine needs no OpenGL, and asking for it would map a software renderer of tens of
    // megabytes on a machine without a graphics driver, so it is asked only for the web engine.
    if (ULPreviewEngine::chosenKind() == ULPreviewEngine::Kind::Web)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int toolkitCount = int(launch.toolkitArguments.size()) - 1;
    QApplication app(toolkitCount, launch.toolkitArguments.data());
    QApplication::setOrganizationName(QStringLiteral("Umberleaf"));
    QApplication::setApplicationName(QStringLiteral("Umberleaf"));
    QApplication::setApplicationVersion(QStringLiteral(UMBERLEAF_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.umberleaf.Umberleaf"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/umberleaf.svg")));
    QApplication::setQuitOnLastWindowClosed(false);
    ULLocalization::installQtTranslations();

    // The system asks to open folders and projet.md files by naming them on the command line.
    // A name that is not UTF-8 (a folder named in Latin-1 by an older system) keeps its own
    // bytes rather than U+FFFD, which would name no folder at all.
    const QString misuse = launch.misuse(toolkitCount, launch.toolkitArguments.data());
    if (!misuse.isEmpty()) {
        std::fprintf(stderr, "umberleaf: %s; see umberleaf --help\n", misuse.toUtf8().constData());
        return 2;
    }
    const QStringList paths = launch.paths(toolkitCount, launch.toolkitArguments.data());
    // A running instance that does not answer (stopped, or stuck on a long task) keeps its
    // notebooks: a second one beside it would overwrite their pages. Its socket is left alone
    // and this launch ends, saying so; Qt keeps retrying a full backlog for the whole wait.
    const auto handOver = [&paths]() -> std::optional<int> {
        switch (ULSingleInstance::handOverPaths(paths, ULSingleInstance::BusyWaitMs)) {
        case ULSingleInstance::HandOverResult::Delivered:
            return 0;
        case ULSingleInstance::HandOverResult::NotAnswering:
            ULSingleInstance::reportNotAnswering();
            return 1;
        case ULSingleInstance::HandOverResult::NoInstance:
            break;
        }
        return std::nullopt;
    };
    if (const std::optional<int> code = handOver())
        return *code;

    ULAppDelegate delegate;
    // A stop signal quits as the Quit command does, pages written. One that is handled inside
    // an alert's loop before the main loop runs cannot end a loop not yet started: it is
    // remembered and the program ends once the launch is over.
    bool quitAsked = false;
    delegate.setQuitter([&quitAsked] {
        quitAsked = true;
        QCoreApplication::quit();
    });
    ULStopSignals stopSignals;
    stopSignals.install();
    QObject::connect(&stopSignals, &ULStopSignals::stopRequested, &delegate,
                     &ULAppDelegate::terminate);
    ULSingleInstance instance;
    // Another launch may have taken the socket since: this one's paths go to it. Without a safe
    // place for the socket the program runs on its own, as it always did.
    if (!instance.listen()) {
        if (const std::optional<int> code = handOver())
            return *code;
    }
    QObject::connect(&instance, &ULSingleInstance::openRequested, &delegate,
                     &ULAppDelegate::handleOpenRequest);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager &) { delegate.saveAllPages(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &ULAppDelegate::saveAllPages);

    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching(paths);
    if (quitAsked)
        return 0;
    return app.exec();
}
