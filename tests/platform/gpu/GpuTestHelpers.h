#pragma once
// Shared pieces of the GPU layer tests: devices, small render targets, read-back and image comparison.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace Kiv::Gpu::Test
{

using Rgba = std::array<uint8_t, 4>;

// A pixel shader that writes opaque red.
inline const char* const RedPs = R"(#version 450 core
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0, 0.0, 0.0, 1.0); }
)";

std::unique_ptr<Device> MakeDevice(BackendKind kind = BackendKind::Gl);

struct Target
{
    std::shared_ptr<Texture> texture;
    std::shared_ptr<RenderTargetView> rtv;
    std::shared_ptr<ShaderResourceView> srv;
};

Target MakeTarget(Device& device, uint32_t width, uint32_t height, Format format = Format::R8G8B8A8_Unorm);

struct DepthTarget
{
    std::shared_ptr<Texture> texture;
    std::shared_ptr<DepthStencilView> dsv;
};

DepthTarget MakeDepthTarget(Device& device, uint32_t width, uint32_t height);

std::shared_ptr<Shader> MakeShader(Device& device, ShaderStage stage, const std::string& glsl);

std::shared_ptr<Buffer> MakeConstantBuffer(Device& device, uint32_t bytes, const void* data = nullptr);

// Binds one target with a full viewport.
void BindTarget(DeviceContext& context, const Target& target, DepthStencilView* depth = nullptr);

std::vector<uint8_t> ReadPixels(Device& device, Texture& texture, uint32_t subresource = 0);

inline Rgba PixelAt(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Compares every pixel with the expected colour (nullopt: not checked, e.g. on an edge). Passes when no
// channel differs by more than `tolerance` except on at most `maxBadShare` of the checked pixels.
::testing::AssertionResult MatchesImage(
    const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
    const std::function<std::optional<Rgba>(uint32_t, uint32_t)>& expected, int tolerance = 3,
    double maxBadShare = 0.0);

// The full-screen triangle vertex shader used by several tests (no vertex buffers: gl_VertexIndex).
extern const char* const FullScreenVs;

}  // namespace Kiv::Gpu::Test
