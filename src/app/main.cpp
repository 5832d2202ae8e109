#include <QApplication>

#include "app/UPrincipal.h"
#include "cli/CommandLineRun.h"
#include "cli/StopSignals.h"
#include "db/FbClient.h"

namespace {

int runWindow(int argc, char** argv) {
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
    StopSignals::block();
    // Decided before any application object exists: the command forms must never load the
    // windowing platform, so they run over SSH and under cron.
    const int result = argc > 1 ? runCommandLine(argc, argv) : runWindow(argc, argv);
    shutdownClientLibrary();
    return result;
}
