// Resources a level-loading thread creates through the render device while the main thread records,
// executes and reads back frames with the ones already made.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DdsWriter.h"
#include "RenderTestSupport.h"
#include "TestShaderSources.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineState.h"
#include "engine/render/Sampler.h"
#include "engine/render/ShaderStageFlags.h"

namespace
{

using Kiv::GpuShader::HlslStage;

// Returns the constant buffer's colour unchanged, so a pixel read back shows directly which buffer
// contents the draw used. Register b10 has to match the slot given to SetConstantBuffer below.
constexpr const char* TintPs = R"(
cbuffer ColorBuffer : register(b10)
{
    float4 Tint;
};
float4 main(float4 position : SV_Position) : SV_Target
{
    return Tint;
}
)";

// Everything one pass of the loader creates. It travels as a unique_ptr, so exactly one thread
// owns it at a time: the loader while filling it, the main thread once it is taken from the queue.
struct Loaded
{
    PipelineState state;
    GpuBuffer colour;
    Texture target;
    Texture shadow;
    Texture dds;
    Sampler sampler;
    // Written by the loader, then used twice by the main thread: uploaded as the shader's Tint and
    // compared with the pixels drawn.
    float tint[4] = {};
};

TEST(RenderLoadingThread, ResourcesMadeWhileTheMainThreadRendersDrawCorrectly)
{
    // llvmpipe's own rasterizer threads are not instrumented: without them Mesa works on the calling
    // thread and ThreadSanitizer checks only ours.
    setenv("LP_NUM_THREADS", "0", 1);
    RenderTest::HeadlessDevice gpu(Kiv::Gpu::BackendKind::Gl, 8, 8);
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;
    const auto vs = RenderTest::CompileHlsl(RenderTest::FullScreenVs, HlslStage::Vertex);
    const auto ps = RenderTest::CompileHlsl(TintPs, HlslStage::Pixel);
    // The shaders and the DDS bytes are built before the thread starts. The loader captures them
    // by reference and only reads them, and the join comes before they go out of scope.
    const auto dds = DdsWriter::Build(DdsWriter::Rgba8(2, 2), std::vector<std::uint8_t>(16, 77));

    constexpr int Count = 10;
    std::mutex mutex;
    std::deque<std::unique_ptr<Loaded>> ready;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < Count; ++i)
            {
                auto item = std::make_unique<Loaded>();
                CompiledPipelineDesc desc;
                desc.name = "Loaded_PSO_" + std::to_string(i);
                desc.stages[CompiledPipelineDesc::VertexStage] = {vs.data(), vs.size(), "FullScreenVs"};
                desc.stages[CompiledPipelineDesc::PixelStage] = {ps.data(), ps.size(), "TintPs"};
                desc.topology = 4;
                desc.depthStencilMode = DepthStencilMode::Off;
                SamplerDesc samplerDesc;
                samplerDesc.name = "Sampler_" + std::to_string(i);
                // The && chain stops at the first creation that fails, and the whole item then
                // counts as one failure. The shadow map's last argument alternates with i, so both
                // of its settings are used.
                const bool made =
                    device.CreatePipelineState(desc, item->state) &&
                    device.CreateConstantBuffer("Color Buffer", 32, item->colour) &&
                    device.CreateTexture("Target", 4, 4, 28, 0x28, item->target) &&
                    device.CreateShadowMapTexture("ShadowMap", 16, item->shadow, i % 2 == 0) &&
                    device.CreateTextureFromDDS("T_Loaded", dds.data(), dds.size(), item->dds) &&
                    device.CreateSampler(samplerDesc, item->sampler);
                if (!made)
                {
                    // Each failure lowers the number of items the main loop waits for: with 2
                    // failures it stops after 8 draws.
                    ++failures;
                    continue;
                }
                // Neighbouring items differ by 0.1 in red and green, about 25 levels of 255, far
                // beyond the 1.5 allowed below, so drawing with another item's buffer would show.
                // Item 3 expects about 76.5 and 178.5.
                item->tint[0] = static_cast<float>(i) / Count;
                item->tint[1] = 1.0f - static_cast<float>(i) / Count;
                item->tint[3] = 1.0f;
                // The lock covers only the push. The creation above runs outside it, so it can
                // overlap the main thread's rendering.
                const std::lock_guard<std::mutex> lock(mutex);
                ready.push_back(std::move(item));
            }
            done = true;
        });

    GraphicsCommandList list;
    ASSERT_TRUE(device.InitCommandList("MyCommandList", list));
    int drawn = 0;
    while (drawn < Count - failures.load())
    {
        std::unique_ptr<Loaded> item;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!ready.empty())
            {
                item = std::move(ready.front());
                ready.pop_front();
            }
        }
        // A frame either way: the main thread keeps rendering while the loader works.
        list.ReleaseRecorded();
        list.SetRenderTarget(&gpu.backBuffer, nullptr);
        list.ClearRenderTarget(gpu.backBuffer);
        if (item != nullptr)
        {
            list.SetRenderTarget(&item->target, nullptr);
            list.SetPipelineState(item->state);
            ASSERT_TRUE(list.UpdateConstantBuffer(item->colour, item->tint, sizeof(item->tint)));
            list.SetConstantBuffer(item->colour, 10, ShaderStageFlags::Pixel);
            // The pixel shader reads neither texture nor the sampler; binding them makes the draw
            // use them without affecting the expected colour.
            const Texture* views[] = {&item->shadow, &item->dds};
            list.SetShaderResources(views, 2, 0, ShaderStageFlags::Pixel);
            const Sampler* samplers[] = {&item->sampler};
            list.SetSamplers(samplers, 1, 0, ShaderStageFlags::Pixel);
            list.Draw(3);
        }
        list.Finish();
        device.ExecuteCommandList(list);
        device.Present();
        if (item != nullptr)
        {
            std::vector<std::uint8_t> pixels;
            // The item is still owned here, so its resources outlive both the execution and the
            // read-back.
            ASSERT_EQ(device.GetDevice()->ReadBack(*item->target.resource, 0, &pixels), Kiv::Gpu::Result::Ok);
            EXPECT_NEAR(pixels[0], item->tint[0] * 255.0f, 1.5f) << drawn;
            EXPECT_NEAR(pixels[1], item->tint[1] * 255.0f, 1.5f) << drawn;
            ++drawn;
        }
        if (done.load() && item == nullptr && ready.empty())
        {
            break;
        }
    }
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(drawn, Count);
    EXPECT_EQ(device.GetDevice()->GlErrorCount(), 0u) << device.GetDevice()->LastGlError();
}

}  // namespace
