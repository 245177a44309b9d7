// Shader sources compiled at run time (a material naming a shader that has no compiled container), through
// the renderer's device on the GPU layer's null backend: preprocessing, the constant-buffer defaults read
// from the preprocessed text, the HLSL front end, SPIR-V generation and the diagnostics the renderer keeps.
// The front end runs in the compile worker program, as for the game: a crash of it is a failed compile, and
// what is fuzzed here is that path (the worker's messages, the includes it asks this process for, its
// restart). The source stands in the staged shader folder, so its includes resolve as the sample shaders' do.
// Seeds: Shaders/*.hlsl
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gpu/shader/HlslCompiler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseStagedAssetsWithNullRenderer();
    // An input is compiled twice: a source whose compile does not finish is stopped well within the
    // fuzzer's time-out for one input, and the worker's memory is bounded as the fuzzer's own is.
    Kiv::GpuShader::HlslCompiler::SetLimits({std::chrono::seconds(5), std::size_t{1024} << 20});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path =
        (std::filesystem::weakly_canonical(EngineAssetRoot / "Shaders") / "Fuzz.hlsl").string();
    // Materials name pixel and vertex shaders: the source is compiled as both.
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    for (const ShaderKind kind : {ShaderKind::Pixel, ShaderKind::Vertex})
    {
        Shader shader;
        GraphicsEngine::GetInstance().GetDevice()->CompileShader("fuzz", kind, source, path, shader);
    }
    return 0;
}
