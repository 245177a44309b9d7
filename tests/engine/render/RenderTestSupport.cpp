/*
 * Prepares what the renderer tests run on and picks apart what they record. Shader text becomes
 * serialized bytes for a pipeline description, and a device or the process-wide engine is started
 * without a window, the engine only after the asset paths are set. The remaining functions scan a
 * list's commands in recorded order and do not change the list.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsEngine.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/os/ExecutablePath.h"

namespace RenderTest
{

// A compile error is recorded without ending the test, and the caller then receives an empty
// vector.
std::vector<std::uint8_t> CompileHlsl(const std::string& source, Kiv::GpuShader::HlslStage stage)
{
    const Kiv::GpuShader::HlslCompileResult result =
        Kiv::GpuShader::HlslCompiler::Compile(source, "test.hlsl", stage);
    EXPECT_TRUE(result.ok) << result.diagnostics;
    return result.ok ? result.shader.Serialize() : std::vector<std::uint8_t>();
}

// Three parent steps lead from <build>/tests/bin/<program> to <build>, and "bin" is appended to
// that. Both globals are assigned only after the check has passed, so a false return leaves them
// as they were.
bool UseStagedAssets()
{
    // Test executables live in <build>/tests/bin.
    const std::filesystem::path binary =
        Kiv::Platform::ExecutablePath().parent_path().parent_path().parent_path() / "bin";
    std::error_code error;
    // weakly_canonical accepts a path whose tail does not exist, hence the separate directory test
    // below.
    const std::filesystem::path assets = std::filesystem::weakly_canonical(binary / "Assets", error);
    if (error || !std::filesystem::is_directory(assets / "Shaders"))
    {
        return false;
    }
    EngineAssetRoot = assets;
    ExecutableDirectory = std::filesystem::weakly_canonical(binary);
    return true;
}

::testing::AssertionResult StartHeadlessRenderer(std::uint32_t width, std::uint32_t height)
{
    // Has to come before the engine starts, so that its loads find the staged asset root.
    if (!UseStagedAssets())
    {
        return ::testing::AssertionFailure() << "the staged assets are missing";
    }
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (!graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Gl, width, height, false))
    {
        return ::testing::AssertionFailure() << Kiv::Gpu::LastErrorMessage();
    }
    // The debug view outlives a shutdown of the renderer: a mode an earlier suite of the program left would
    // draw this suite's frames in it.
    graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    return ::testing::AssertionSuccess();
}

HeadlessDevice::HeadlessDevice(Kiv::Gpu::BackendKind backend, std::uint32_t width, std::uint32_t height)
{
    // Fills the two member textures along with the device; the outcome is kept in initialized for
    // the test to assert on.
    initialized = device.InitializeHeadless(backend, width, height, backBuffer, depthBuffer);
    EXPECT_TRUE(initialized) << Kiv::Gpu::LastErrorMessage();
}

std::vector<Kiv::Gpu::CommandType> CommandTypes(const Kiv::Gpu::CommandList& list)
{
    std::vector<Kiv::Gpu::CommandType> types;
    for (const Kiv::Gpu::Command& command : list.Commands())
    {
        if (command.type != Kiv::Gpu::CommandType::BeginEvent &&
            command.type != Kiv::Gpu::CommandType::EndEvent &&
            command.type != Kiv::Gpu::CommandType::SetMarker)
        {
            types.push_back(command.type);
        }
    }
    return types;
}

std::vector<std::string> Markers(const Kiv::Gpu::CommandList& list)
{
    std::vector<std::string> texts;
    for (const Kiv::Gpu::Command& command : list.Commands())
    {
        if (command.type == Kiv::Gpu::CommandType::SetMarker ||
            command.type == Kiv::Gpu::CommandType::BeginEvent)
        {
            // The text's length comes from command.a, so no terminator is relied on, and the
            // string is a copy independent of the list.
            texts.emplace_back(static_cast<const char*>(command.data), command.a);
        }
    }
    return texts;
}

const Kiv::Gpu::Command* FindCommand(const Kiv::Gpu::CommandList& list, Kiv::Gpu::CommandType type, int stage)
{
    for (const Kiv::Gpu::Command& command : list.Commands())
    {
        // A negative stage matches commands of any stage. The result points at the recorded
        // command itself, so use it only while the list is alive and unchanged.
        if (command.type == type && (stage < 0 || command.stage == stage))
        {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace RenderTest
