/*
 * Test entry point: first puts temporary folders under the server's folder on Windows, or enters a
 * private mount namespace elsewhere, then runs gtest.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>

#include "SanitizerDefaults.h"
#ifdef _WIN32
#include "ServerTemporaryFolder.h"
#else
#include "SmallFileSystem.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    useServerTemporaryFolder();
#else
    enterOwnMountNamespace();
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
