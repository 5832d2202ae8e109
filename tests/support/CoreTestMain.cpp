#include <gtest/gtest.h>
#include <QCoreApplication>

#include "SanitizerDefaults.h"
#include "SmallFileSystem.h"

int main(int argc, char** argv) {
    enterOwnMountNamespace();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
