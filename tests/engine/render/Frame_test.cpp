// Whole frames of the deferred renderer on llvmpipe through headless EGL: the test scene lit and shadowed,
// the albedo debug view, and the BRDF table rendered at start-up, against reference images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DdsWriter.h"
#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/Font.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightData.h"
#include "engine/render/Material.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/RenderItem.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderInfo.h"
#include "engine/render/SpotLight.h"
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
    static void SetUpTestSuite() { ASSERT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height)); }

    // The GL context and its rasteriser threads go while the test program still runs, not at its exit.
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    }

    std::vector<std::uint8_t> RenderScene(RenderTest::FrameScene& scene)
    {
        return RenderTest::RenderToBackBuffer(graphics, scene);
    }

    // The pixel a world point lands on in the scene's camera, or (-1, -1) outside the frame.
    static std::pair<int, int> PixelOf(const RenderTest::FrameScene& scene,
                                       const CommonUtilities::Vector3<float>& point)
    {
        const CommonUtilities::Vector4<float> clip =
            CommonUtilities::Vector4<float>(point.x, point.y, point.z, 1) * scene.camera.GetFastInverse() *
            scene.projection;
        const int x = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * Width);
        const int y = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * Height);
        if (x < 0 || x >= static_cast<int>(Width) || y < 0 || y >= static_cast<int>(Height))
        {
            return {-1, -1};
        }
        return {x, y};
    }

    // The depth texels of a shadow map (depth in the low 24 bits).
    std::vector<std::uint32_t> ReadDepth(Texture& map)
    {
        std::vector<std::uint8_t> bytes;
        Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
        EXPECT_EQ(device.ReadBack(*map.shaderResourceView->GetTexture(), 0, &bytes), Kiv::Gpu::Result::Ok);
        std::vector<std::uint32_t> depth(bytes.size() / 4);
        for (std::size_t i = 0; i < depth.size(); ++i)
        {
            std::memcpy(&depth[i], bytes.data() + i * 4, 4);
            depth[i] &= 0xFFFFFFu;
        }
        return depth;
    }

    // The texels of a target of the last frame, as its format stores them.
    std::vector<std::uint8_t> ReadTarget(const Kiv::Gpu::ShaderResourceView& view)
    {
        std::vector<std::uint8_t> bytes;
        Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
        EXPECT_EQ(device.ReadBack(*view.GetTexture(), 0, &bytes), Kiv::Gpu::Result::Ok);
        return bytes;
    }

    std::vector<std::vector<std::uint8_t>> ReadGBuffer()
    {
        std::vector<std::vector<std::uint8_t>> targets;
        for (const GBuffer::Target& target : graphics.GetGBuffer()->targets)
        {
            targets.push_back(ReadTarget(*target.shaderResourceView));
        }
        return targets;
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
    // A frame leaves nothing behind for the next: the sun's pass writes every pixel of the lit scene's
    // target in place of a clear, so the same scene draws the same picture again (not twice as bright).
    EXPECT_EQ(RenderScene(scene), lit);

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

TEST_F(FrameTest, FogHazesTheDistanceAndLeavesTheForegroundAlone)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    const std::vector<std::uint8_t> fogged = RenderScene(scene);
    graphics.SetFog(0.0f, 10000.0f);
    const std::vector<std::uint8_t> clear = RenderScene(scene);
    graphics.SetFog(0.075f, 10000.0f);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(clear, Width, Height, "FrameLitWithoutFog"));
    // The boxes and the ground in the distance change several times more than the ground at the camera's
    // feet: the fog thickens with distance.
    auto change = [&](std::uint32_t firstRow, std::uint32_t endRow)
    {
        double sum = 0.0;
        for (std::size_t at = static_cast<std::size_t>(firstRow) * Width * 4;
             at < static_cast<std::size_t>(endRow) * Width * 4; at += 4)
        {
            for (int c = 0; c < 3; ++c)
            {
                sum += std::abs(fogged[at + c] - clear[at + c]);
            }
        }
        return sum / (3.0 * Width * (endRow - firstRow));
    };
    const double far = change(Height / 3, Height * 6 / 10);
    const double near = change(Height * 5 / 6, Height);
    EXPECT_GT(far, 3.0 * near) << "far " << far << ", near " << near;
    EXPECT_GT(far, 1.5);
}

