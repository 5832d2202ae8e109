#include <QApplication>

#include "app/StopSignals.h"
#include "app/UPrincipal.h"
#include "db/FbClient.h"

int main(int argc, char** argv) {
    StopSignals::block();
    QApplication app(argc, argv);
    StopSignals stops;
    bool stopping = false;
    QObject::connect(&stops, &StopSignals::stopRequested, &app, [&stopping] {
        stopping = true;
        QCoreApplication::quit();
    });

    int result = 0;
    {
        TForm1 Form1;
        Form1.show();
        // A stop that came while the start-up messages were open has no loop left to end.
        if (!stopping) {
            result = app.exec();
        }
        // Closing the connections commits whatever their transactions still hold.
        Form1.dataModule().closeAll();
    }
    shutdownClientLibrary();
    return result;
}
