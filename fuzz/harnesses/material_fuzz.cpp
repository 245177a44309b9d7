// Material files, read by the renderer on the GPU layer's null backend against the staged asset root (its
// compiled shaders and textures). The reader reports some malformed files by raising the JSON library's
// errors, which the loading thread catches; they are an answer here, not a fault.
// The committed corpus holds hand-made materials; no sample file is one yet.
// Seeds: Materials/*.json
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string_view>

#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/ExecutablePath.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    // <build>/fuzz/bin/<harness> beside <build>/bin/Assets, in the fuzz build and in the test build.
    EngineAssetRoot = Kiv::Platform::ExecutablePath().parent_path() / "../../bin/Assets";
    if (!GraphicsEngine::GetInstance().InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false))
    {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Material material;
    try
    {
        GraphicsEngine::GetInstance().ReadMaterial(std::string_view(reinterpret_cast<const char*>(data), size),
                                                   material);
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