TEST_F(FrameTest, TheDebugCaptionIsDrawnWithTheEngineFont)
{
    ASSERT_NE(graphics.GetEngineFont(), nullptr);
    ASSERT_NE(graphics.GetEngineFont()->atlas, nullptr) << "the staged font atlas did not load";
    ASSERT_NE(graphics.GetEngineFont()->FindGlyph('W'), nullptr);
    RenderTest::FrameScene scene(graphics, Width, Height);
    graphics.CycleDebugRenderMode(1);
    graphics.SetDebugText("");
    const std::vector<std::uint8_t> without = RenderScene(scene);
    graphics.SetDebugText("Albedo WMW");
    const std::vector<std::uint8_t> with = RenderScene(scene);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(with, Width, Height, "FrameDebugCaption"));
    graphics.SetDebugText("");

    // White text of 16 points (about 21 pixels per em) from (25, 25): the changed pixels lie in the line's
    // box, and enough of them to be letters.
    std::size_t inside = 0;
    std::size_t outside = 0;
    std::uint32_t right = 0;
    for (std::uint32_t y = 0; y < Height; ++y)
    {
        for (std::uint32_t x = 0; x < Width; ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
            const bool changed = std::abs(with[at] - without[at]) + std::abs(with[at + 1] - without[at + 1]) +
                                     std::abs(with[at + 2] - without[at + 2]) >
                                 24;
            const bool inLine = x >= 24 && y >= 24 && y < 25 + 32;
            inside += changed && inLine ? 1 : 0;
            outside += changed && !inLine ? 1 : 0;
            right = changed ? std::max(right, x) : right;
        }
    }
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(inside, 300u);
    // Ten characters at about half an em each reach well past a hundred pixels.
    EXPECT_GT(right, 25u + 100u);
    EXPECT_LT(right, 25u + 250u);
}

TEST_F(FrameTest, BakedShadowOfTheLevelDarkensTheGroundBehindTheBoxes)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    scene.sun->SetCastsShadow(false);
    scene.lamp->SetCastsShadow(false);
    // Without fog, which the baked sun lights too: only the shadows change.
    graphics.SetFog(0.0f, 10000.0f);
    const std::vector<std::uint8_t> open = RenderScene(scene);
    graphics.BakeShadows(scene.renderList);
    const std::vector<std::uint8_t> baked = RenderScene(scene);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(baked, Width, Height, "FrameBakedShadow"));
    std::size_t shadowed = 0;
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < open.size(); i += 4)
    {
        const int difference =
            (open[i] + open[i + 1] + open[i + 2]) - (baked[i] + baked[i + 1] + baked[i + 2]);
        shadowed += difference > 30 ? 1 : 0;
        brighter += difference < -30 ? 1 : 0;
    }
    EXPECT_GT(shadowed, open.size() / 4 / 100) << "the baked shadows cover less than 1% of the frame";
    EXPECT_EQ(brighter, 0u);
    // The record holds the sun: its direction and the point 10000 units against it.
    const BakedShadowRecord& record = graphics.GetBakedShadowRecord();
    LightData sun;
    scene.sun->GetLightData(sun);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(record.lightDirection[i], sun.direction[i]);
        EXPECT_NEAR(record.virtualLightPosition[i], -10000.0f * sun.direction[i], 0.01f);
    }
    // A later level without a directional light clears the map: the shadows go, the record stays.
    RenderTest::FrameScene unlit(graphics, Width, Height);
    unlit.renderList.lights = {unlit.lamp.get()};
    graphics.BakeShadows(unlit.renderList);
    EXPECT_EQ(graphics.GetBakedShadowRecord().lightDirection[1], sun.direction[1]);
    const std::vector<std::uint8_t> cleared = RenderScene(scene);
    std::size_t stillShadowed = 0;
    for (std::size_t i = 0; i < open.size(); i += 4)
    {
        stillShadowed +=
            (open[i] + open[i + 1] + open[i + 2]) - (cleared[i] + cleared[i + 1] + cleared[i + 2]) > 30;
    }
    EXPECT_EQ(stillShadowed, 0u);
    graphics.SetFog(0.075f, 10000.0f);
    // The record outlives the level by design and the fog reads it: the renderer starts again, never baked,
    // as the other tests' frames and reference pictures expect it in any order.
    EXPECT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height));
}

