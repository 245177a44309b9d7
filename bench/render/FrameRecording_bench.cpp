// Recording a frame's draws through GraphicsCommandList against the same calls made on the GPU layer's
// deferred context directly. 1,000 draws per frame, each: pipeline state (under an override, as the
// shadow passes record), a whole write of the 144-byte object buffer, its binding, vertex and index
// buffers and an indexed draw. The list is finished and released every frame, as the engine does;
// nothing is executed, so the figures are the recording cost alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineState.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/shader/HlslCompiler.h"

namespace
{

// Times two ways of recording one draw loop on the null backend, so the gap between the results is
// what the command list adds. Each case builds its own Scene, which compiles the shaders and
// creates states and buffers before timing starts. The timed part gives back the previous
// recording, records DrawCount draws and finishes the list. The two loops must stay in step: a
// state or binding changed in one needs its counterpart in the other, or the figures stop being
// comparable.
constexpr int DrawCount = 1000;

constexpr const char* Vs = R"(
cbuffer ObjectBuffer : register(b1)
{
    row_major float4x4 World;
};
float4 main(float4 position : POSITION) : SV_Position
{
    return mul(position, World);
}
)";
constexpr const char* Ps = R"(
float4 main(float4 position : SV_Position) : SV_Target
{
    return float4(1.0, 1.0, 1.0, 1.0);
}
)";

// Returns the compiled shader as serialized bytes. A compile error prints the diagnostics and
// aborts, so callers need no check.
std::vector<std::uint8_t> Compile(const char* source, Kiv::GpuShader::HlslStage stage)
{
    const auto result = Kiv::GpuShader::HlslCompiler::Compile(source, "bench.hlsl", stage);
    if (!result.ok)
    {
        std::cerr << result.diagnostics;
        std::abort();
    }
    return result.shader.Serialize();
}

// Shared setup for both cases; a failed step aborts the process, so no case is timed on a
// half-built scene. The device is declared before the states and buffers and is therefore
// destroyed after them.
struct Scene
{
    Scene()
    {
        if (!device.InitializeHeadless(Kiv::Gpu::BackendKind::Null, 64, 64, back, depth))
        {
            std::abort();
        }
        vs = Compile(Vs, Kiv::GpuShader::HlslStage::Vertex);
        ps = Compile(Ps, Kiv::GpuShader::HlslStage::Pixel);
        CompiledPipelineDesc desc;
        desc.name = "Bench_PSO";
        // The description gets pointers into vs and ps, so both must be filled before this and
        // left unchanged until the pipeline states are created.
        desc.stages[CompiledPipelineDesc::VertexStage] = {vs.data(), vs.size(), "Vs"};
        desc.stages[CompiledPipelineDesc::PixelStage] = {ps.data(), ps.size(), "Ps"};
        desc.inputElements.assign(MeshInputLayout.begin(), MeshInputLayout.end());
        desc.topology = 4;
        // Both states come from one description but are separate objects, which gives the override
        // something distinct to substitute.
        if (!device.CreatePipelineState(desc, state) || !device.CreatePipelineState(desc, overrideState) ||
            !device.CreateVertexBuffer("Bench_VX", std::vector<MeshVertex>(24), vertices) ||
            !device.CreateIndexBuffer("Bench_IX", std::vector<std::uint32_t>(36), indices) ||
            !device.CreateConstantBuffer("Object Buffer", 144, objectBuffer))
        {
            std::abort();
        }
    }

    RHIDevice device;
    Texture back;
    Texture depth;
    std::vector<std::uint8_t> vs;
    std::vector<std::uint8_t> ps;
    PipelineState state;
    PipelineState overrideState;
    GpuBuffer vertices;
    GpuBuffer indices;
    GpuBuffer objectBuffer;
    // 36 floats of 4 bytes make the 144 bytes uploaded per draw; the vertex shader's World takes
    // the first 16.
    std::array<float, 36> object{};
};

