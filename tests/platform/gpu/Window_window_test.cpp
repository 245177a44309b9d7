// The windowed path: an SDL2 window (offscreen driver in tests), a swap chain, present with the vertical
// flip, resize and full-screen switching.
#include <SDL2/SDL.h>
#include <glad/gl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GpuTestHelpers.h"

// SDL2's offscreen video driver unloads Mesa's EGL driver at shutdown, and what that driver allocated then
// shows up as leaks from an unknown module that no suppression can name (a bare SDL window with a GL
// context does the same, without this layer). Leak checking is therefore off for this executable only; the
// layer's objects are leak-checked by the headless executables, which exercise the same code.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace Kiv::Gpu::Test
{
namespace
{

class GpuWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("gpu test", 0, 0, 32, 24, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        DeviceDesc desc;
        desc.window = window;
        ASSERT_EQ(Device::Create(desc, &device), Result::Ok) << LastErrorMessage();
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
        }
        device.reset();
        if (window != nullptr)
        {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<Device> device;
};

TEST_F(GpuWindow, PresentShowsTheBackBufferTheRightWayUp)
{
    std::unique_ptr<SwapChain> swapChain;
    ASSERT_EQ(device->CreateSwapChain(SwapChainDesc{}, &swapChain), Result::Ok) << LastErrorMessage();
    ASSERT_EQ(swapChain->Desc().width, 32u);
    ASSERT_EQ(swapChain->Desc().height, 24u);
    std::shared_ptr<RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(swapChain->GetBuffer(), nullptr, &rtv), Result::Ok);
    DeviceContext& ctx = device->ImmediateContext();
    const float blue[4] = {0, 0, 1, 1};
    ctx.ClearRenderTargetView(rtv.get(), blue);
    // Red over the top half of the back buffer (rows 0-11).
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 color;
void main() { color = vec4(1, 0, 0, 1); }
)");
    RenderTargetView* rtvs[] = {rtv.get()};
    ctx.SetRenderTargets(1, rtvs, nullptr);
    Viewport top;
    top.width = 32;
    top.height = 12;
    ctx.SetViewports(1, &top);
    ctx.SetShader(ShaderStage::Vertex, vs.get());
    ctx.SetShader(ShaderStage::Pixel, ps.get());
    ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    ctx.Draw(3, 0);
    const auto backBuffer = ReadPixels(*device, *swapChain->GetBuffer());
    EXPECT_EQ(PixelAt(backBuffer, 32, 5, 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(backBuffer, 32, 5, 20), (Rgba{0, 0, 255, 255}));

    ASSERT_EQ(swapChain->Present(), Result::Ok);
    // The window's framebuffer has its row 0 at the bottom: the top of the picture is its last row.
    uint8_t bottom[4] = {};
    uint8_t topRow[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(4, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
    glReadPixels(4, 23, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, topRow);
    EXPECT_EQ((Rgba{bottom[0], bottom[1], bottom[2], bottom[3]}), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ((Rgba{topRow[0], topRow[1], topRow[2], topRow[3]}), (Rgba{255, 0, 0, 255}));
}

TEST_F(GpuWindow, ResizeAndFullScreen)
{
    std::unique_ptr<SwapChain> swapChain;
    ASSERT_EQ(device->CreateSwapChain(SwapChainDesc{}, &swapChain), Result::Ok);
    auto old = swapChain->GetBuffer();
    ASSERT_EQ(swapChain->ResizeBuffers(16, 8), Result::Ok);
    EXPECT_NE(swapChain->GetBuffer(), old);
    EXPECT_EQ(swapChain->GetBuffer()->Desc().width, 16u);
    EXPECT_EQ(swapChain->GetBuffer()->Desc().height, 8u);
    EXPECT_EQ(old->Desc().width, 32u);  // views of the old back buffer keep a whole texture
    ASSERT_EQ(swapChain->ResizeBuffers(0, 0), Result::Ok);
    EXPECT_EQ(swapChain->GetBuffer()->Desc().width, 32u);
    EXPECT_EQ(swapChain->Present(), Result::Ok);

    EXPECT_FALSE(swapChain->IsFullscreen());
    if (swapChain->SetFullscreen(true) == Result::Ok)
    {
        EXPECT_TRUE(swapChain->IsFullscreen());
        EXPECT_EQ(swapChain->SetFullscreen(false), Result::Ok);
    }
    EXPECT_FALSE(swapChain->IsFullscreen());
}

// The pass table names a draw by its annotation and the pipeline set last (not by the marker of a pipeline's
// part), and holds the clears, the uploads and the present: everything that costs the GPU in a frame.
TEST_F(GpuWindow, PassTimesNameEveryOperationOfTheFrame)
{
    std::unique_ptr<SwapChain> swapChain;
    ASSERT_EQ(device->CreateSwapChain(SwapChainDesc{}, &swapChain), Result::Ok);
    std::shared_ptr<RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(swapChain->GetBuffer(), nullptr, &rtv), Result::Ok);
    Target overlay = MakeTarget(*device, 4, 4);
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    auto ps = MakeShader(*device, ShaderStage::Pixel, RedPs);
    const std::vector<uint8_t> texels(4 * 4 * 4, 200);

    PassTimes table;
    device->SetPassTimes(&table);
    DeviceContext& ctx = device->ImmediateContext();
    const float blue[4] = {0, 0, 1, 1};
    ctx.ClearRenderTargetView(rtv.get(), blue);
    ctx.BeginEvent("Post");
    ctx.UpdateSubresource(overlay.texture.get(), 0, texels.data(), 16, 0);
    RenderTargetView* rtvs[] = {rtv.get()};
    ctx.SetRenderTargets(1, rtvs, nullptr);
    Viewport full;
    full.width = 32;
    full.height = 24;
    ctx.SetViewports(1, &full);
    ctx.SetShader(ShaderStage::Vertex, vs.get());
    ctx.SetShader(ShaderStage::Pixel, ps.get());
    ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    ctx.SetMarker("Set PSO: UpscalePSO");
    ctx.SetMarker("Set Blend State");
    ctx.Draw(3, 0);
    ctx.Draw(3, 0);
    ctx.SetMarker("Set PSO: ToneMappingPSO");
    ctx.Draw(3, 0);
    ctx.EndEvent();
    ASSERT_EQ(swapChain->Present(), Result::Ok);
    device->SetPassTimes(nullptr);
    ctx.Draw(3, 0);  // not timed any more

    std::map<std::string, uint64_t> operations;
    for (const auto& [key, time] : table)
    {
        operations[key] = time.operations;
        EXPECT_GE(time.milliseconds, 0.0) << key;
        EXPECT_GE(time.processorMilliseconds, 0.0) << key;
    }
    const std::map<std::string, uint64_t> expected = {{"(frame) / clear", 1},
                                                      {"Post / texture upload", 1},
                                                      {"Post / UpscalePSO", 2},
                                                      {"Post / ToneMappingPSO", 1},
                                                      {"(frame) / present", 1}};
    EXPECT_EQ(operations, expected);
}

}  // namespace
}  // namespace Kiv::Gpu::Test
