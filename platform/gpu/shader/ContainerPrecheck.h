#pragma once
// Checks the SPIR-V of many compiled shader containers at once, before a loader reads them one by one,
// and translates the code that passed to GLSL. The validator and the translator remember what they did,
// so the loader's own check and translation of each then cost nothing; a container that fails here is
// simply checked (and refused) again by the loader, with its reason. Validation and translation are most
// of what loading a container costs, and the folder of built-in shaders is loaded on the main thread at
// start-up while the rasteriser's threads are idle.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace Kiv::GpuShader
{

class ContainerPrecheck
{
public:
    // Reads, checks and translates every file, on up to `threads` threads counting the caller's. Returns
    // how many hold a container whose code passed and translated. Files that are missing or unreadable count
    // as failed; nothing is thrown.
    static size_t Run(const std::vector<std::filesystem::path>& files, unsigned threads);
};

}  // namespace Kiv::GpuShader
