#include <gtest/gtest.h>
#include <QApplication>

// gtest main for window tests: a QApplication on the offscreen platform unless the caller
// chose another one. Linked from integracao_windowtestsupport only when the test program
// has no main of its own.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
