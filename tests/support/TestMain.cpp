// The main of every test executable: headless drivers and the source and build folders are set here, so a
// test binary behaves the same under ctest and when run by hand. Values already in the environment win.
// Each program writes its scratch files under a temporary folder of its own.
// KIV_TEST_ESTIMATE=low|high|exact hands the engine's reciprocal-square-root estimate to a stand-in at that
// end of its documented bound (or the exact value) for the whole run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/math/EstimateStandIn.h"

namespace
{
std::string scratch;
pid_t scratchOwner = 0;

// Tests write their scratch files under fixed names in the temporary folder; two test programs running at
// once (CTest's jobs, the same program under each estimate, another checkout on the machine) would share
// them. Each program gets a temporary folder of its own instead, removed when it ends (not by a forked
// death-test child, which shares it).
void MakeOwnTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kiv_test_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        return;  // the shared folder it is
    }
    scratch = pattern;
    scratchOwner = getpid();
    setenv("TMPDIR", scratch.c_str(), 1);
    std::atexit(
        []
        {
            if (getpid() == scratchOwner)
            {
                std::error_code ignored;
                std::filesystem::remove_all(scratch, ignored);
            }
        });
}
}  // namespace

int main(int argc, char** argv)
{
    MakeOwnTemporaryFolder();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("KIV_SOURCE_DIR", KIV_TEST_SOURCE_DIR, 0);
    setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 0);
    // Programs a test starts (the game executable) share the leak checker's known library leaks.
    setenv("LSAN_OPTIONS", "suppressions=" KIV_TEST_SOURCE_DIR "/scripts/lsan.supp", 0);
    const char* estimate = std::getenv("KIV_TEST_ESTIMATE");
    if (estimate != nullptr &&
        !CommonUtilities::EstimateStandIn::ModeFromName(estimate, CommonUtilities::EstimateStandIn::mode))
    {
        std::fprintf(stderr, "KIV_TEST_ESTIMATE=%s: give low, high or exact\n", estimate);
        return 2;
    }
    if (estimate != nullptr && *estimate != '\0')
    {
        std::printf("The reciprocal-square-root estimate answers %s for this run.\n", estimate);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
