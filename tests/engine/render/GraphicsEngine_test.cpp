/*
 * Runs the singleton renderer against a real SDL window and checks what it leaves behind: target
 * sizes, recorded lists, mode values, and texels and vertices read back from the device. The tests
 * share one engine and one window for the whole suite, so a size or mode set by one test is still
 * there for the next. Tests that depend on a start value therefore set it themselves first.
 * Targets are compared by address to tell a kept one from a rebuilt one, and GPU contents are
 * checked as raw bytes.
 */
#include "engine/render/GraphicsEngine.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "DdsWriter.h"
#include "RenderTestSupport.h"

#include "engine/core/window/SDLWindow.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/Mesh.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"

namespace
{
// One renderer per process (a singleton), which the program's other suites start headless in their own
// ways: this suite starts it on a small hidden window each time it runs, made once, and shuts it down after.
class GraphicsEngineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A function-local static runs its initializer once per process. When the suite is
        // repeated, only Initialize below runs again, on the same window.
        static const bool windowMade = [&]
        {
            // The order matters: the video subsystem must be up before SDL loads the default GL
            // library, and that must happen before a window using GL is created. The first step
            // that fails skips the rest.
            if (!RenderTest::UseStagedAssets() || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 ||
                SDL_GL_LoadLibrary(nullptr) != 0)
            {
                return false;
            }
            window = new Kiv::Internal::WM::SDLWindow();
            return window->Create(160, 90, "Renderer test", nullptr);
        }();
        ASSERT_TRUE(windowMade) << SDL_GetError();
        ASSERT_TRUE(GraphicsEngine::GetInstance().Initialize(window->GetHandle(), false))
            << SDL_GetError() << " " << Kiv::Gpu::LastErrorMessage();
    }

    // Shuts down the engine only. The window has to survive, because windowMade keeps it from
    // being created a second time and a repeated suite needs its handle.
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    static Kiv::Internal::WM::SDLWindow* window;
};
Kiv::Internal::WM::SDLWindow* GraphicsEngineTest::window = nullptr;

TEST_F(GraphicsEngineTest, ClientSizeAndBackBufferFollowTheWindow)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    ASSERT_TRUE(graphics.IsInitialized());
    // Start-up places the window borderless over its display.
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->GetHandle()), &display), 0);
    GraphicsEngine::ClientSize size = graphics.GetClientSize();
    EXPECT_EQ(size.width, static_cast<std::uint32_t>(display.w));
    EXPECT_EQ(size.height, static_cast<std::uint32_t>(display.h));
    EXPECT_EQ(graphics.GetBackBuffer().viewport.width, static_cast<float>(display.w));
    // The resize the placement reports in the first frame makes no target again.
    {
        const Kiv::Gpu::Texture* placed = graphics.GetBackBuffer().resource.get();
        const Kiv::Gpu::Texture* hdr = graphics.GetScreenTarget(ScreenTarget::Hdr)->resource.get();
        ASSERT_NE(placed, nullptr);
        graphics.Resize();
        EXPECT_EQ(graphics.GetBackBuffer().resource.get(), placed);
        EXPECT_EQ(graphics.GetScreenTarget(ScreenTarget::Hdr)->resource.get(), hdr);
    }

    // This changes the window alone. The test then calls Resize itself to make the engine take
    // over the new size, rather than waiting for a window event.
    SDL_SetWindowSize(window->GetHandle(), 200, 120);
    graphics.Resize();
    size = graphics.GetClientSize();
    EXPECT_EQ(size.width, 200u);
    EXPECT_EQ(size.height, 120u);
    ASSERT_NE(graphics.GetBackBuffer().resource, nullptr);
    EXPECT_EQ(graphics.GetBackBuffer().resource->Desc().width, 200u);
    EXPECT_EQ(graphics.GetBackBuffer().resource->Desc().height, 120u);
    EXPECT_EQ(graphics.GetDepthBuffer().viewport.height, 120.0f);

    // A resize to the size the targets already have makes none of them again.
    const Kiv::Gpu::Texture* backBuffer = graphics.GetBackBuffer().resource.get();
    const Kiv::Gpu::Texture* hdr = graphics.GetScreenTarget(ScreenTarget::Hdr)->resource.get();
    graphics.Resize();
    EXPECT_EQ(graphics.GetBackBuffer().resource.get(), backBuffer);
    EXPECT_EQ(graphics.GetScreenTarget(ScreenTarget::Hdr)->resource.get(), hdr);
    // Only the width differs from the last size, so one changed dimension must be enough to
    // rebuild the targets.
    SDL_SetWindowSize(window->GetHandle(), 210, 120);
    graphics.Resize();
    EXPECT_EQ(graphics.GetBackBuffer().resource->Desc().width, 210u);
    // The HDR target follows the render scale while the back buffer keeps the window size. The
    // cast drops the fraction: a scale of 0.75 would give 157.5 and expect 157.
    EXPECT_EQ(graphics.GetScreenTarget(ScreenTarget::Hdr)->resource->Desc().width,
              static_cast<std::uint32_t>(210 * graphics.GetRenderScale()));
}

