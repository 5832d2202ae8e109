#include <gtest/gtest.h>
#include <QCoreApplication>

#include "SanitizerDefaults.h"
#ifndef _WIN32
#include "SmallFileSystem.h"
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    enterOwnMountNamespace();
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
