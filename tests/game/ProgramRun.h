#pragma once
#include <sys/types.h>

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

// The folder of the build's executables ("KIV_BIN_DIR", set by the test registration).
std::filesystem::path BinDir();

// A fresh folder beside the build's executables for one test's files.
std::filesystem::path Scratch(const std::string& name);