TEST_F(GraphicsEngineTest, FrameListIsRecordedExecutedPresentedAndReleased)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    GraphicsCommandList list;
    ASSERT_TRUE(graphics.InitCommandList("MyCommandList", list));
    EXPECT_EQ(list.GetName(), "MyCommandList");
    EXPECT_FALSE(graphics.InitCommandList("Again", list));  // a list is opened once

    // Three rounds cover reuse of one list: the first release finds nothing recorded, and the
    // later ones drop the commands executed in the round before.
    for (int frame = 0; frame < 3; ++frame)
    {
        list.ReleaseRecorded();
        EXPECT_FALSE(list.HasRecorded());
        ASSERT_NE(list.GetContext(), nullptr);
        list.GetContext()->SetMarker("frame");
        list.Finish();
        EXPECT_TRUE(list.HasRecorded());
        graphics.ExecuteCommandList(list);
        graphics.SetBackBufferRenderTarget();
        graphics.Present();
    }
    // The back buffer is the one presented: a clear of it reads back.
    Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // The clear goes through the immediate context, not the list, so it needs no Finish or Execute
    // before the read back.
    device.ImmediateContext().ClearRenderTargetView(graphics.GetBackBuffer().renderTargetView.get(), red);
    std::vector<std::uint8_t> pixels;
    ASSERT_EQ(device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
              Kiv::Gpu::Result::Ok);
    ASSERT_GE(pixels.size(), 4u);
    // Red comes first in memory. A target storing blue first would give 0 here.
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    graphics.Present();
}

TEST_F(GraphicsEngineTest, DebugRenderModeWrapsForAnyStep)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    struct Case
    {
        std::int32_t from;
        std::int32_t step;
        std::int32_t to;
    };
    // The modes run from 0 to 10, so steps wrap modulo 11. From 0, 23 is two full turns plus 1,
    // and -12 leaves -1, which wraps to 10. The extreme steps are reduced before 3 is added, since
    // 3 + INT32_MAX would overflow: INT32_MAX % 11 is 1, giving 4, and INT32_MIN % 11 is -2,
    // giving 1.
    const std::vector<Case> cases = {
        {0, -1, 10},
        {10, 1, 0},
        {0, 23, 1},
        {0, -12, 10},
        {5, 0, 5},
        {3, INT32_MAX, (3 + INT32_MAX % 11) % 11},
        {3, INT32_MIN, ((3 + INT32_MIN % 11) % 11 + 11) % 11},
    };
    for (const Case& c : cases)
    {
        // Reaches the start mode by a relative step from wherever the previous case ended.
        graphics.CycleDebugRenderMode(c.from - graphics.GetDebugRenderMode());
        ASSERT_EQ(graphics.GetDebugRenderMode(), c.from);
        graphics.CycleDebugRenderMode(c.step);
        EXPECT_EQ(graphics.GetDebugRenderMode(), c.to) << c.from << " + " << c.step;
    }
}