// Without a grading table the tone mapping leaves the grading out; with one it grades. A table that maps
// every colour to itself gives the frame without a table again (to the rounding of its 8-bit texels), and
// the sample table's warm grade shifts the frame towards red.
TEST_F(FrameTest, AnIdentityGradingTableGivesTheFrameWithoutATable)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    const std::vector<std::uint8_t> ungraded = RenderScene(scene);
    ASSERT_EQ(ungraded.size(), static_cast<std::size_t>(Width) * Height * 4);

    // 16 slices of 16 x 16 side by side: red across a slice, green down, blue from slice to slice.
    std::vector<std::uint8_t> identity;
    for (int green = 0; green < 16; ++green)
    {
        for (int blue = 0; blue < 16; ++blue)
        {
            for (int red = 0; red < 16; ++red)
            {
                for (const int value : {red * 17, green * 17, blue * 17, 255})
                {
                    identity.push_back(static_cast<std::uint8_t>(value));
                }
            }
        }
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("kiv_identity_grading_" + std::to_string(::getpid()) + ".dds");
    ASSERT_TRUE(DdsWriter::WriteFile(file.string(), DdsWriter::Build(DdsWriter::Rgba8(256, 16), identity)));
    graphics.SetColorGradingLut(file);
    ASSERT_NE(graphics.GetColorGradingLut(), nullptr);
    const std::vector<std::uint8_t> identical = RenderScene(scene);
    graphics.SetColorGradingLut("Textures/LUT1.dds");
    ASSERT_NE(graphics.GetColorGradingLut(), nullptr);
    const std::vector<std::uint8_t> warm = RenderScene(scene);
    graphics.SetColorGradingLut("Textures/no such table.dds");  // a table that cannot be loaded: none
    std::filesystem::remove(file);
    ASSERT_EQ(graphics.GetColorGradingLut(), nullptr);
    EXPECT_EQ(RenderScene(scene), ungraded);

    int largest = 0;
    double difference = 0.0;
    double redShift = 0.0;
    double blueShift = 0.0;
    for (std::size_t i = 0; i < ungraded.size(); i += 4)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            largest = std::max(largest, std::abs(identical[i + c] - ungraded[i + c]));
            difference += std::abs(identical[i + c] - ungraded[i + c]);
        }
        redShift += warm[i] - ungraded[i];
        blueShift += warm[i + 2] - ungraded[i + 2];
    }
    const double pixels = static_cast<double>(ungraded.size() / 4);
    // The table's texels round to 1/255 of linear light, a few steps of the display's encoding in the dark.
    EXPECT_LE(largest, 10) << "the identity table changes the frame";
    EXPECT_LT(difference / (3.0 * pixels), 0.5) << "the identity table changes the frame";
    EXPECT_GT((redShift - blueShift) / pixels, 4.0) << "the sample table does not warm the frame";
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

TEST_F(FrameTest, MeshNormalsReachTheGBufferForTheBuiltInCubeAndForMeshesWithout)
{
    using Vector3 = CommonUtilities::Vector3<float>;
    // Alone in the frame under the sun, 300 units wide; the world-normal view shows n * 0.5 + 0.5.
    Kiv::MeshLibrary library;
    library.CreateCube();
    const std::shared_ptr<Mesh> cube = library.GetMesh("Cube");
    ASSERT_NE(cube, nullptr);
    const std::shared_ptr<Mesh> bare = RenderTest::MakeBox("Bare", 150.0f, 150.0f, 150.0f);
    for (MeshVertex& v : bare->vertices)
    {
        std::fill(std::begin(v.normal), std::end(v.normal), 0.0f);
        std::fill(std::begin(v.tangent), std::end(v.tangent), 0.0f);
    }
    RenderTest::FrameScene scene(graphics, Width, Height);
    const Vector3 centre(0, 150, 0);
    const Vector3 toCamera = (scene.camera.GetPosition() - Vector3(0, 150, -150)).GetNormalized();
    struct Case
    {
        const char* name;
        Mesh* mesh;
        float scale;
        Vector3 probe;  // a point on a face the camera sees
        Vector3 expectedNormal;
    };
    const Case cases[] = {
        {"Cube, front face", cube.get(), 3.0f, {0, 170, -150}, {0, 0, -1}},
        {"Cube, top face", cube.get(), 3.0f, {0, 300, 0}, {0, 1, 0}},
        // Without normals the surface is shaded as if it faced the camera.
        {"no normals, front face", bare.get(), 1.0f, {0, 170, -150}, toCamera},
    };
    graphics.CycleDebugRenderMode(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderEntry entry = scene.entries[1];
        entry.mesh = c.mesh;
        entry.worldTransform = CommonUtilities::Matrix4x4<float>::CreateScale({c.scale, c.scale, c.scale}) *
                               CommonUtilities::Matrix4x4<float>::CreateTranslation(centre);
        scene.renderList.entries = &entry;
        scene.renderList.entryCount = 1;
        scene.renderList.lights = {scene.sun.get()};
        const std::vector<std::uint8_t> pixels = RenderScene(scene);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Width) * Height * 4);
        const auto [x, y] = PixelOf(scene, c.probe);
        ASSERT_GE(x, 0);
        const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
        for (int k = 0; k < 3; ++k)
        {
            const float n = k == 0 ? c.expectedNormal.x : (k == 1 ? c.expectedNormal.y : c.expectedNormal.z);
            EXPECT_NEAR(pixels[at + k], (n * 0.5f + 0.5f) * 255.0f, 8.0f) << "channel " << k;
        }
    }
}

