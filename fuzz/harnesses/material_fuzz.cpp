// Material files, read by the renderer on the GPU layer's null backend against the staged asset root (its
// compiled shaders and textures). The reader reports some malformed files by raising the JSON library's
// errors, which the loading thread catches; they are an answer here, not a fault.
// The committed corpus holds hand-made materials; no sample file is one yet.
// Seeds: Materials/*.json
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseStagedAssetsWithNullRenderer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Material material;
    try
    {
        GraphicsEngine::GetInstance().ReadMaterial(
            std::string_view(reinterpret_cast<const char*>(data), size), material);
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
