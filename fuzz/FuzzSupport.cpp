/*
 * Gives fuzz harnesses their surroundings: quiet logs, a scratch folder, an asset root and a null
 * GPU device. The folder and the device are made on first use and then shared by the whole
 * process, while the asset root is a global that the last call sets.
 */
#include "fuzz/FuzzSupport.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <memory>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsEngine.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/ExecutablePath.h"

namespace Kiv::Fuzz
{
namespace
{
std::filesystem::path MakeScratchFolder()
{
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    // The error code overload returns false instead of throwing when the path cannot be examined.
    if (!std::filesystem::is_directory(base, error))
    {
        base = std::filesystem::temp_directory_path();
    }
    // The process id keeps harnesses running side by side apart; process 4321 gets kiv-fuzz-4321.
    std::filesystem::path folder = base / ("kiv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
    return folder;
}
}  // namespace

void QuietLogs()
{
    spdlog::set_level(spdlog::level::off);
}

const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = MakeScratchFolder();
    return folder;
}

std::filesystem::path WriteScratchFile(std::string_view relativePath, const std::uint8_t* data,
                                       std::size_t size)
{
    // The path must be relative, since joining an absolute one would replace the scratch folder.
    const std::filesystem::path path = ScratchFolder() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Truncating matters when a name is reused: a shorter input would otherwise keep the tail of
    // the longer one before it. The stream closes on return, so the bytes are handed over before a
    // reader opens the path.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void UseScratchAssetRoot()
{
    EngineAssetRoot = ScratchFolder();
}

void UseStagedAssetsWithNullRenderer()
{
    // <build>/fuzz/bin/<harness> beside <build>/bin/Assets, in the fuzz build and in the test build.
    EngineAssetRoot = Kiv::Platform::ExecutablePath().parent_path() / "../../bin/Assets";
    // A failed start traps at once, so no inputs run without a renderer.
    if (!GraphicsEngine::GetInstance().InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false))
    {
        __builtin_trap();
    }
}

Kiv::Gpu::Device& NullDevice()
{
    // The lambda runs once, on the first call; later calls share its device, including any state
    // earlier inputs left in it.
    static const std::unique_ptr<Kiv::Gpu::Device> device = []
    {
        Kiv::Gpu::DeviceDesc desc;
        desc.backend = Kiv::Gpu::BackendKind::Null;
        std::unique_ptr<Kiv::Gpu::Device> made;
        if (Kiv::Gpu::Device::Create(desc, &made) != Kiv::Gpu::Result::Ok)
        {
            __builtin_trap();
        }
        return made;
    }();
    return *device;
}
}  // namespace Kiv::Fuzz
