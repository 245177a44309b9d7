#pragma once
// What the sample game's scripted playthrough runs and what its log must show, shared by the run at the
// script's own frame rate and the run at a lower one.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/ProgramRun.h"

namespace Playthrough
{
// The frame time the script's frame numbers were written for.
constexpr double ScriptFrameSeconds = 0.0333;

// The environment of a scripted run: the script, its frame time, a small 3D frame (the interface keeps the
// window's size), the offscreen drivers, and `extra` when given.
std::vector<std::string> ScriptedRun(const std::filesystem::path& script, double frameSeconds,
                                     const std::string& extra = {});

// The script with every event's frame moved to the frame that starts at the same time when each frame lasts
// frameSeconds (rounded to the nearest; never before frame 1; events keep their order), written into the
// folder; returns the file.
std::filesystem::path ScaledScript(const std::filesystem::path& script, double frameSeconds,
                                   const std::filesystem::path& folder);

// The messages of the log's records, in order (the text after the record's "[function (file, line)] ").
std::vector<std::string> Messages(const std::string& log);
// Each expected message appears, after the one before it; names the first that does not.
::testing::AssertionResult InOrder(const std::vector<std::string>& messages,
                                   const std::vector<std::string>& expected);
std::size_t Count(const std::vector<std::string>& messages, const std::string& prefix);

// The whole route ran, from the splash through both levels, the win and the outro to Quit, each step once.
void ExpectTheWholeRoute(const ProgramRun& run);
}  // namespace Playthrough
