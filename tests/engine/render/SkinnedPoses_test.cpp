// The sample player animated by its animator and drawn by the deferred frame on llvmpipe through headless
// EGL: the skinning palette reaches the renderer's animation buffer, so two poses give two pictures, and
// the bind pose looks exactly like the mesh drawn without skinning.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/PerspectiveProjection.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

namespace
{
using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;

// The reference images are compared at this size and the projection takes its aspect from it, so
// changing either number calls for new reference images.
constexpr std::uint32_t PoseWidth = 320;
constexpr std::uint32_t PoseHeight = 180;

// The renderer, importer and asset services are set up once for the suite, while the scene is
// rebuilt for each test. The render list only views the fixture's other members through raw
// pointers, so those must stay alive and in place until the last Render.
class SkinnedPosesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::StartHeadlessRenderer(PoseWidth, PoseHeight));
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
    }

    static void TearDownTestSuite()
    {
        ModelImporter::Shutdown();
        GraphicsEngine::GetInstance().Shutdown();
    }

    // The player on a ground plane under the sun, seen from its left side.
    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        // The engine is a singleton that outlives a test, so a debug view chosen earlier would
        // still be on. Stepping by the negated current mode brings it back to 0: from mode 3 the
        // step is -3.
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
        const std::string path = PathToUtf8(ResolveAssetPath("Meshes/SK_Player.fbx"));
        std::shared_ptr<Mesh> mesh = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(path);
        ASSERT_NE(mesh, nullptr);
        player.EmplaceComponent<MeshComponent>(mesh);
        animator = player.AddComponent<Kiv::AnimatorComponent>();
        animator->LoadAnimatorByName("SK_Player");
        ASSERT_TRUE(animator->IsLoaded());

        ground = RenderTest::MakePlane("Ground", 600.0f);
        groundMaterials = {
            RenderTest::MakeMaterial(graphics, "M_PoseGround", false, {0.55f, 0.5f, 0.45f, 1.0f})};
        playerMaterials = {
            RenderTest::MakeMaterial(graphics, "M_PosePlayer", false, {0.8f, 0.2f, 0.1f, 1.0f})};
        RenderEntry floor;
        floor.mesh = ground.get();
        floor.materials = &groundMaterials;
        floor.objectId = 1;
        RenderEntry body;
        body.mesh = mesh.get();
        body.materials = &playerMaterials;
        body.worldTransform = player.transform;
        body.skinned = true;
        // The entry keeps a raw pointer taken before any animator update. Later poses reach the
        // renderer only because the animator writes them into the same storage; if that array were
        // reallocated, the pointer would dangle.
        body.skinningPalette = animator->GetBoneTransforms().data();
        body.objectId = 2;
        // The order matters: the test reaches the player as entries[1].
        entries = {floor, body};

        const Vector3<float> sunDirection(0.4f, -1.0f, 0.3f);
        sun = std::make_unique<DirectionalLight>(2.5f, Vector3<float>(1.0f, 0.95f, 0.85f),
                                                 RenderTest::DirectionalShadowProjection());
        // The light stands 5000 units back against its own direction, at about (-1789, 4472,
        // -1342), and looks along it towards the origin, where the player stands.
        sun->SetTransform(RenderTest::LookAlong(sunDirection.GetNormalized() * -5000.0f, sunDirection),
                          {1, 1, 1});
        // The list points into the vector, so a later change to entries[1] shows in the next frame
        // without rebuilding anything. Adding or removing entries after this line would leave the
        // pointer or the count stale.
        renderList.entries = entries.data();
        renderList.entryCount = static_cast<std::uint32_t>(entries.size());
        renderList.lights = {sun.get()};
        // From x = -520 and height 160 the view drops 0.12 per unit, so it passes over the origin
        // at a height of about 98.
        camera = RenderTest::LookAlong({-520.0f, 160.0f, 0.0f}, {1.0f, -0.12f, 0.0f});
        const PerspectiveProjection perspective(57.3f, 1.0f, 350000.0f, PoseWidth, PoseHeight);
        projection = perspective.GetProjection();
        inverseProjection = perspective.GetInverseProjection();
    }

    // Records and executes one frame and reads the back buffer back (RGBA8, top row first).
    std::vector<std::uint8_t> Render()
    {
        GraphicsCommandList list;
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failed read-back the caller has to check the size of the result.
        EXPECT_TRUE(graphics.InitCommandList("Skinned poses", list));
        graphics.RenderFrame(list, camera, projection, inverseProjection, renderList, {0, 0, 0, 1}, 57.3f);
        list.Finish();
        graphics.ExecuteCommandList(list);
        std::vector<std::uint8_t> pixels;
        Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
        EXPECT_EQ(device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
                  Kiv::Gpu::Result::Ok);
        return pixels;
    }

    void Run(float seconds)
    {
        // Fixed steps of a sixtieth of a second keep the pose independent of the machine's speed;
        // 0.6 seconds make about 36 updates.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
        {
            animator->Update(1.0f / 60.0f);
        }
    }

    // Pixels whose colour differs by more than a few levels on some channel.
    static std::size_t DifferentPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        std::size_t count = 0;
        // Stops at the shorter image, so surplus bytes are not counted as differences; callers
        // check the sizes themselves.
        for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        {
            for (std::size_t c = 0; c < 3; ++c)
            {
                // The bytes widen to int before the subtraction, so the difference can be negative
                // without wrapping. A difference of 8 still counts as equal, 9 does not, and the
                // break counts a pixel once however many channels differ.
                if (std::abs(a[i + c] - b[i + c]) > 8)
                {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    Actor player;
    Kiv::AnimatorComponent* animator = nullptr;
    std::shared_ptr<Mesh> ground;
    std::vector<std::shared_ptr<Material>> groundMaterials;
    std::vector<std::shared_ptr<Material>> playerMaterials;
    std::vector<RenderEntry> entries;
    std::unique_ptr<DirectionalLight> sun;
    RenderList renderList;
    Matrix4x4<float> camera;
    Matrix4x4<float> projection;
    Matrix4x4<float> inverseProjection;
};

TEST_F(SkinnedPosesTest, TwoPosesGiveTwoPictures)
{
    // The first frame of the idle clip is the bind pose: the same picture as the mesh drawn unskinned.
    animator->Update(1e-6f);
    const std::vector<std::uint8_t> standing = Render();
    ASSERT_EQ(standing.size(), static_cast<std::size_t>(PoseWidth) * PoseHeight * 4);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(standing, PoseWidth, PoseHeight, "SkinnedPoseStanding"));
    // Both drawings are held against the same reference image, which ties the skinned bind pose to
    // the unskinned mesh. The flag is set back afterwards, or the gliding frame would ignore the
    // palette.
    entries[1].skinned = false;
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(Render(), PoseWidth, PoseHeight, "SkinnedPoseStanding"));
    entries[1].skinned = true;

    // Gliding bends the upper body far forward.
    animator->SetBool("IsGliding", true);
    Run(0.6f);
    // Makes sure the state machine has really reached the gliding clip, so that a missed
    // transition is reported here and not as a puzzling image difference.
    ASSERT_EQ(animator->GetCurrentAnimation(0)->GetAnimation()->Name, "Glide");
    const std::vector<std::uint8_t> gliding = Render();
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(gliding, PoseWidth, PoseHeight, "SkinnedPoseGliding"));
    // The size is in bytes: 230400 / 4 / 100 gives 576, so at least 577 pixels must differ.
    EXPECT_GT(DifferentPixels(standing, gliding), standing.size() / 4 / 100)
        << "the two poses differ on less than 1% of the frame";
}
}  // namespace
