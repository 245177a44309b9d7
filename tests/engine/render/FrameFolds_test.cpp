// The folded frame against the frame of one pass per step, on llvmpipe through headless EGL: a lit scene
// with a glowing lantern (bloom) in fog, its two lights casting shadows (the point light's cube pass among
// them). The reference image is the picture of the separate passes; each fold alone and all of them
// together must draw it within the difference measured for that fold.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FoldedFrameCheck.h"
#include "FrameTestScene.h"
#include "RenderTestSupport.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Views.h"

// Named, not anonymous: the unity build joins this file with others that have a Width and Height of their
// own.
namespace FrameFoldTesting
{

constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 180;

class FrameFolds : public ::testing::Test
{
protected:
    // A renderer of its own: the fog's light depends on the baked shadow map, which other suites bake.
    static void SetUpTestSuite() { ASSERT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height)); }
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    }
    void TearDown() override { graphics.SetFrameFolds(FrameFold::All); }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(FrameFolds, EachFoldKeepsThePictureOfTheSeparatePassesWithBloomAndFog)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    // A lantern glowing far above the bloom threshold, in the scene's fog.
    const auto glowing = RenderTest::MakeMaterial(graphics, "M_FoldLantern", false, {1.0f, 0.8f, 0.5f, 1.0f});
    glowing->SetTexture("FXTexture", graphics.LoadTexture("Textures/T_Default_C.dds"));
    glowing->SetFloat("EmissionStrength", 6.0f);
    std::vector<std::shared_ptr<Material>> lanternMaterials = {glowing};
    const std::shared_ptr<Mesh> lanternMesh = RenderTest::MakeBox("FoldLantern", 40.0f, 40.0f, 40.0f);
    RenderEntry lantern;
    lantern.mesh = lanternMesh.get();
    lantern.materials = &lanternMaterials;
    lantern.worldTransform = CommonUtilities::Matrix4x4<float>::CreateTranslation({-200, 300, -500});
    lantern.objectId = 9;
    scene.entries.push_back(lantern);
    scene.renderList.entries = scene.entries.data();
    scene.renderList.entryCount = static_cast<std::uint32_t>(scene.entries.size());
    graphics.SetFog(0.075f, 10000.0f);

    // Measured on llvmpipe (share of pixels differing at all; beyond 3 levels): the clears and the copy none
    // (the same shading of the same inputs); the geometry stage none here, a few pixels where faces meet in
    // the hub at 1600x900 (the vertex stage compiled for a geometry stage rounds positions its own way); the
    // sun's pass 2.8%, none; the bloom 2.6%, 0.002%; the fog 6.2%, 0.002%; all together 10.8%, 0.003%. The
    // bounds allow half as much again for another processor's rounding, and 0.1% of the pixels beyond 3
    // levels (a lost halo or layer of fog changes several times as many).
    const RenderTest::FoldBound bounds[] = {
        {"clears", FrameFold::Clears, 0.0, 0.0},
        {"occlusion copy", FrameFold::OcclusionCopy, 0.0, 0.0},
        {"cube-only geometry stage", FrameFold::CubeOnlyGeometryStage, 0.001, 0.001},
        {"sun and ambient", FrameFold::SunAndAmbient, 0.04, 0.001},
        {"bloom", FrameFold::Bloom, 0.04, 0.001},
        {"fog", FrameFold::Fog, 0.09, 0.001},
        {"all", FrameFold::All, 0.16, 0.001},
    };
    RenderTest::ExpectFoldsKeepThePicture(
        graphics, [&] { return RenderTest::RenderToBackBuffer(graphics, scene); }, Width, Height,
        "FrameSeparatePasses", bounds);
}

// Without the fold every mesh draw of the frame binds its material's geometry shader (the default
// materials' one hands the triangles on unchanged outside the cube shadow pass); with it only the point
// light's cube shadow pass binds one.
TEST_F(FrameFolds, TheDefaultGeometryShaderIsBoundForEveryMeshDrawWithoutTheFold)
{
    RenderTest::FrameScene scene(graphics, Width, Height);
    const Kiv::Gpu::Object* cubeMap = scene.lamp->GetShadowMap().depthStencilView.get();
    for (const std::uint32_t folds : {FrameFold::None, FrameFold::CubeOnlyGeometryStage})
    {
        SCOPED_TRACE(folds);
        graphics.SetFrameFolds(folds);
        GraphicsCommandList list;
        ASSERT_TRUE(graphics.InitCommandList("Geometry stage test", list));
        scene.Render(graphics, list);
        list.Finish();
        const Kiv::Gpu::Object* geometry = nullptr;
        const Kiv::Gpu::Object* depth = nullptr;
        std::size_t withGeometry = 0;
        std::size_t withoutGeometry = 0;
        for (const Kiv::Gpu::Command& c : list.GetRecorded()->Commands())
        {
            if (c.type == Kiv::Gpu::CommandType::SetShader &&
                c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Geometry))
            {
                geometry = c.object;
            }
            if (c.type == Kiv::Gpu::CommandType::SetRenderTargets)
            {
                depth = c.object;
            }
            // The meshes are drawn instanced; the full-screen passes and the debug text are not.
            if (c.type == Kiv::Gpu::CommandType::DrawIndexedInstanced && depth != cubeMap)
            {
                (geometry != nullptr ? withGeometry : withoutGeometry) += 1;
            }
        }
        graphics.ExecuteCommandList(list);
        EXPECT_GT(withGeometry + withoutGeometry, scene.entries.size());
        EXPECT_EQ(folds == FrameFold::None ? withoutGeometry : withGeometry, 0u);
    }
}

}  // namespace FrameFoldTesting
