#pragma once

#ifdef _WIN32
#include <QDir>
#include <QString>
#include <QtGlobal>

#include "WinePaths.h"

// Under Wine the tests' databases live on the private server on Linux, which reaches only what
// the Windows side writes on Wine's drive for the Linux root. The tests' temporary folders go
// under the server's data folder, so a database copied into one opens through the server, and
// they go away with it.
inline void useServerTemporaryFolder() {
    const QString serverDirectory = qEnvironmentVariable("INTEGRACAO_FB_SERVER_DIR");
    if (serverDirectory.isEmpty()) {
        return;
    }
    const QString folder =
        QDir::toNativeSeparators(testdb::windowsPath(serverDirectory + "/windows-temp"));
    QDir().mkpath(folder);
    qputenv("TMP", folder.toLocal8Bit());
    qputenv("TEMP", folder.toLocal8Bit());
}
#endif
