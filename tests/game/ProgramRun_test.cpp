// The game tests' scratch folders: each run of a test gets a folder of its own, removed when the test passed
// and kept, and named, when it failed. Checked on this very program, run again with only a helper test that
// writes into its folder and passes or fails as asked. And what a failure message puts first: a run's ending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace
{
namespace fs = std::filesystem;

constexpr const char* HelperFails = "KIV_SCRATCH_HELPER_FAILS";

// Run only by the test below (disabled tests do not run otherwise).
TEST(ScratchHelper, DISABLED_WritesIntoItsFolder)
{
    const fs::path folder = Scratch("scratch-helper");
    std::ofstream(folder / "log.txt") << "written\n";
    std::printf("scratch folder: %s\n", folder.c_str());
    const char* fails = std::getenv(HelperFails);
    EXPECT_TRUE(fails == nullptr || std::string(fails) != "1") << "failing as asked";
}

struct HelperRun
{
    ProgramRun run;
    fs::path folder;  // as the helper named it
};

HelperRun RunHelper(bool fail, const fs::path& output)
{
    HelperRun helper;
    helper.run =
        RunProgram("/proc/self/exe", {"--gtest_also_run_disabled_tests", "--gtest_filter=ScratchHelper.*"},
                   {std::string(HelperFails) + "=" + (fail ? "1" : "0")}, output);
    std::smatch found;
    static const std::regex line("scratch folder: ([^\n]+)");
    if (std::regex_search(helper.run.standardOutput, found, line))
    {
        helper.folder = found[1].str();
    }
    return helper;
}

TEST(ProgramRun, ScratchFoldersAreARunsOwnAndKeptOnlyWhenItsTestFails)
{
    const fs::path output = Scratch("scratch-check");
    const HelperRun passed = RunHelper(false, output / "passed");
    const HelperRun failed = RunHelper(true, output / "failed");
    ASSERT_EQ(passed.run.exitCode, 0) << passed.run.standardOutput << passed.run.standardError;
    ASSERT_NE(failed.run.exitCode, 0) << failed.run.standardOutput;
    ASSERT_FALSE(passed.folder.empty()) << passed.run.standardOutput;
    ASSERT_FALSE(failed.folder.empty()) << failed.run.standardOutput;

    EXPECT_NE(passed.folder, failed.folder) << "two runs of one test share a folder";
    EXPECT_EQ(passed.folder.parent_path(), failed.folder.parent_path());
    EXPECT_EQ(passed.folder.parent_path().filename(), "game-runs");
    EXPECT_FALSE(fs::exists(passed.folder)) << "left behind by a passing test";
    EXPECT_TRUE(fs::exists(failed.folder / "log.txt")) << "not kept for the failing test";
    EXPECT_NE(
        failed.run.standardOutput.find("ScratchHelper.DISABLED_WritesIntoItsFolder failed: its files are "
                                       "kept in " +
                                       failed.folder.string()),
        std::string::npos)
        << failed.run.standardOutput;
    fs::remove_all(failed.folder);
}

// A sanitizer's report or an abort message stands at the end of a run's output: the ending keeps the last
// lines whole, with or without a final line break, and all of a shorter output.
TEST(ProgramRun, AnEndingHoldsTheLastLinesOfBothOutputs)
{
    struct Case
    {
        std::string output;
        std::size_t lines;
        std::string kept;
        std::string keptError;  // of "==1==ERROR: AddressSanitizer\nSUMMARY\n"
    };
    const std::string error = "==1==ERROR: AddressSanitizer\nSUMMARY\n";
    const std::vector<Case> cases = {
        {"one\ntwo\nthree\n", 2, "two\nthree\n", error},
        {"one\ntwo\nthree", 2, "two\nthree", error},
        {"one\ntwo\n", 5, "one\ntwo\n", error},
        {"\n\nlast\n", 1, "last\n", "SUMMARY\n"},
        {"", 3, "", error},
    };
    for (const Case& c : cases)
    {
        ProgramRun run;
        run.exitCode = 134;
        run.standardOutput = c.output;
        run.standardError = error;
        EXPECT_EQ(Ending(run, c.lines), "exit code 134; the output's last lines:\n" + c.kept +
                                            "\nthe error output's last lines:\n" + c.keptError +
                                            "\nthe whole output:\n")
            << "lines " << c.lines << " of \"" << c.output << "\"";
    }
}
}  // namespace
