// DDS textures, turned into GPU textures and views on the GPU layer's null backend (which validates like
// the GL one), once whole and once with the top levels above 64 texels skipped; each layout's texels are
// also walked for their opacity.
// Seeds: **/*.dds
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/render/DdsReader.h"
#include "engine/render/TextureOpacity.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gpu/Gpu.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::NullDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const std::size_t maxSize : {std::size_t{0}, std::size_t{64}})
    {
        std::shared_ptr<Kiv::Gpu::Texture> texture;
        std::shared_ptr<Kiv::Gpu::ShaderResourceView> view;
        DdsReader::AlphaMode alpha = DdsReader::AlphaMode::Unknown;
        const HRESULT result =
            DdsReader::LoadFromMemory(&Kiv::Fuzz::NullDevice(), data, size, &texture, &view, maxSize, &alpha);
        if (Failed(result) == (texture != nullptr && view != nullptr))
        {
            __builtin_trap();  // success always hands over both, failure neither
        }
        DdsReader::Layout layout;
        if (!Failed(DdsReader::CreateTexture(data, size, maxSize, &layout)))
        {
            static_cast<void>(EveryTexelOpaque(layout));
        }
    }
    return 0;
}
