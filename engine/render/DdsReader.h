#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/HResult.h"
#include "platform/gpu/GpuTypes.h"

namespace Kiv::Gpu
{
class Device;
class Texture;
class ShaderResourceView;
}  // namespace Kiv::Gpu

// Turns the bytes of a DDS file into a GPU texture with all its mip levels and a view of the whole of it.
// Formats are DXGI numbers. Every size and offset is checked against the byte count: a file that lies
// about its size is refused, never read past its end.
class DdsReader
{
public:
    enum class AlphaMode : std::uint32_t
    {
        Unknown = 0,
        Straight = 1,
        Premultiplied = 2,
        Opaque = 3,
        Custom = 4,
    };

    // At least one of `texture` and `view` must be given; `alphaMode` is optional. `maxSize` 0: no limit.
    static HRESULT LoadFromMemory(Kiv::Gpu::Device* device, const std::uint8_t* data, std::size_t size,
                                  std::shared_ptr<Kiv::Gpu::Texture>* texture,
                                  std::shared_ptr<Kiv::Gpu::ShaderResourceView>* view,
                                  std::size_t maxSize = 0, AlphaMode* alphaMode = nullptr);

    // The reader's words for a result of LoadFromMemory, with its number.
    static std::string Describe(HRESULT result);

    // Bits per pixel of a DXGI format (average bits for block-compressed and planar formats); 0 for
    // format 0 and every format above 115.
    static std::uint32_t FormatBits(std::uint32_t format);

    struct Surface
    {
        std::uint64_t rowBytes = 0;
        std::uint64_t rowCount = 0;
        std::uint64_t byteSize = 0;
    };
    static HRESULT SurfaceSize(std::uint32_t width, std::uint32_t height, std::uint32_t format, Surface* out);

    struct PixelFormat
    {
        std::uint32_t size = 32;
        std::uint32_t flags = 0;
        std::uint32_t fourCC = 0;
        std::uint32_t bitCount = 0;
        std::uint32_t rMask = 0;
        std::uint32_t gMask = 0;
        std::uint32_t bMask = 0;
        std::uint32_t aMask = 0;
    };
    // The DXGI format of a legacy pixel format; 0 when it has none.
    static std::uint32_t FormatFromPixelFormat(const PixelFormat& pixelFormat);

    static AlphaMode AlphaModeOf(const std::uint8_t* data, std::size_t size);

    struct Layout
    {
        Kiv::Gpu::TextureDesc desc;
        std::vector<Kiv::Gpu::SubresourceData> subresources;
    };
    // Validates the header and walks the data into one entry per array item and mip level (no GPU work).
    static HRESULT CreateTexture(const std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                 Layout* out);
    static HRESULT CreateResources(Kiv::Gpu::Device& device, const Layout& layout,
                                   std::shared_ptr<Kiv::Gpu::Texture>* texture,
                                   std::shared_ptr<Kiv::Gpu::ShaderResourceView>* view);
};
