#pragma once
#include <cstdint>

// The stages a binding goes to. Bits can be combined.
namespace ShaderStageFlags
{
constexpr std::uint32_t Vertex = 2;
constexpr std::uint32_t Geometry = 4;
constexpr std::uint32_t Compute = 8;
constexpr std::uint32_t Pixel = 32;
}  // namespace ShaderStageFlags

// The parts of a command list's override pipeline state that replace those of every state it sets. The
// input layout and the topology are never overridden.
namespace PipelineOverrideFlags
{
constexpr std::uint32_t VertexShader = 2;
constexpr std::uint32_t GeometryShader = 4;
constexpr std::uint32_t RasterizerState = 16;
constexpr std::uint32_t PixelShader = 32;
constexpr std::uint32_t BlendState = 64;
constexpr std::uint32_t DepthStencilState = 128;
constexpr std::uint32_t ComputeShader = 256;
}  // namespace PipelineOverrideFlags
