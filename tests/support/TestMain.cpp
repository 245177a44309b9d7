// The main of every test executable: headless drivers and the source and build folders are set here, so a
// test binary behaves the same under ctest and when run by hand. Values already in the environment win.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("KIV_SOURCE_DIR", KIV_TEST_SOURCE_DIR, 0);
    setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 0);
    // Programs a test starts (the game executable) share the leak checker's known library leaks.
    setenv("LSAN_OPTIONS", "suppressions=" KIV_TEST_SOURCE_DIR "/scripts/lsan.supp", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
