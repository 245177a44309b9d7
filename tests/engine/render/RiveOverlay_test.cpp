// World labels over a rendered frame: the labels are drawn into the interface frame at the screen points
// of their world positions, flushed into "Rive_CTX" after the frame, and composited by the next frame's
// overlay pass over the deferred scene (llvmpipe through headless EGL), against a reference image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "RiveTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

namespace
{
constexpr std::uint32_t OverlayWidth = 320;
constexpr std::uint32_t OverlayHeight = 180;

class RiveOverlayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::StartHeadlessRenderer(OverlayWidth, OverlayHeight));
    }
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }
    // The debug render mode outlives the engine's restarts: every frame here is a normal one.
    void SetUp() override { graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode()); }
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }

    // Records and executes one frame: the scene, then (when asked) the interface texture over it; the back
    // buffer is read back.
    std::vector<std::uint8_t> Frame(RenderTest::FrameScene& scene, const Texture* overlay)
    {
        GraphicsCommandList list;
        EXPECT_TRUE(graphics.InitCommandList("Overlay test", list));
        scene.Render(graphics, list);
        graphics.RenderOverlay(list, overlay, "Rive Interface");
        list.Finish();
        graphics.ExecuteCommandList(list);
        std::vector<std::uint8_t> pixels;
        EXPECT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                      *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
                  Kiv::Gpu::Result::Ok);
        return pixels;
    }

    // The world scene whose camera sees what the frame's camera sees, published, and the engine's interface
    // context at the window's size.
    void StartWorldAndInterface(const RenderTest::FrameScene& frameScene, Scene& world)
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &world;
        auto* camera = new Actor();
        world.AddActor(camera);
        camera->SetTags({"camera"});
        camera->transform = frameScene.camera;
        camera->EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, OverlayWidth, OverlayHeight);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::RiveContext>());
        RHIDevice* device = graphics.GetDevice();
        ASSERT_TRUE(Kiv::ServiceRegistry::Get<Kiv::RiveContext>()->Initialize(
            device, device->GetImmediateContext(), OverlayWidth, OverlayHeight));
    }

    // The world and the interface context as StartWorldAndInterface makes them, and a label manager holding
    // the crate's label.
    void StartWorldWithCrateLabel(const RenderTest::FrameScene& frameScene, Scene& world,
                                  Kiv::DebugTextManager& labels)
    {
        ASSERT_NO_FATAL_FAILURE(StartWorldAndInterface(frameScene, world));
        ASSERT_TRUE(labels.Initialize("Rive/debugtext.riv", "text"));
        labels.AddText("Crate", {-250.0f, 230.0f, 50.0f})->scale = 0.5f;
    }

    // Draws the frame at the scale with the interface handed over to it and without, and compares both
    // with the overlay pass's window.
    void ExpectTheInterfaceLaidOverInTheLastPass(float scale)
    {
        graphics.Shutdown();
        graphics.SetHeadlessRenderScale(scale);
        ASSERT_TRUE(RenderTest::StartHeadlessRenderer(OverlayWidth, OverlayHeight));
        graphics.SetHeadlessRenderScale(1.0f);
        ASSERT_EQ(graphics.GetRenderScale(), scale);
        RenderTest::FrameScene frameScene(graphics, OverlayWidth, OverlayHeight);
        Scene world;
        Kiv::DebugTextManager labels;
        ASSERT_NO_FATAL_FAILURE(StartWorldWithCrateLabel(frameScene, world, labels));
        Kiv::RiveContext& rive = *Kiv::ServiceRegistry::Get<Kiv::RiveContext>();
        rive.BeginFrame(OverlayWidth, OverlayHeight);
        labels.Update(0.016f);
        labels.Draw();
        rive.Flush();
        const Texture* shownInterface = rive.GetTexture();
        ASSERT_NE(shownInterface, nullptr);

        // The frame with the interface handed over beforehand, or only to the overlay pass; the draws each
        // recorded, and the window.
        const auto frame = [&](bool handedOver, std::size_t& draws)
        {
            graphics.SetFrameInterface(handedOver ? shownInterface : nullptr);
            GraphicsCommandList list;
            EXPECT_TRUE(graphics.InitCommandList("Overlay test", list));
            frameScene.Render(graphics, list);
            graphics.RenderOverlay(list, shownInterface, "Rive Interface");
            list.Finish();
            draws = 0;
            for (const Kiv::Gpu::Command& c : list.GetRecorded()->Commands())
            {
                draws += c.type == Kiv::Gpu::CommandType::Draw ? 1 : 0;
            }
            graphics.ExecuteCommandList(list);
            std::vector<std::uint8_t> pixels;
            EXPECT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                          *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
                      Kiv::Gpu::Result::Ok);
            return pixels;
        };
        std::size_t overlayDraws = 0;
        std::size_t foldedDraws = 0;
        const std::vector<std::uint8_t> overlaid = frame(false, overlayDraws);
        const std::vector<std::uint8_t> folded = frame(true, foldedDraws);
        // Handed over for one frame only: the next frame draws the overlay pass again.
        std::size_t nextDraws = 0;
        const std::vector<std::uint8_t> next = frame(false, nextDraws);
        EXPECT_EQ(foldedDraws + 1, overlayDraws);
        EXPECT_EQ(nextDraws, overlayDraws);
        EXPECT_EQ(next, overlaid);
        ASSERT_EQ(folded.size(), overlaid.size());
        int largest = 0;
        for (std::size_t i = 0; i < folded.size(); ++i)
        {
            largest = std::max(largest, std::abs(folded[i] - overlaid[i]));
        }
        EXPECT_LE(largest, 1);
        // With every step in its own passes the interface handed over is drawn by the overlay pass.
        graphics.SetFrameFolds(FrameFold::All & ~FrameFold::InterfaceInLastPass);
        std::size_t separateDraws = 0;
        EXPECT_EQ(frame(true, separateDraws), overlaid);
        EXPECT_EQ(separateDraws, overlayDraws);
        graphics.SetFrameFolds(FrameFold::All);

        // The label is there: the interface is not an empty picture that any pass would pass.
        graphics.SetFrameInterface(nullptr);
        std::vector<std::uint8_t> bare;
        {
            GraphicsCommandList list;
            ASSERT_TRUE(graphics.InitCommandList("Overlay test", list));
            frameScene.Render(graphics, list);
            list.Finish();
            graphics.ExecuteCommandList(list);
            ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                          *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &bare),
                      Kiv::Gpu::Result::Ok);
        }
        int labelPixels = 0;
        for (std::size_t i = 0; i < bare.size(); i += 4)
        {
            labelPixels +=
                bare[i] != folded[i] || bare[i + 1] != folded[i + 1] || bare[i + 2] != folded[i + 2];
        }
        EXPECT_GT(labelPixels, 40);

        Kiv::ServiceRegistry::Clear();
        graphics.Shutdown();
        ASSERT_TRUE(RenderTest::StartHeadlessRenderer(OverlayWidth, OverlayHeight));
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(RiveOverlayTest, LabelsAreDrawnAtTheirProjectedPointsOverTheScene)
{
    ASSERT_TRUE(graphics.IsInitialized());
    RenderTest::FrameScene frameScene(graphics, OverlayWidth, OverlayHeight);
    Scene world;
    Kiv::DebugTextManager labels;
    ASSERT_NO_FATAL_FAILURE(StartWorldWithCrateLabel(frameScene, world, labels));
    Kiv::RiveContext& rive = *Kiv::ServiceRegistry::Get<Kiv::RiveContext>();
    labels.AddText("Pillar", {150.0f, 330.0f, 250.0f})->scale = 0.5f;
    labels.AddText("Behind", {-150.0f, 650.0f, -1500.0f});  // behind the camera: not drawn

    const std::vector<std::uint8_t> bare = Frame(frameScene, nullptr);
    // Two frames: the texture composited in a frame holds the interface of the frame before.
    std::vector<std::uint8_t> shown;
    for (int frame = 0; frame < 2; ++frame)
    {
        rive.BeginFrame(OverlayWidth, OverlayHeight);
        labels.Update(0.016f);
        labels.Draw();
        shown = Frame(frameScene, rive.GetTexture());
        rive.Flush();
    }
    ASSERT_EQ(shown.size(), bare.size());
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(shown, OverlayWidth, OverlayHeight, "RiveLabelsOverScene"));

    // The labels changed the frame only around their projected points; elsewhere the transparent
    // interface leaves the scene as it was.
    CommonUtilities::Vector2<float> crate;
    ASSERT_TRUE(world.ProjectToScreen({-250.0f, 230.0f, 50.0f}, crate));
    const auto changed = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
    {
        int count = 0;
        for (std::uint32_t y = y0; y < y1; ++y)
        {
            for (std::uint32_t x = x0; x < x1; ++x)
            {
                const std::size_t i = (static_cast<std::size_t>(y) * OverlayWidth + x) * 4;
                count +=
                    shown[i] != bare[i] || shown[i + 1] != bare[i + 1] || shown[i + 2] != bare[i + 2] ? 1 : 0;
            }
        }
        return count;
    };
    const auto cx = static_cast<std::uint32_t>(crate.x);
    const auto cy = static_cast<std::uint32_t>(crate.y);
    EXPECT_GT(changed(cx - 20, cy - 10, cx + 20, cy + 10), 40);
    EXPECT_EQ(changed(0, OverlayHeight - 30, 60, OverlayHeight), 0);
}

// The frame's last full-size pass lays the interface over the picture as it goes: the scale-up of a frame
// drawn at half the window's size, and the anti-aliasing of one drawn at the window's size. One full-size
// pass fewer, and the same window as the interface's own overlay pass gives.
TEST_F(RiveOverlayTest, TheFramesLastPassLaysTheInterfaceOverThePicture)
{
    for (const float scale : {0.5f, 1.0f})
    {
        SCOPED_TRACE(scale);
        ExpectTheInterfaceLaidOverInTheLastPass(scale);
    }
}
}  // namespace