void BM_GraphicsCommandList(benchmark::State& benchState)
{
    Scene scene;
    GraphicsCommandList list;
    if (!scene.device.InitCommandList("Bench", list))
    {
        std::abort();
    }
    for (auto _ : benchState)
    {
        list.ReleaseRecorded();
        // Set once per frame, outside the draw loop, and applied to the SetPipelineState calls
        // that follow.
        list.SetPipelineOverride(scene.overrideState,
                                 PipelineOverrideFlags::RasterizerState | PipelineOverrideFlags::PixelShader);
        for (int i = 0; i < DrawCount; ++i)
        {
            // Element 12 starts the fourth row of World, the x translation for a row vector, so
            // draw 5 uploads 5.0 there and each draw's contents differ.
            scene.object[12] = static_cast<float>(i);
            list.SetPipelineState(scene.state);
            list.UpdateConstantBuffer(scene.objectBuffer, scene.object.data(), 144);
            // Slot 1 matches register(b1) in the vertex shader.
            list.SetConstantBuffer(scene.objectBuffer, 1, ShaderStageFlags::Vertex | ShaderStageFlags::Pixel);
            list.SetVertexBuffers(&scene.vertices, nullptr);
            list.SetIndexBuffer(&scene.indices);
            list.DrawIndexed(36, 0);
        }
        list.ClearPipelineOverride();
        list.Finish();
        benchmark::DoNotOptimize(list.GetRecorded());
    }
    // Counts draws rather than frames, so the item rate reads as draws per second.
    benchState.SetItemsProcessed(benchState.iterations() * DrawCount);
}
BENCHMARK(BM_GraphicsCommandList)->Unit(benchmark::kMicrosecond);

// The same work as plain layer calls: no override choice, no markers, no refusal checks.
void BM_RawDeferredContext(benchmark::State& benchState)
{
    using namespace Kiv::Gpu;
    Scene scene;
    std::unique_ptr<DeviceContext> context;
    if (scene.device.GetDevice()->CreateDeferredContext(&context) != Result::Ok)
    {
        std::abort();
    }
    std::unique_ptr<CommandList> recorded;
    const float blendFactor[4] = {};
    Buffer* constant = scene.objectBuffer.buffer.get();
    // The null second stream mirrors the nullptr passed to SetVertexBuffers in the other case.
    Buffer* streams[2] = {scene.vertices.buffer.get(), nullptr};
    const std::uint32_t strides[2] = {104, 0};
    const std::uint32_t offsets[2] = {0, 0};
    for (auto _ : benchState)
    {
        if (recorded)
        {
            // Hands the finished list back to the context; the first iteration has none yet.
            context->RecycleCommandList(std::move(recorded));
        }
        for (int i = 0; i < DrawCount; ++i)
        {
            scene.object[12] = static_cast<float>(i);
            context->SetShader(ShaderStage::Vertex, scene.state.vertexShader.get());
            // The pixel shader and rasterizer state come from overrideState, the rest from state:
            // the override flags resolved by hand.
            context->SetShader(ShaderStage::Pixel, scene.overrideState.pixelShader.get());
            context->SetShader(ShaderStage::Geometry, nullptr);
            context->SetRasterizerState(scene.overrideState.rasterizerState.get());
            context->SetShader(ShaderStage::Compute, nullptr);
            context->SetBlendState(scene.state.blendState.get(), blendFactor, 0xFFFFFFFFu);
            context->SetDepthStencilState(scene.state.depthStencilState.get(), 0xFFFFFFFFu);
            context->SetInputLayout(scene.state.inputLayout.get());
            context->SetPrimitiveTopology(PrimitiveTopology::TriangleList);
            MappedSubresource mapped;
            // The copy has to happen between Map and Unmap, while the mapped pointer is valid.
            context->Map(constant, 0, MapType::WriteDiscard, &mapped);
            std::memcpy(mapped.data, scene.object.data(), 144);
            context->Unmap(constant, 0);
            context->SetConstantBuffers(ShaderStage::Vertex, 1, 1, &constant);
            context->SetConstantBuffers(ShaderStage::Pixel, 1, 1, &constant);
            context->SetVertexBuffers(0, 2, streams, strides, offsets);
            // The 32-bit format matches the std::uint32_t indices the buffer was created from.
            context->SetIndexBuffer(scene.indices.buffer.get(), Format::R32_Uint, 0);
            context->DrawIndexed(36, 0, 0);
        }
        context->FinishCommandList(&recorded);
        benchmark::DoNotOptimize(recorded.get());
    }
    benchState.SetItemsProcessed(benchState.iterations() * DrawCount);
}
BENCHMARK(BM_RawDeferredContext)->Unit(benchmark::kMicrosecond);

}  // namespace
