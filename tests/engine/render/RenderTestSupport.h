#pragma once
// Shared pieces of the renderer tests: HLSL compiled into the engine's compiled-shader bytes, a render
// device without a window, and the commands a finished list recorded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/shader/HlslStage.h"

namespace RenderTest
{

// Compiled-shader bytes of HLSL text (entry point "main"); a test failure with the diagnostics when it
// does not compile.
std::vector<std::uint8_t> CompileHlsl(const std::string& source, Kiv::GpuShader::HlslStage stage);

// Points the asset root at the build's staged assets (<build>/bin/Assets: the compiled built-in shaders,
// the default textures and the font) and the executable folder at <build>/bin, as for the game. False
// when they are not there. Call before the first shader or texture load of the process.
bool UseStagedAssets();

// The staged assets, then the process-wide graphics engine started headless on GL at the given size, in
// its normal (not debug) view: the start-up of every frame test. A failure names what was missing.
::testing::AssertionResult StartHeadlessRenderer(std::uint32_t width, std::uint32_t height);

// A render device without a window, with its back and depth buffers.
struct HeadlessDevice
{
    explicit HeadlessDevice(Kiv::Gpu::BackendKind backend, std::uint32_t width = 64,
                            std::uint32_t height = 64);
    RHIDevice device;
    Texture backBuffer;
    Texture depthBuffer;
    bool initialized = false;
};

// The commands of a recorded list, without annotations and markers, and the annotation texts alone.
std::vector<Kiv::Gpu::CommandType> CommandTypes(const Kiv::Gpu::CommandList& list);
std::vector<std::string> Markers(const Kiv::Gpu::CommandList& list);
// The first recorded command of a type (and stage, for stage commands), or null.
const Kiv::Gpu::Command* FindCommand(const Kiv::Gpu::CommandList& list, Kiv::Gpu::CommandType type,
                                     int stage = -1);

}  // namespace RenderTest