TEST_F(FrameTest, BloomSpreadsLightAboveTheThresholdAroundItsSource)
{
    // A lantern glowing far above the bloom threshold; the same lantern dimmed below it for comparison.
    RenderTest::FrameScene scene(graphics, Width, Height);
    const auto glowing = RenderTest::MakeMaterial(graphics, "M_Lantern", false, {1.0f, 0.8f, 0.5f, 1.0f});
    glowing->SetTexture("FXTexture", graphics.LoadTexture("Textures/T_Default_C.dds"));
    std::vector<std::shared_ptr<Material>> lanternMaterials = {glowing};
    const std::shared_ptr<Mesh> lanternMesh = RenderTest::MakeBox("Lantern", 40.0f, 40.0f, 40.0f);
    RenderEntry lantern;
    lantern.mesh = lanternMesh.get();
    lantern.materials = &lanternMaterials;
    const CommonUtilities::Vector3<float> at(-200, 300, -500);
    lantern.worldTransform = CommonUtilities::Matrix4x4<float>::CreateTranslation(at);
    lantern.objectId = 9;
    scene.entries.push_back(lantern);
    scene.renderList.entries = scene.entries.data();
    scene.renderList.entryCount = static_cast<std::uint32_t>(scene.entries.size());

    // Without fog, whose light depends on what an earlier bake left: only the lantern's light changes.
    graphics.SetFog(0.0f, 10000.0f);
    glowing->SetFloat("EmissionStrength", 6.0f);
    const std::vector<std::uint8_t> bright = RenderScene(scene);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(bright, Width, Height, "FrameBloom"));
    glowing->SetFloat("EmissionStrength", 0.0f);
    const std::vector<std::uint8_t> dim = RenderScene(scene);
    graphics.SetFog(0.075f, 10000.0f);
    ASSERT_EQ(bright.size(), static_cast<std::size_t>(Width) * Height * 4);
    ASSERT_EQ(dim.size(), bright.size());

    // Outside the lantern's own pixels only the bloom can differ: a halo several pixels wide.
    int left = static_cast<int>(Width);
    int right = -1;
    int top = static_cast<int>(Height);
    int bottom = -1;
    for (const float dx : {-40.0f, 40.0f})
    {
        for (const float dy : {-40.0f, 40.0f})
        {
            for (const float dz : {-40.0f, 40.0f})
            {
                const auto [x, y] = PixelOf(scene, at + CommonUtilities::Vector3<float>(dx, dy, dz));
                ASSERT_GE(x, 0);
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    std::size_t halo = 0;
    std::size_t brighterInside = 0;
    for (int y = 0; y < static_cast<int>(Height); ++y)
    {
        for (int x = 0; x < static_cast<int>(Width); ++x)
        {
            const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 4;
            const int gain = (bright[i] + bright[i + 1] + bright[i + 2]) - (dim[i] + dim[i + 1] + dim[i + 2]);
            const bool inside = x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
            halo += !inside && gain > 9 ? 1 : 0;
            brighterInside += inside && gain > 90 ? 1 : 0;
        }
    }
    EXPECT_GT(brighterInside, 50u) << "the lantern does not glow";
    EXPECT_GT(halo, 150u) << "no bloom around the lantern";
}

TEST_F(FrameTest, ASpotShadowMapIsTheSameAfterAPointLightsShadowPass)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    SpotLight spot(8.0f, CommonUtilities::Vector3<float>(1, 1, 1),
                   RenderTest::PerspectiveShadowProjection(70.0f, 1500.0f), 1500.0f, 25.0f, 35.0f);
    spot.SetTransform(RenderTest::LookAlong({100, 900, -200}, {-0.2f, -1.0f, 0.3f}), {1, 1, 1});
    ASSERT_TRUE(spot.CastsShadow());
    ASSERT_TRUE(scene.lamp->CastsShadow());
    scene.renderList.lights = {&spot};
    RenderScene(scene);
    const std::vector<std::uint32_t> alone = ReadDepth(spot.GetShadowMap());
    ASSERT_FALSE(alone.empty());
    const std::size_t covered = static_cast<std::size_t>(
        std::count_if(alone.begin(), alone.end(), [](std::uint32_t d) { return d < 0xFFFFFFu; }));
    EXPECT_GT(covered, alone.size() / 10) << "the spot light sees too little of the scene";

    scene.renderList.lights = {scene.lamp.get(), &spot};
    RenderScene(scene);
    const std::vector<std::uint32_t> afterPoint = ReadDepth(spot.GetShadowMap());
    ASSERT_EQ(afterPoint.size(), alone.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < alone.size(); ++i)
    {
        differing += alone[i] != afterPoint[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "of " << alone.size() << " texels";
}

// The geometry and pixel shaders bound at each draw of a recorded frame, and the depth target it draws into.
struct DrawStages
{
    const Kiv::Gpu::Object* depth = nullptr;
    const Kiv::Gpu::Object* geometry = nullptr;
    const Kiv::Gpu::Object* pixel = nullptr;
};

std::vector<DrawStages> RecordedDraws(const Kiv::Gpu::CommandList& recorded)
{
    std::vector<DrawStages> draws;
    DrawStages now;
    for (const Kiv::Gpu::Command& command : recorded.Commands())
    {
        switch (command.type)
        {
            case Kiv::Gpu::CommandType::SetShader:
                if (command.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Geometry))
                {
                    now.geometry = command.object;
                }
                else if (command.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
                {
                    now.pixel = command.object;
                }
                break;
            case Kiv::Gpu::CommandType::SetRenderTargets:
                now.depth = command.object;
                break;
            case Kiv::Gpu::CommandType::ClearState:
                now = DrawStages();
                break;
            case Kiv::Gpu::CommandType::Draw:
            case Kiv::Gpu::CommandType::DrawIndexed:
            case Kiv::Gpu::CommandType::DrawInstanced:
            case Kiv::Gpu::CommandType::DrawIndexedInstanced:
                draws.push_back(now);
                break;
            default:
                break;
        }
    }
    return draws;
}

// The default materials' geometry stage works only in the point light's cube shadow pass: every other
// draw of the frame (the sun's shadow map, the G-buffer, the forward items) runs without a geometry shader,
// and the cube pass gets the shadow pipeline's one. The shadow maps of casters with an opaque albedo are
// drawn as depth alone; a caster with see-through texels keeps the pixel shader that cuts them out. The
// pictures drawn this way are the reference images.
TEST_F(FrameTest, ShadowAndSceneDrawsBindOnlyTheStagesTheirPassNeeds)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    ASSERT_TRUE(scene.sun->CastsShadow());
    ASSERT_TRUE(scene.lamp->CastsShadow());
    // The pillar gets a cut-out albedo (the cloud texture: most texels below alpha one half).
    const std::shared_ptr<Material> cutOut =
        RenderTest::MakeMaterial(graphics, "M_CutOut", false, {1, 1, 1, 1});
    cutOut->SetTexture("AlbedoTexture", graphics.LoadTexture("Textures/T_Cloud_C.dds"));
    ASSERT_FALSE(cutOut->textures[0]->opaque);
    ASSERT_TRUE(scene.materialLists[1][0]->textures[0]->opaque);
    scene.materialLists[2] = {cutOut};

    GraphicsCommandList list;
    ASSERT_TRUE(graphics.InitCommandList("Draw stages test", list));
    scene.Render(graphics, list);
    list.Finish();
    ASSERT_NE(list.GetRecorded(), nullptr);
    const std::vector<DrawStages> draws = RecordedDraws(*list.GetRecorded());
    graphics.ExecuteCommandList(list);

    const Kiv::Gpu::Object* cubeMap = scene.lamp->GetShadowMap().depthStencilView.get();
    const Kiv::Gpu::Object* sunMap = scene.sun->GetShadowMap().depthStencilView.get();
    const PipelineState& shadow = graphics.GetPipelineState(BuiltInPipeline::DynamicShadow);
    ASSERT_NE(shadow.geometryShader, nullptr);
    ASSERT_NE(shadow.pixelShader, nullptr);
    const PipelineState& depthOnly = graphics.GetPipelineState(PipelineVariant::DepthOnlyShadow);
    ASSERT_NE(depthOnly.geometryShader, nullptr);
    ASSERT_EQ(depthOnly.pixelShader, nullptr);
    std::size_t cubeDraws = 0;
    std::size_t sunDraws = 0;
    std::size_t otherDraws = 0;
    std::size_t cutOutDraws = 0;
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        SCOPED_TRACE(i);
        const DrawStages& draw = draws[i];
        if (draw.depth == cubeMap || draw.depth == sunMap)
        {
            (draw.depth == cubeMap ? cubeDraws : sunDraws) += 1;
            // The cube pass draws with the geometry shader of the shadow pipeline or of its depth-only
            // stand-in (the same shader, made for each pipeline).
            const Kiv::Gpu::Object* cubeGeometry =
                draw.pixel != nullptr ? shadow.geometryShader.get() : depthOnly.geometryShader.get();
            EXPECT_EQ(draw.geometry, draw.depth == cubeMap ? cubeGeometry : nullptr);
            // Each map has one cut-out caster; the others are depth alone.
            cutOutDraws += draw.pixel != nullptr ? 1 : 0;
            EXPECT_TRUE(draw.pixel == nullptr || draw.pixel == shadow.pixelShader.get());
        }
        else
        {
            ++otherDraws;
            EXPECT_EQ(draw.geometry, nullptr);
            EXPECT_NE(draw.pixel, nullptr);
        }
    }
    EXPECT_EQ(sunDraws, scene.entries.size());
    EXPECT_EQ(cubeDraws, scene.entries.size());
    EXPECT_EQ(cutOutDraws, 2u);
    EXPECT_GT(otherDraws, sunDraws);
}

// The cloud cards are lit as every forward item is, without the dynamic shadow-map lookups: no caster
// reaches them out in the sky, and the software rasteriser would run every light's lookups per pixel.
TEST_F(FrameTest, CloudCardsAreLitAsForwardItemsWithoutTheShadowLookups)
{
    Material cloud;
    ASSERT_TRUE(graphics.LoadMaterial(ResolveAssetPath("Materials/M_Cloud.json").string(), cloud));
    auto readsDynamicShadows = [this](const std::string& shader)
    {
        const Shader& compiled = graphics.GetShader(shader);
        const ShaderInfo info =
            graphics.GetDevice()->ReflectShader(compiled.GetBytecode(), compiled.GetBytecodeSize());
        EXPECT_FALSE(info.textures.empty()) << shader;
        return std::any_of(info.textures.begin(), info.textures.end(),
                           [](const ShaderTextureBinding& texture)
                           {
                               return texture.name.find("ShadowMap") != std::string::npos &&
                                      texture.name.find("Baked") == std::string::npos;
                           });
    };
    EXPECT_TRUE(readsDynamicShadows("Forward_PS"));
    EXPECT_FALSE(readsDynamicShadows(cloud.description.pixelShader)) << cloud.description.pixelShader;

    // Where no shadow falls, it draws what the shadowed forward shader draws: the scene's glass box both
    // ways.
    RenderTest::FrameScene scene(graphics, Width, Height);
    scene.sun->SetCastsShadow(false);
    scene.lamp->SetCastsShadow(false);
    const std::vector<std::uint8_t> shadowed = RenderScene(scene);
    Material withoutLookups;
    PipelineStateDesc desc = scene.materialLists[3][0]->description;
    desc.pixelShader = cloud.description.pixelShader;
    ASSERT_TRUE(graphics.CreateMaterialPipeline(desc, withoutLookups));
    scene.materialLists[3][0]->pipelineState = withoutLookups.pipelineState;
    const std::vector<std::uint8_t> unshadowed = RenderScene(scene);
    EXPECT_EQ(unshadowed, shadowed);
    // The glass box is in the picture: without it the frame differs.
    --scene.renderList.entryCount;
    EXPECT_NE(RenderScene(scene), shadowed);
}

// Deferred materials draw the items that neither dither nor dissolve with a pixel shader that cannot
// discard, so that the rasteriser may test depth before shading: the G-buffer and the picture are those of
// the full shader. A dithered material and a dissolving item keep the full shader, and show it.
TEST_F(FrameTest, ItemsThatNeitherDitherNorDissolveDrawThePlainShaderToTheSameGBuffer)
{
    struct Case
    {
        const char* name;
        bool dither;
        bool dissolve;
        bool plain;
    };
    const Case cases[] = {
        {"plain", false, false, true},
        {"dithered", true, false, false},
        {"dissolving", false, true, false},
    };
    RenderTest::FrameScene scene(graphics, Width, Height);
    Material& red = *scene.materialLists[1][0];
    ASSERT_FALSE(red.plainPipelineState.name.empty());
    EXPECT_EQ(red.plainPipelineState.name, red.pipelineState.name);
    EXPECT_NE(red.plainPipelineState.pixelShader, red.pipelineState.pixelShader);
    EXPECT_TRUE(scene.materialLists[3][0]->plainPipelineState.name.empty()) << "a forward material";
    const std::vector<std::uint8_t> untouched = RenderScene(scene);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(red.SetUint("ShouldDither", c.dither ? 1u : 0u));
        ASSERT_TRUE(red.SetFloat("Alpha", c.dither ? 0.5f : 1.0f));
        std::size_t redItems = 0;
        for (RenderEntry& entry : scene.entries)
        {
            if (entry.materials == &scene.materialLists[1])
            {
                entry.effectActive = c.dissolve;
                entry.effectValueB = c.dissolve ? 0.5f : 1.0f;
            }
        }
        const std::vector<std::uint8_t> picture = RenderScene(scene);
        const std::vector<std::vector<std::uint8_t>> gbuffer = ReadGBuffer();
        for (const RenderItem& item : graphics.GetDeferredQueue())
        {
            if (item.material == &red)
            {
                ++redItems;
                EXPECT_EQ(item.pipelineState, c.plain ? &red.plainPipelineState : &red.pipelineState);
            }
        }
        EXPECT_GT(redItems, 0u);
        EXPECT_EQ(picture == untouched, c.plain) << "the dither and the dissolve show in the picture";

        // The same frame with the full shader for every item of the material.
        PipelineState plain = std::move(red.plainPipelineState);
        red.plainPipelineState = PipelineState();
        EXPECT_TRUE(RenderScene(scene) == picture) << "the picture of the full shader";
        EXPECT_TRUE(ReadGBuffer() == gbuffer) << "the G-buffer of the full shader";
        red.plainPipelineState = std::move(plain);
    }
}

