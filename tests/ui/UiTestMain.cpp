// The widget tests' main: one QApplication on the offscreen platform for the whole program.

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("TESSEL_BIN_DIR", TESSEL_TEST_BIN_DIR, 0);
    setenv("TESSEL_SOURCE_DIR", TESSEL_TEST_SOURCE_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
