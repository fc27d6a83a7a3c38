// The test programs' main: the folders the tests need are compiled in, so a test program runs
// the same under CTest and when started by hand; the environment may still override them.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("TESSEL_BIN_DIR", TESSEL_TEST_BIN_DIR, 0);
    setenv("TESSEL_SOURCE_DIR", TESSEL_TEST_SOURCE_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
