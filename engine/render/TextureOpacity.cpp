/*
 * Decides whether an image is fully solid by reading its alpha bytes. The format is judged first,
 * then the layout, and only then the texels, stopping at the first alpha below 255. Whatever
 * cannot be checked counts as not opaque.
 */
#include "engine/render/TextureOpacity.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

bool EveryTexelOpaque(const DdsReader::Layout& layout)
{
    using Kiv::Gpu::Format;
    const Kiv::Gpu::TextureDesc& desc = layout.desc;
    switch (desc.format)
    {
        case Format::B8G8R8X8_Unorm:
            return true;
        case Format::R8G8B8A8_Unorm:
        case Format::R8G8B8A8_Unorm_Srgb:
        case Format::B8G8R8A8_Unorm:
        case Format::B8G8R8A8_Unorm_Srgb:
            break;
        default:
            return false;
    }
    // A level count of zero must be turned away here, because the loop below divides by it.
    if (desc.dimension != Kiv::Gpu::TextureDimension::Texture2D || desc.mipLevels == 0 ||
        layout.subresources.size() != static_cast<std::size_t>(desc.arraySize) * desc.mipLevels)
    {
        return false;
    }
    for (std::size_t i = 0; i < layout.subresources.size(); ++i)
    {
        const Kiv::Gpu::SubresourceData& level = layout.subresources[i];
        // All levels of one array item come before the next item: with 3 levels, index 4 is level
        // 1 of item 1.
        const std::uint32_t mip = static_cast<std::uint32_t>(i % desc.mipLevels);
        const std::uint32_t width = std::max(desc.width >> mip, 1u);
        const std::uint32_t height = std::max(desc.height >> mip, 1u);
        // A shorter row would let the alpha reads below run past its end.
        if (level.data == nullptr || level.rowPitch < width * 4u)
        {
            return false;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(level.data);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            const std::uint8_t* row = bytes + static_cast<std::size_t>(y) * level.rowPitch;
            for (std::uint32_t x = 0; x < width; ++x)
            {
                if (row[x * 4u + 3u] != 255)
                {
                    return false;
                }
            }
        }
    }
    return true;
}
