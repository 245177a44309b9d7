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

// GoogleTest's brief output (what the test command asks for) names neither the order of a shuffled run nor
// which run of a repeated one a failure came from: a line at the start of each run says both. Each run is
// shuffled with a seed of its own that follows from the first run's, and a failure may hang on what an
// earlier run left behind, so the line names the first run's seed: given with the same --gtest_repeat, it
// gives every run the same order again.
class RunOrderPrinter : public testing::EmptyTestEventListener
{
public:
    void OnTestIterationStart(const testing::UnitTest& unitTest, int iteration) override
    {
        const int repeat = GTEST_FLAG_GET(repeat);
        const bool shuffle = GTEST_FLAG_GET(shuffle);
        if (!shuffle && repeat == 1)
        {
            return;
        }
        if (iteration == 0)
        {
            firstSeed = unitTest.random_seed();
        }
        std::string line = "Run " + std::to_string(iteration + 1);
        if (repeat > 0)
        {
            line += " of " + std::to_string(repeat);
        }
        if (shuffle)
        {
            line += ", shuffled with seed " + std::to_string(unitTest.random_seed()) +
                    " (--gtest_random_seed=" + std::to_string(firstSeed) +
                    " gives every run its order again)";
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    int firstSeed = 0;
};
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
    testing::UnitTest::GetInstance()->listeners().Append(new RunOrderPrinter);
    return RUN_ALL_TESTS();
}
