// The point and spot light passes in whole frames on llvmpipe through headless EGL: lights that reach only
// part of the frame, or none of it, light it exactly as passes over the whole frame would.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PointLight.h"
#include "engine/render/SpotLight.h"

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
    const PartialLights extra;
    for (Light* light : extra.All())
    {
        scene.renderList.lights.push_back(light);
    }
    const std::vector<std::uint8_t> lit = RenderTest::RenderToBackBuffer(graphics, scene);
    ASSERT_EQ(lit.size(), static_cast<std::size_t>(Width) * Height * 4);
    // The reference was drawn by passes over the whole frame.
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(lit, Width, Height, "FrameLightsInPart"));
}

}  // namespace LightPassTesting
