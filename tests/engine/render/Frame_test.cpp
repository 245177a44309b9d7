// Whole frames of the deferred renderer on llvmpipe through headless EGL: the test scene lit and shadowed,
// the albedo debug view, and the BRDF table rendered at start-up, against reference images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

namespace
{

constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 180;

class FrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::UseStagedAssets());
        ASSERT_TRUE(
            GraphicsEngine::GetInstance().InitializeHeadless(Kiv::Gpu::BackendKind::Gl, Width, Height, false))
            << Kiv::Gpu::LastErrorMessage();
    }

    // The GL context and its rasteriser threads go while the test program still runs, not at its exit.
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    }

    // Records and executes one frame of the scene and reads the back buffer back (RGBA8, top row first).
    std::vector<std::uint8_t> RenderScene(RenderTest::FrameScene& scene)
    {
        GraphicsCommandList list;
        EXPECT_TRUE(graphics.InitCommandList("Frame test", list));
        scene.Render(graphics, list);
        list.Finish();
        graphics.ExecuteCommandList(list);
        std::vector<std::uint8_t> pixels;
        Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
        EXPECT_EQ(device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
                  Kiv::Gpu::Result::Ok);
        return pixels;
    }

    static double MeanBrightness(const std::vector<std::uint8_t>& pixels)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        }
        return sum / (3.0 * static_cast<double>(pixels.size() / 4));
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(FrameTest, TheSceneRendersLitAndShadowed)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    const std::vector<std::uint8_t> lit = RenderScene(scene);
    ASSERT_EQ(lit.size(), static_cast<std::size_t>(Width) * Height * 4);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(lit, Width, Height, "FrameLit"));

    // Without the sun's shadow map the same frame is brighter where the boxes shade the ground.
    scene.sun->SetCastsShadow(false);
    scene.lamp->SetCastsShadow(false);
    const std::vector<std::uint8_t> unshadowed = RenderScene(scene);
    std::size_t shadowedPixels = 0;
    for (std::size_t i = 0; i < lit.size(); i += 4)
    {
        const int litSum = lit[i] + lit[i + 1] + lit[i + 2];
        const int openSum = unshadowed[i] + unshadowed[i + 1] + unshadowed[i + 2];
        shadowedPixels += openSum - litSum > 30 ? 1 : 0;
    }
    EXPECT_GT(shadowedPixels, lit.size() / 4 / 50) << "the shadows cover less than 2% of the frame";

    // Without lights the scene keeps only its ambient light: darker again.
    scene.renderList.lights.clear();
    EXPECT_LT(MeanBrightness(RenderScene(scene)) + 5.0, MeanBrightness(unshadowed));
}

TEST_F(FrameTest, RenderModeOneShowsTheAlbedo)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    graphics.CycleDebugRenderMode(1);
    const std::vector<std::uint8_t> albedo = RenderScene(scene);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(albedo, Width, Height, "FrameAlbedo"));
    // The red crate's albedo (0.8, 0.15, 0.1) shows unlit at the centre of its front face.
    const CommonUtilities::Vector4<float> centre =
        CommonUtilities::Vector4<float>(-250, 100, -50, 1) * scene.camera.GetFastInverse() * scene.projection;
    const int x = static_cast<int>((centre.x / centre.w * 0.5f + 0.5f) * Width);
    const int y = static_cast<int>((0.5f - centre.y / centre.w * 0.5f) * Height);
    ASSERT_TRUE(x >= 0 && x < static_cast<int>(Width) && y >= 0 && y < static_cast<int>(Height));
    const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
    EXPECT_NEAR(albedo[at], 0.8 * 255, 3);
    EXPECT_NEAR(albedo[at + 1], 0.15 * 255, 3);
    EXPECT_NEAR(albedo[at + 2], 0.1 * 255, 3);
}

TEST_F(FrameTest, TheBrdfTableIsIntegratedAtStartUp)
{
    Texture* table = graphics.GetBrdfLookup();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->renderTargetView, nullptr);
    std::vector<std::uint8_t> bytes;
    Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
    ASSERT_EQ(device.ReadBack(*table->renderTargetView->GetTexture(), 0, &bytes), Kiv::Gpu::Result::Ok);
    ASSERT_EQ(bytes.size(), 512u * 512u * 4u);
    // Two half floats per texel: scale and bias, for n.v across and roughness down.
    auto at = [&](int x, int y)
    {
        std::uint16_t half[2];
        std::memcpy(half, bytes.data() + (static_cast<std::size_t>(y) * 512 + x) * 4, 4);
        auto toFloat = [](std::uint16_t h)
        {
            const int exponent = (h >> 10) & 31;
            const float mantissa = static_cast<float>(h & 1023);
            return exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(mantissa + 1024.0f, exponent - 25);
        };
        return std::pair(toFloat(half[0]), toFloat(half[1]));
    };
    // A smooth surface seen head-on reflects F0 alone; rough and grazing surfaces reflect less of it, and
    // grazing views add a Fresnel bias.
    const auto [smoothScale, smoothBias] = at(511, 0);
    EXPECT_NEAR(smoothScale, 1.0f, 0.05f);
    EXPECT_LT(smoothBias, 0.02f);
    const auto [roughScale, roughBias] = at(511, 511);
    EXPECT_LT(roughScale, smoothScale - 0.2f);
    const auto [grazingScale, grazingBias] = at(8, 100);
    EXPECT_GT(grazingBias, 0.1f);
    EXPECT_LT(grazingScale, smoothScale);
}

}  // namespace
