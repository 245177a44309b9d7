#pragma once
#include <filesystem>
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

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::filesystem::path& scratch);