// An item seen through (a thin thing between the camera and the player) keeps exactly the pixels of the
// ordered 4 x 4 screen door whose threshold lies below its opacity, with the full shader, whatever its
// material's dithering; what stands behind it shows in the others. Reversed, it keeps those whose threshold
// lies above one less its opacity, and what stands behind it with a screen door of its own (the player,
// fading) keeps every pixel of that where the two opacities add up to no more than 1. It is drawn on its
// own, never as an instance of a whole item of the same batch.
TEST_F(FrameTest, AnItemSeenThroughKeepsAScreenDoorOfItsPixelsAndIsDrawnOnItsOwn)
{
    constexpr std::size_t ObjectIdTarget = 6;
    constexpr std::int32_t CrateId = 2;
    constexpr float Opacity = 0.35f;
    RenderTest::FrameScene scene(graphics, Width, Height);
    Material& red = *scene.materialLists[1][0];
    ASSERT_TRUE(red.SetUint("ShouldDither", 0u));
    RenderEntry& crate = scene.entries[1];
    ASSERT_EQ(crate.objectId, CrateId);
    const std::vector<std::uint8_t> whole = RenderScene(scene);
    const std::vector<std::uint8_t> wholeIds = ReadGBuffer()[ObjectIdTarget];

    crate.screenDoorOpacity = Opacity;
    const std::vector<std::uint8_t> seenThrough = RenderScene(scene);
    const std::vector<std::uint8_t> ids = ReadGBuffer()[ObjectIdTarget];
    for (const RenderItem& item : graphics.GetDeferredQueue())
    {
        if (item.objectId == CrateId)
        {
            EXPECT_EQ(item.pipelineState, &red.pipelineState) << "the full shader";
        }
    }
    EXPECT_TRUE(seenThrough != whole) << "the screen door shows in the picture";

    // The ordered threshold of a pixel, as the shader has it: (2 b + 1) / 32 for the Bayer index b.
    const int bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const std::uint32_t width = graphics.GetGBuffer()->width;
    ASSERT_EQ(ids.size(), wholeIds.size());
    std::size_t crateWhole = 0;
    std::size_t kept = 0;
    std::size_t wrong = 0;
    for (std::size_t pixel = 0; pixel < ids.size() / 4; ++pixel)
    {
        const bool crateThere = wholeIds[pixel * 4] == CrateId;
        const bool crateNow = ids[pixel * 4] == CrateId;
        const std::size_t x = pixel % width;
        const std::size_t y = pixel / width;
        const float threshold = static_cast<float>(bayer[(y % 4) * 4 + x % 4] * 2 + 1) / 32.0f;
        crateWhole += crateThere ? 1 : 0;
        kept += crateNow ? 1 : 0;
        wrong += crateNow != (crateThere && threshold < Opacity) ? 1 : 0;
        if (crateThere && !crateNow)
        {
            EXPECT_NE(ids[pixel * 4], 0) << "something behind shows through at " << x << " " << y;
        }
    }
    ASSERT_GT(crateWhole, 400u);
    EXPECT_EQ(wrong, 0u) << "of " << crateWhole << " pixels of the crate, " << kept << " kept";

    // Reversed, in front of the plane, which fades with the pattern's first thresholds.
    constexpr std::int32_t PlaneId = 1;
    constexpr float PlaneOpacity = 0.6f;
    RenderEntry& plane = scene.entries[0];
    ASSERT_EQ(plane.objectId, PlaneId);
    crate.screenDoorReversed = true;
    plane.screenDoorOpacity = PlaneOpacity;
    RenderScene(scene);
    const std::vector<std::uint8_t> reversedIds = ReadGBuffer()[ObjectIdTarget];
    std::size_t planeBehind = 0;
    std::size_t wrongReversed = 0;
    for (std::size_t pixel = 0; pixel < reversedIds.size() / 4; ++pixel)
    {
        if (wholeIds[pixel * 4] != CrateId)
        {
            continue;
        }
        const std::size_t x = pixel % width;
        const std::size_t y = pixel / width;
        const float threshold = static_cast<float>(bayer[(y % 4) * 4 + x % 4] * 2 + 1) / 32.0f;
        const bool crateKept = threshold > 1.0f - Opacity;
        const bool planeKept = threshold < PlaneOpacity;
        planeBehind += !crateKept && planeKept ? 1 : 0;
        wrongReversed += (reversedIds[pixel * 4] == CrateId) != crateKept ? 1 : 0;
        wrongReversed += !crateKept && planeKept && reversedIds[pixel * 4] != PlaneId ? 1 : 0;
    }
    EXPECT_GT(planeBehind, 100u);
    EXPECT_EQ(wrongReversed, 0u) << "of " << crateWhole << " pixels of the crate, with the plane behind";
    crate.screenDoorReversed = false;
    plane.screenDoorOpacity = 1.0f;

    // Two crates of one batch: whole, they are one draw of two instances; one seen through, two draws.
    std::vector<std::uint64_t> keys = {77};
    crate.batchKeys = &keys;
    RenderEntry second = crate;
    second.worldTransform = CommonUtilities::Matrix4x4<float>::CreateTranslation({-450, 100, 350});
    second.screenDoorOpacity = 1.0f;
    scene.entries.push_back(second);
    scene.renderList.entries = scene.entries.data();
    scene.renderList.entryCount = static_cast<std::uint32_t>(scene.entries.size());
    for (const float opacity : {1.0f, Opacity})
    {
        scene.entries[1].screenDoorOpacity = opacity;
        RenderScene(scene);
        std::vector<std::size_t> instances;
        for (const RenderItem& item : graphics.GetDeferredQueue())
        {
            if (item.objectId == CrateId)
            {
                instances.push_back(item.instanceTransforms.size());
            }
        }
        EXPECT_EQ(instances, (opacity < 1.0f ? std::vector<std::size_t>{1, 1} : std::vector<std::size_t>{2}))
            << opacity;
    }
}

