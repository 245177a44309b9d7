#pragma once
// Helpers shared by the harnesses.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Kiv::Gpu
{
class Device;
}

namespace Kiv::Fuzz
{
// Turns the engine's log output off: millions of inputs would otherwise print millions of lines.
void QuietLogs();

// A folder of this process for files handed to path-taking readers (in memory where the system has
// /dev/shm); removed at exit.
const std::filesystem::path& ScratchFolder();

// Writes the bytes to ScratchFolder()/relativePath (creating folders) and returns the full path.
std::filesystem::path WriteScratchFile(std::string_view relativePath, const std::uint8_t* data,
                                       std::size_t size);

// Makes the scratch folder the asset root, for readers that resolve asset texts.
void UseScratchAssetRoot();

// Makes the staged sample assets of the build the asset root (their compiled shaders and textures) and
// starts the renderer on a device of the GPU layer's null backend.
void UseStagedAssetsWithNullRenderer();

// A device of the GPU layer's null backend (validates like the GL one, draws nothing), made on first use.
Kiv::Gpu::Device& NullDevice();
}  // namespace Kiv::Fuzz
