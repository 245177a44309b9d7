#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/InputElement.h"

// Rasterizer presets. Every preset starts from solid fill, back-face culling, clockwise front faces,
// no depth bias and depth clipping on. Values outside the table behave as Back.
enum class RasterizerMode : std::uint8_t
{
    NoCulling = 0,
    Back = 1,
    FrontSlopeBias = 2,  // front faces culled, slope-scaled depth bias 0.5 (dynamic shadow maps)
    Wireframe = 3,       // with depth-stencil mode 5 also depth bias 1 and slope-scaled bias 2.5
    DepthBias = 4,       // depth bias 2, slope-scaled bias 5.0 (the baked shadow map)
};

// Blend presets of render target 0. Values outside the table behave as Opaque.
enum class BlendMode : std::uint8_t
{
    Opaque = 0,
    Alpha = 1,          // SRC_ALPHA, INV_SRC_ALPHA; alpha ONE, ZERO
    Premultiplied = 2,  // ONE, INV_SRC_ALPHA for colour and alpha
    Additive = 3,       // SRC_ALPHA, ONE; alpha ONE, ONE
};

// Depth-stencil presets. Every preset starts from a LESS depth test with writes, stencil off. Values
// outside the table behave as Less.
enum class DepthStencilMode : std::uint32_t
{
    Off = 0,  // no test, no writes (ALWAYS)
    Less = 1,
    LessNoWrite = 2,   // tested, not written
    LessAlso = 3,      // as Less
    EqualStencil = 4,  // EQUAL without writes, stencil enabled
    OffLessEqual = 5,  // no test, no writes (LESS_EQUAL)
};

// How a full-screen pass drawn at the far plane (depth 1, or nearer for a light's reach) is tested against
// the frame's depth, which it does not write: Geometry passes where something was drawn in front of the
// quad (GREATER), Background where nothing was (the cleared far value, LESS_EQUAL). The software rasteriser
// rejects whole blocks that fail before it runs their pixel shader. Outside the depth-stencil modes
// because those are numbers material files choose.
enum class FarPlaneTest : std::uint8_t
{
    None = 0,  // the depth-stencil mode decides
    Geometry = 1,
    Background = 2,
};

// What RHIDevice::CreatePipelineState builds a PipelineState from. The bytecode belongs to shaders kept
// by the graphics engine; the description only points to it.
struct CompiledPipelineDesc
{
    struct Stage
    {
        const void* bytecode = nullptr;  // null: the stage is absent
        std::size_t bytecodeSize = 0;
        std::string shaderName;
    };
    enum StageIndex : std::size_t
    {
        VertexStage = 0,
        PixelStage = 1,
        GeometryStage = 2,
        ComputeStage = 3,
    };

    std::string name;
    std::array<Stage, 4> stages;  // vertex, pixel, geometry, compute
    std::vector<InputElement> inputElements;
    std::uint32_t topology = 0;  // Direct3D primitive topology number; every caller sets it
    RasterizerMode rasterizerMode = RasterizerMode::Back;
    BlendMode blendMode = BlendMode::Opaque;
    DepthStencilMode depthStencilMode = DepthStencilMode::Less;
    FarPlaneTest farPlaneTest = FarPlaneTest::None;
    bool scissor = false;  // draws only inside the list's scissor rectangle
};
