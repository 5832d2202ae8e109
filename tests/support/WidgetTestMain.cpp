#include <gtest/gtest.h>

#include <QApplication>

#include "db/FbClient.h"

#include "SanitizerDefaults.h"
#ifdef _WIN32
#include "ServerTemporaryFolder.h"
#else
#include "SmallFileSystem.h"
#endif

// gtest main for window tests: a QApplication on the offscreen platform unless the caller
// chose another one. Linked from integracao_windowtestsupport only when the test program
// has no main of its own.
int main(int argc, char** argv) {
#ifdef _WIN32
    useServerTemporaryFolder();
#else
    enterOwnMountNamespace();
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The client's threads must be gone before the process ends.
    shutdownClientLibrary();
    return result;
}
