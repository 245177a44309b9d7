// The sky and the environment light on llvmpipe through headless EGL, with the cube maps the renderer
// starts with: the sky is seen to change from the horizon up and down, and a floor and a ceiling of one
// material, lit by nothing but the environment, receive different light.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FrameTestScene.h"
#include "RenderTestSupport.h"
#include "engine/render/GraphicsEngine.h"

namespace
{

constexpr std::uint32_t EnvironmentWidth = 320;
constexpr std::uint32_t EnvironmentHeight = 180;

struct PatchColour
{
    double r, g, b;
    double Sum() const { return r + g + b; }
    double Blueness() const { return b - r; }
};

class EnvironmentLight : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::StartHeadlessRenderer(EnvironmentWidth, EnvironmentHeight));
    }
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        // Without fog the pixels show the sky and the surfaces' own light alone.
        graphics.SetFog(0.0f, 10000.0f);
    }
    void TearDown() override { graphics.SetFog(0.075f, 10000.0f); }

    // The mean colour of a 9x9 block of the frame centred on (x, y).
    static PatchColour Mean(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y)
    {
        PatchColour sum{0, 0, 0};
        for (std::uint32_t v = y - 4; v <= y + 4; ++v)
        {
            for (std::uint32_t u = x - 4; u <= x + 4; ++u)
            {
                const std::size_t at = (static_cast<std::size_t>(v) * EnvironmentWidth + u) * 4;
                sum.r += pixels[at];
                sum.g += pixels[at + 1];
                sum.b += pixels[at + 2];
            }
        }
        return {sum.r / 81, sum.g / 81, sum.b / 81};
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(EnvironmentLight, TheSkyDeepensAboveTheHorizonAndDarkensBelowIt)
{
    // Nothing drawn, the camera level: the top rows look about 28 degrees up, the bottom rows as far down.
    RenderTest::FrameScene scene(graphics, EnvironmentWidth, EnvironmentHeight);
    scene.renderList.entryCount = 0;
    scene.renderList.lights.clear();
    scene.camera = RenderTest::LookAlong({0, 200, 0}, {0, 0, 1});
    const std::vector<std::uint8_t> pixels = RenderTest::RenderToBackBuffer(graphics, scene);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(EnvironmentWidth) * EnvironmentHeight * 4);
    const PatchColour high = Mean(pixels, EnvironmentWidth / 2, 6);
    const PatchColour horizon = Mean(pixels, EnvironmentWidth / 2, EnvironmentHeight / 2 - 6);
    const PatchColour low = Mean(pixels, EnvironmentWidth / 2, EnvironmentHeight - 7);
    EXPECT_GT(high.Blueness(), horizon.Blueness() + 15.0)
        << "high " << high.Blueness() << ", horizon " << horizon.Blueness();
    EXPECT_GT(horizon.Sum(), low.Sum() + 60.0) << "horizon " << horizon.Sum() << ", ground " << low.Sum();
    // Left and right at one height see the same sky.
    const PatchColour left = Mean(pixels, 20, EnvironmentHeight / 4);
    const PatchColour right = Mean(pixels, EnvironmentWidth - 21, EnvironmentHeight / 4);
    EXPECT_NEAR(left.Sum(), right.Sum(), 3.0);
}

TEST_F(EnvironmentLight, AFloorGetsTheSkysLightAndACeilingTheGrounds)
{
    // A floor at y = 0 and a ceiling at y = 400 of the same material, the camera level halfway between:
    // the two are mirror images, so only the light from above and below can tell them apart.
    RenderTest::FrameScene scene(graphics, EnvironmentWidth, EnvironmentHeight);
    RenderEntry floor = scene.entries[0];
    RenderEntry ceiling = floor;
    ceiling.worldTransform = CommonUtilities::Matrix4x4<float>::CreateRotationAroundZ(3.14159265f) *
                             CommonUtilities::Matrix4x4<float>::CreateTranslation({0, 400, 0});
    RenderEntry entries[] = {floor, ceiling};
    scene.renderList.entries = entries;
    scene.renderList.entryCount = 2;
    scene.renderList.lights.clear();
    scene.camera = RenderTest::LookAlong({0, 200, -1000}, {0, 0, 1});
    const std::vector<std::uint8_t> pixels = RenderTest::RenderToBackBuffer(graphics, scene);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(EnvironmentWidth) * EnvironmentHeight * 4);
    const PatchColour below = Mean(pixels, EnvironmentWidth / 2, EnvironmentHeight - 20);
    const PatchColour above = Mean(pixels, EnvironmentWidth / 2, 19);
    EXPECT_GT(below.Sum(), above.Sum() + 30.0) << "floor " << below.Sum() << ", ceiling " << above.Sum();
    EXPECT_GT(below.Blueness(), above.Blueness() + 5.0)
        << "floor " << below.Blueness() << ", ceiling " << above.Blueness();
    EXPECT_GT(above.Sum(), 10.0) << "the ceiling still gets the ground's light";
}

}  // namespace
