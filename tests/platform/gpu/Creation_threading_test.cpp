// Objects created on a loading thread while the owning thread renders: answers come at once on the
// creating thread, GL objects are made on the owning thread before first use.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

struct Loaded
{
    std::shared_ptr<Texture> texture;
    std::shared_ptr<ShaderResourceView> view;
    std::shared_ptr<Shader> shader;
    Rgba colour;
};

Rgba ColourOf(uint32_t i)
{
    return {static_cast<uint8_t>(20 + i * 10), static_cast<uint8_t>(250 - i * 10),
            static_cast<uint8_t>(i * 7), 255};
}

TEST(GpuThreading, ObjectsCreatedOnALoadingThreadWhileTheOwnerRenders)
{
    // llvmpipe's rasterizer threads are not instrumented and show up as races inside Mesa under
    // ThreadSanitizer; with no worker threads Mesa works on the calling thread and only ours are checked.
    setenv("LP_NUM_THREADS", "0", 1);
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    DeviceContext& ctx = device->ImmediateContext();
    const uint32_t size = 4;
    const uint32_t count = 12;
    Target target = MakeTarget(*device, size, size);
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);

    std::mutex mutex;
    std::deque<Loaded> ready;
    std::atomic<bool> loaderDone{false};
    std::atomic<int> loaderFailures{0};
    std::string firstFailure;  // written by the loader before it raises the count
    auto NoteFailure = [&](const char* step)
    {
        if (loaderFailures.load() == 0)
        {
            firstFailure = step;
        }
        ++loaderFailures;
    };

    std::thread loader(
        [&]
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                const Rgba c = ColourOf(i);
                std::vector<uint8_t> texels(size * size * 4);
                for (size_t p = 0; p < texels.size(); p += 4)
                {
                    std::copy(c.begin(), c.end(), texels.begin() + static_cast<long>(p));
                }
                TextureDesc td;
                td.width = td.height = size;
                td.format = Format::R8G8B8A8_Unorm;
                td.usage = Usage::Immutable;
                td.bindFlags = BindFlags::ShaderResource;
                SubresourceData init{texels.data(), size * 4, 0};
                Loaded item;
                item.colour = c;
                if (device->CreateTexture(td, &init, &item.texture) != Result::Ok ||
                    device->CreateShaderResourceView(item.texture, nullptr, &item.view) != Result::Ok)
                {
                    NoteFailure("texture or view");
                    continue;
                }
                texels.assign(texels.size(), 0);  // initial data was copied at creation
                item.texture->SetDebugName("Loaded_" + std::to_string(i) + "_T2D");
                ShaderSource ps;
                ps.glsl = R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 3) uniform sampler2D loaded;
void main() { color = texelFetch(loaded, ivec2(gl_FragCoord.xy), 0); }
)";
                if (device->CreateShader(ShaderStage::Pixel, ps, &item.shader) != Result::Ok)
                {
                    NoteFailure("shader");
                }
                // Answers that need no GL arrive at once on this thread.
                td.format = Format::YUY2;
                std::shared_ptr<Texture> refused;
                if (device->CreateTexture(td, &init, &refused) != Result::UnsupportedFormat ||
                    refused != nullptr)
                {
                    NoteFailure("refused format answer");
                }
                // Objects made and dropped here are released on the owning thread.
                std::shared_ptr<Buffer> temporary;
                BufferDesc bd;
                bd.byteWidth = 256;
                bd.usage = Usage::Dynamic;
                bd.bindFlags = BindFlags::ConstantBuffer;
                bd.cpuAccessFlags = CpuAccess::Write;
                if (device->CreateBuffer(bd, nullptr, &temporary) != Result::Ok)
                {
                    NoteFailure("buffer");
                }
                std::lock_guard lock(mutex);
                ready.push_back(std::move(item));
            }
            loaderDone = true;
        });

    uint32_t checked = 0;
    // Bounded by time, not by a count of frames: a loaded machine may starve the loader for a while.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (checked < count && std::chrono::steady_clock::now() < giveUp)
    {
        std::optional<Loaded> item;
        {
            std::lock_guard lock(mutex);
            if (!ready.empty())
            {
                item = std::move(ready.front());
                ready.pop_front();
            }
        }
        const float clear[4] = {0, 0, 0, 1};
        ctx.ClearRenderTargetView(target.rtv.get(), clear);
        if (!item)
        {
            if (loaderDone && loaderFailures > 0)
            {
                break;
            }
            std::this_thread::yield();
            continue;
        }
        BindTarget(ctx, target);
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Pixel, item->shader.get());
        ShaderResourceView* views[] = {item->view.get()};
        ctx.SetShaderResources(ShaderStage::Pixel, 3, 1, views);
        ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        ctx.Draw(3, 0);
        const Rgba want = item->colour;
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                                 [&](uint32_t, uint32_t) -> std::optional<Rgba> { return want; }));
        EXPECT_EQ(item->texture->DebugName(), "Loaded_" + std::to_string(checked) + "_T2D");
        ctx.ClearState();
        ++checked;
    }
    loader.join();
    device->ProcessPendingWork();
    EXPECT_EQ(loaderFailures.load(), 0) << "first failing step: " << firstFailure;
    EXPECT_EQ(checked, count);
    EXPECT_GE(device->Stats().objectsMaterialisedLate, 1u);
    EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
}

// The immediate context, present and read-back belong to the owning thread; another thread is told so.
TEST(GpuThreading, OwnerOnlyCallsAnswerWrongThreadElsewhere)
{
    auto device = MakeDevice(BackendKind::Null);
    ASSERT_NE(device, nullptr);
    TextureDesc td;
    td.format = Format::R8G8B8A8_Unorm;
    td.bindFlags = BindFlags::ShaderResource;
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &texture), Result::Ok);
    std::unique_ptr<DeviceContext> deferred;
    ASSERT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
    std::vector<Result> answers;
    std::thread other(
        [&]
        {
            std::vector<uint8_t> bytes;
            answers.push_back(device->ImmediateContext().SetShader(ShaderStage::Pixel, nullptr));
            answers.push_back(device->ReadBack(*texture, 0, &bytes));
            // Recording on a deferred context is fine on any thread.
            answers.push_back(deferred->SetShader(ShaderStage::Pixel, nullptr));
        });
    other.join();
    const std::vector<Result> expected = {Result::WrongThread, Result::WrongThread, Result::Ok};
    EXPECT_EQ(answers, expected);
}

}  // namespace
}  // namespace Kiv::Gpu::Test
