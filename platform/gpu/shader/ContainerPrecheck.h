#pragma once
// Checks the SPIR-V of many compiled shader containers at once, before a loader reads them one by one.
// The validator remembers the modules that passed, so the loader's own check of each then costs nothing;
// a container that fails here is simply checked (and refused) again by the loader, with its reason.
// Validation is most of what loading a container costs, and the folder of built-in shaders is loaded
// on the main thread at start-up while the rasteriser's threads are idle.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace Kiv::GpuShader
{

class ContainerPrecheck
{
public:
    // Reads and checks every file, on up to `threads` threads counting the caller's. Returns how many
    // hold a container whose code passed. Files that are missing or unreadable count as failed; nothing
    // is thrown.
    static size_t Run(const std::vector<std::filesystem::path>& files, unsigned threads);
};

}  // namespace Kiv::GpuShader
