#include <QApplication>

#include "app/UPrincipal.h"
#include "db/FbClient.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int result = 0;
    {
        TForm1 Form1;
        Form1.show();
        result = app.exec();
        // Closing the connections commits whatever their transactions still hold.
        Form1.dataModule().closeAll();
    }
    shutdownClientLibrary();
    return result;
}