TEST_F(GraphicsEngineTest, WindowModeRequestsApplyOnceWithTheLastValue)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    // Puts the window in a known mode, whatever ran before.
    graphics.SetFullscreen(false);
    graphics.ApplyWindowMode();
    ASSERT_TRUE(graphics.IsWindowed());

    EXPECT_TRUE(graphics.ToggleFullscreen());
    // The second toggle flips the pending request, not the mode in force. Flipping the mode in
    // force, still windowed, would return true again.
    EXPECT_FALSE(graphics.ToggleFullscreen());
    // The request stays pending even though it now equals the current mode.
    EXPECT_TRUE(graphics.IsWindowModeChangePending());
    graphics.ApplyWindowMode();
    EXPECT_FALSE(graphics.IsWindowModeChangePending());
    EXPECT_TRUE(graphics.IsWindowed());

    graphics.SetFullscreen(true);
    graphics.ApplyWindowMode();
    EXPECT_FALSE(graphics.IsWindowed());
    graphics.ApplyWindowMode();  // nothing pending: no change
    EXPECT_FALSE(graphics.IsWindowed());
    graphics.SetFullscreen(false);
    graphics.ApplyWindowMode();
    EXPECT_TRUE(graphics.IsWindowed());
}
TEST_F(GraphicsEngineTest, TexturesLoadOncePerPathAndMeshesUploadAtTheFirstDraw)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    ASSERT_TRUE(graphics.IsInitialized());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("kiv_graphics_textures_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const std::filesystem::path path = folder / "T_Test_C.dds";
    ASSERT_TRUE(DdsWriter::WriteFile(
        path.string(), DdsWriter::Build(DdsWriter::Rgba8(2, 1), {10, 20, 30, 40, 50, 60, 70, 80})));
    const std::shared_ptr<::Texture> texture = graphics.LoadTexture(path.string());
    ASSERT_NE(texture, nullptr);
    // Equal shared pointers mean the second load returned the same texture object, not a copy.
    EXPECT_EQ(graphics.LoadTexture(path.string()), texture);
    EXPECT_EQ(graphics.LoadTexture((folder / "missing.dds").string()), nullptr);
    // A folder (named, or the asset root an empty name resolves to) is no texture file.
    EXPECT_EQ(graphics.LoadTexture(folder.string()), nullptr);
    EXPECT_EQ(graphics.LoadTexture(""), nullptr);
    ASSERT_NE(texture->shaderResourceView, nullptr);
    auto* resource = static_cast<Kiv::Gpu::Texture*>(texture->shaderResourceView->GetResource());
    std::vector<std::uint8_t> texels;
    ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(*resource, 0, &texels), Kiv::Gpu::Result::Ok);
    // Two RGBA texels of four bytes each must come back unchanged and in order.
    EXPECT_EQ(texels, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    std::filesystem::remove_all(folder);

    std::vector<Submesh> submeshes = {{0, 0, 3, 3, 0}};
    std::vector<MeshVertex> vertices(3);
    // Marks the second vertex, so the read back below can tell its place in the buffer.
    vertices[1].position[0] = 1.0f;
    std::vector<std::uint32_t> indices = {0, 1, 2};
    Mesh mesh;
    mesh.Init("Tri", submeshes, vertices, indices);
    // The upload is requested directly here; no draw is recorded.
    ASSERT_TRUE(graphics.CreateMeshBuffers(mesh));
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(*mesh.indexBuffer.buffer, &bytes),
              Kiv::Gpu::Result::Ok);
    // Three 32-bit indices take 12 bytes. Bytes 4 and 8 are the low bytes of the second and third
    // index on a little-endian machine.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[4], 1u);
    EXPECT_EQ(bytes[8], 2u);
    ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(*mesh.vertexBuffer.buffer, &bytes),
              Kiv::Gpu::Result::Ok);
    // Three vertices of 104 bytes make 312, so the second vertex, with its position first, starts
    // at byte 104. A change to the MeshVertex layout must be matched in both numbers.
    ASSERT_EQ(bytes.size(), 312u);
    float x = 0.0f;
    std::memcpy(&x, bytes.data() + 104, sizeof(float));
    EXPECT_EQ(x, 1.0f);
    Mesh empty;
    // A mesh that was never given vertices or indices is refused.
    EXPECT_FALSE(graphics.CreateMeshBuffers(empty));
}

}  // namespace
