#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Texture.h"

namespace Kiv::Gpu
{
class RenderTargetView;
class ShaderResourceView;
}  // namespace Kiv::Gpu

// The deferred renderer's seven geometry targets. Only the views are kept; they hold the textures.
struct GBuffer
{
    static constexpr std::size_t TargetCount = 7;

    struct TargetFormat
    {
        std::string_view name;
        std::uint32_t format;  // DXGI format number
    };
    // In binding order: render-target slot i and, from a first register r, shader-resource slot r + i.
    static constexpr std::array<TargetFormat, TargetCount> Targets = {{
        {"Albedo", 28},        // R8G8B8A8_UNORM
        {"PixelNormal", 13},   // R16G16B16A16_SNORM
        {"Material", 28},      // R8G8B8A8_UNORM
        {"FX", 10},            // R16G16B16A16_FLOAT
        {"VertexNormal", 13},  // R16G16B16A16_SNORM
        {"WorldPosition", 2},  // R32G32B32A32_FLOAT
        {"ObjectID", 28},      // R8G8B8A8_UNORM
    }};

    struct Target
    {
        std::shared_ptr<Kiv::Gpu::RenderTargetView> renderTargetView;
        std::shared_ptr<Kiv::Gpu::ShaderResourceView> shaderResourceView;
    };

    GBuffer() = default;
    GBuffer(const GBuffer&) = delete;
    GBuffer& operator=(const GBuffer&) = delete;
    // Releases each pair, the shader-resource view first.
    ~GBuffer();

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Texture::Viewport viewport;
    std::array<Target, TargetCount> targets;
    std::string name;
};
