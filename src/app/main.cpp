#include <QApplication>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/UPrincipal.h"
#include "cli/CommandLineRun.h"
#include "cli/StopSignals.h"
#include "db/FbClient.h"

namespace {

#ifndef _WIN32
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}
#endif

// Without a display Qt's default platform aborts the program (SIGABRT) before anything of ours
// runs; over SSH that is an operator who forgot the command, so tell them what to type instead.
// A platform chosen by hand (QT_QPA_PLATFORM=offscreen, say) is left to Qt.
// Windows always has its desktop.
bool hasGraphicalSession() {
#ifdef _WIN32
    return true;
#else
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
#endif
}

int runWindow(int argc, char** argv) {
    if (!hasGraphicalSession()) {
        std::fputs(
            "integracao-coletas: a janela precisa de uma sessão gráfica (DISPLAY e "
            "WAYLAND_DISPLAY estão vazios).\n"
            "Para exportar ou importar sem janela, veja: integracao-coletas --help\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    StopSignals stops;
    bool stopping = false;
    QObject::connect(&stops, &StopSignals::stopRequested, &app, [&stopping] {
        stopping = true;
        QCoreApplication::quit();
    });

    int result = 0;
    TForm1 Form1;
    Form1.show();
    // A stop that came while the start-up messages were open has no loop left to end.
    if (!stopping) {
        result = app.exec();
    }
    // Closing the connections commits whatever their transactions still hold.
    Form1.dataModule().closeAll();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Every library loaded from here on by name (Qt's plugins' dependencies, what the Firebird
    // client asks for) comes from the program's folder or the system's, never from the current
    // folder or PATH, where anyone may leave a DLL of a wanted name.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
#endif
    StopSignals::block();
    // Decided before any application object exists: the command forms must never load the
    // windowing platform, so they run over SSH and under cron.
    const int result = argc > 1 ? runCommandLine(argc, argv) : runWindow(argc, argv);
    shutdownClientLibrary();
    return result;
}