// A forward item of alpha or additive blending is not lit where it has no opacity: that changes nothing in
// the picture. Alpha blending would have written the fragment's zero alpha into the lit scene, so there
// the skipped fragments show in its alpha channel, which no later pass reads. Premultiplied light adds its
// colour whatever its alpha: every fragment is lit.
TEST_F(FrameTest, ForwardFragmentsWithoutOpacityAreNotLitAndThePictureStaysTheSame)
{
    struct Case
    {
        const char* name;
        BlendMode blend;
        bool alphaChannelShowsTheSkip;
    };
    const Case cases[] = {
        {"alpha", BlendMode::Alpha, true},
        {"additive", BlendMode::Additive, false},
        {"premultiplied", BlendMode::Premultiplied, false},
    };
    RenderTest::FrameScene scene(graphics, Width, Height);
    Material& glass = *scene.materialLists[3][0];
    const Kiv::Gpu::ShaderResourceView& hdr =
        *graphics.GetScreenTarget(ScreenTarget::Hdr)->shaderResourceView;
    --scene.renderList.entryCount;  // the glass box is the last entry
    const std::vector<std::uint8_t> withoutGlass = RenderScene(scene);
    ++scene.renderList.entryCount;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PipelineStateDesc desc = glass.description;
        desc.blend = static_cast<std::uint8_t>(c.blend);
        ASSERT_TRUE(graphics.CreateMaterialPipeline(desc, glass));
        // The cloud card's texture: clear around its puffs.
        const std::shared_ptr<Texture> cloud = graphics.LoadTexture("Textures/T_Cloud_C.dds");
        ASSERT_FALSE(cloud->opaque);
        ASSERT_TRUE(glass.SetTexture("AlbedoTexture", cloud));
        ASSERT_TRUE(glass.SetUint("BlendMode", static_cast<std::uint32_t>(c.blend)));
        const std::vector<std::uint8_t> skipping = RenderScene(scene);
        const std::vector<std::uint8_t> skippingLight = ReadTarget(hdr);
        EXPECT_FALSE(skipping == withoutGlass) << "the glass box is in view";

        // A material that does not say its blend mode to the shader has every fragment lit.
        ASSERT_TRUE(glass.SetUint("BlendMode", 0));
        EXPECT_TRUE(RenderScene(scene) == skipping) << "the picture with every fragment lit";
        EXPECT_EQ(ReadTarget(hdr) != skippingLight, c.alphaChannelShowsTheSkip);
    }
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
