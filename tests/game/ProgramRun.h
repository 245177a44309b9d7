#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs a program with extra environment variables (each "NAME=value" replaces the inherited one) and
// collects its exit code, standard output and standard error.
struct ProgramRun
{
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// `whileRunning`, when given, is called once the program started, with its process id and the file its
// standard output goes to.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::filesystem::path& scratch,
                      const std::function<void(pid_t, const std::filesystem::path&)>& whileRunning = {});

// The last lines of a run's standard output and of its standard error, headed by its exit code: where a
// crash or a sanitizer's report stands. A failure message puts it before the whole output, so that a report
// shortened from the middle or cut after its start still shows why the program ended as it did.
std::string Ending(const ProgramRun& run, std::size_t lines = 40);

// The folder of the build's executables ("KIV_BIN_DIR", set by the test registration).
std::filesystem::path BinDir();

// A fresh folder for one test's files under the build tree's "tests/game-runs", named after `name` with a
// suffix no other run shares, so that two runs in one build tree keep their own logs. It is removed when the
// test that made it passes; when that test fails it is kept, and the output names it after the failure.
std::filesystem::path Scratch(const std::string& name);
