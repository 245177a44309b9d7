#pragma once
// The harnesses of the replay program, by name (generated into the build from ReplayHarnesses.cpp.in).
#include <cstddef>
#include <cstdint>

namespace Kiv::Fuzz
{
struct ReplayHarness
{
    const char* name;
    int (*testOneInput)(const std::uint8_t* data, std::size_t size);
    // Null when the harness needs no set-up.
    int (*initialize)(int* argc, char*** argv);
};

extern const ReplayHarness kReplayHarnesses[];
extern const std::size_t kReplayHarnessCount;
}  // namespace Kiv::Fuzz
