// The point and spot light passes in whole frames on llvmpipe through headless EGL: lights that reach only
// part of the frame, or none of it, light it exactly as passes over the whole frame would.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightScreenBounds.h"
#include "engine/render/PointLight.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/SpotLight.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

// Named, not anonymous: the unity build joins this file with others that have a Width and Height of their
// own.
namespace LightPassTesting
{

using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;

constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 180;

class LightPassTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height)); }
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    }

    // One frame of the scene: the point and spot passes it recorded (pipeline name and the scissor
    // rectangle in force), and the back buffer it drew.
    struct Frame
    {
        std::vector<std::pair<std::string, PixelRect>> cutPasses;
        std::vector<std::uint8_t> pixels;
    };
    Frame Render(RenderTest::FrameScene& scene)
    {
        Frame frame;
        GraphicsCommandList list;
        if (!graphics.InitCommandList("Light pass test", list))
        {
            return frame;
        }
        scene.Render(graphics, list);
        list.Finish();
        PixelRect scissor{-1, -1, -1, -1};
        for (const Kiv::Gpu::Command& c : list.GetRecorded()->Commands())
        {
            if (c.type == Kiv::Gpu::CommandType::SetScissorRects && c.count == 1)
            {
                Kiv::Gpu::Rect rect;
                std::memcpy(&rect, c.data, sizeof(rect));
                scissor = {rect.left, rect.top, rect.right, rect.bottom};
            }
            const std::string text = c.type == Kiv::Gpu::CommandType::SetMarker
                                         ? std::string(static_cast<const char*>(c.data), c.a)
                                         : std::string();
            if (text == "Set PSO: DeferredPointLight" || text == "Set PSO: DeferredSpotLight")
            {
                frame.cutPasses.emplace_back(text.substr(9), scissor);
            }
        }
        graphics.ExecuteCommandList(list);
        Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
        EXPECT_EQ(device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &frame.pixels),
                  Kiv::Gpu::Result::Ok);
        return frame;
    }

    static PixelRect ScreenBoundsOf(const Light& light, const RenderTest::FrameScene& scene)
    {
        LightData data;
        return SphereScreenBounds(LightReach(light.GetLightData(data)), scene.camera.GetFastInverse(),
                                  scene.projection, Width, Height);
    }

    // Pixels inside the rectangle where the two pictures differ by more than a step of rounding.
    static int ChangedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                             const PixelRect& rect)
    {
        int changed = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
        {
            for (int x = rect.left; x < rect.right; ++x)
            {
                const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
                int difference = 0;
                for (int c = 0; c < 3; ++c)
                {
                    difference += std::abs(a[at + c] - b[at + c]);
                }
                changed += difference > 6 ? 1 : 0;
            }
        }
        return changed;
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

// Lights without shadows (the ones the sample levels place) around the test scene: a lamp over the ground
// in the bottom-left corner of the frame, a spot light at its right edge shining down and away, and a lamp
// behind the camera whose range ends before the near plane.
struct PartialLights
{
    PartialLights()
    {
        cornerLamp->SetTransform(Matrix4x4<float>::CreateTranslation({-600, 60, -520}), {1, 1, 1});
        edgeSpot->SetTransform(RenderTest::LookAlong({1150, 300, 400}, {-0.5f, -1.0f, 0.1f}), {1, 1, 1});
        hiddenLamp->SetTransform(Matrix4x4<float>::CreateTranslation({-204, 854, -1753}), {1, 1, 1});
        for (Light* light : All())
        {
            light->SetCastsShadow(false);
        }
    }
    std::vector<Light*> All() const { return {cornerLamp.get(), edgeSpot.get(), hiddenLamp.get()}; }

    std::unique_ptr<PointLight> cornerLamp =
        std::make_unique<PointLight>(3.0f, Vector3<float>(0.3f, 0.6f, 1.0f),
                                     RenderTest::PerspectiveShadowProjection(90.0f, 220.0f), 220.0f);
    std::unique_ptr<SpotLight> edgeSpot = std::make_unique<SpotLight>(
        4.0f, Vector3<float>(1.0f, 0.3f, 0.6f), RenderTest::PerspectiveShadowProjection(70.0f, 700.0f),
        700.0f, 20.0f, 35.0f);
    std::unique_ptr<PointLight> hiddenLamp =
        std::make_unique<PointLight>(50.0f, Vector3<float>(1.0f, 1.0f, 1.0f),
                                     RenderTest::PerspectiveShadowProjection(90.0f, 400.0f), 400.0f);
};

TEST_F(LightPassTest, LightsReachingPartOfTheFrameLightItAsPassesOverTheWholeFrame)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    const std::vector<std::uint8_t> withoutExtra = Render(scene).pixels;
    const PartialLights extra;
    for (Light* light : extra.All())
    {
        scene.renderList.lights.push_back(light);
    }
    const Frame frame = Render(scene);
    ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(Width) * Height * 4);
    // The reference was drawn by passes over the whole frame: the cut loses no light. It was drawn before the
    // tone mapping took the bloom from the half-size target (a few pixels round one level apart) and the
    // ambient occlusion its depth texel by texel (two pixels a few levels apart); a light cut short would
    // differ over thousands.
    EXPECT_TRUE(
        RenderTest::MatchesReferenceImage(frame.pixels, Width, Height, "FrameLightsInPart", 1, 0.0005));

    // Each pass is cut to its light's rectangle; the lamp behind the camera draws none. The scene's own
    // lamp (shadowed) comes first, then the extra lights in order.
    const PixelRect corner = ScreenBoundsOf(*extra.cornerLamp, scene);
    const PixelRect edge = ScreenBoundsOf(*extra.edgeSpot, scene);
    const std::vector<std::pair<std::string, PixelRect>> expected = {
        {"DeferredPointLight", ScreenBoundsOf(*scene.lamp, scene)},
        {"DeferredPointLight", corner},
        {"DeferredSpotLight", edge},
    };
    EXPECT_EQ(frame.cutPasses, expected);
    EXPECT_TRUE(ScreenBoundsOf(*extra.hiddenLamp, scene).IsEmpty());
    // The corner lamp's rectangle holds the bottom-left corner and little else; the spot's reaches the
    // right edge from inside the frame.
    EXPECT_EQ(corner.left, 0);
    EXPECT_EQ(corner.bottom, static_cast<std::int32_t>(Height));
    EXPECT_LT((corner.right - corner.left) * (corner.bottom - corner.top),
              static_cast<int>(Width * Height / 4));
    EXPECT_EQ(edge.right, static_cast<std::int32_t>(Width));
    EXPECT_GT(edge.left, 0);
    // Both lights visibly light their part of the frame, so the reference holds them.
    EXPECT_GT(ChangedPixels(withoutExtra, frame.pixels, corner), 100);
    EXPECT_GT(ChangedPixels(withoutExtra, frame.pixels, edge), 100);
}

}  // namespace LightPassTesting
