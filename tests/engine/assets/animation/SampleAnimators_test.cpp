// The sample animators over the generated FBX characters and clips, through the real mesh library and
// state-machine library, as the level spawner loads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"

namespace
{
namespace fs = std::filesystem;
using AnimationTest::LogCapture;
using CommonUtilities::Matrix4x4;
using Kiv::AnimatorComponent;

class SampleAnimatorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot = EngineAssetRoot;
        EngineAssetRoot = KIV_ASSET_DIR;
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
    }

    void TearDown() override
    {
        ModelImporter::Shutdown();
        EngineAssetRoot = savedRoot;
    }

    // An actor with the mesh and its animator loaded by the mesh's name.
    AnimatorComponent* Spawn(Actor& actor, const std::string& meshName)
    {
        const std::string path = PathToUtf8(ResolveAssetPath("Meshes/" + meshName + ".fbx"));
        std::shared_ptr<Mesh> mesh = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(path);
        EXPECT_NE(mesh, nullptr) << path;
        actor.EmplaceComponent<MeshComponent>(mesh);
        auto* animator = actor.AddComponent<AnimatorComponent>();
        animator->LoadAnimatorByName(meshName);
        return animator;
    }

    // Runs the animator at 60 frames a second.
    static void Run(AnimatorComponent& animator, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
        {
            animator.Update(1.0f / 60.0f);
        }
    }

    static std::string BaseState(const AnimatorComponent& animator)
    {
        const AnimationLayer* layer = animator.GetLayer(0);
        const Kiv::SMState* state = layer ? layer->GetCurrentState() : nullptr;
        return state ? std::string(state->GetName()) : "-";
    }

    fs::path savedRoot;
};

TEST_F(SampleAnimatorsTest, PlayerRunsJumpsFallsGlidesAndAttacks)
{
    LogCapture log;
    Actor actor;
    AnimatorComponent* animator = Spawn(actor, "SK_Player");
    ASSERT_TRUE(animator->IsLoaded());
    EXPECT_EQ(log.Text(), "");  // every clip, state and layer of the sample loads
    const std::int32_t spine = static_cast<std::int32_t>(animator->GetSkeleton().jointIndex.at("Spine"));
    ASSERT_NE(animator->GetLayer(0), nullptr);
    ASSERT_NE(animator->GetLayer(spine), nullptr);
    for (const char* flag : {"IsRunning", "IsJumping", "IsFalling", "IsGliding", "IsAttacking", "IsDamaged"})
    {
        EXPECT_TRUE(animator->GetParameters()->Has(flag)) << flag;
    }

    // The first frame of the idle clip is the bind pose: skinning leaves every vertex where it is. (The arms
    // bind no vertex: their stored matrix is the identity, so their entries are their model transforms.)
    animator->Update(1e-6f);
    const Skeleton& skeleton = animator->GetSkeleton();
    std::size_t skinned = 0;
    for (std::size_t j = 0; j < skeleton.joints.size(); ++j)
    {
        if (skeleton.joints[j].inverseBindMatrix == Matrix4x4<float>())
        {
            continue;
        }
        ++skinned;
        for (std::size_t i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(animator->GetBoneTransforms()[j][i], Matrix4x4<float>()[i], i >= 12 ? 0.1f : 2e-3f)
                << skeleton.joints[j].name << ", element " << i;
        }
    }
    EXPECT_EQ(skinned, 5u);  // hips, legs, spine and head
    const Matrix4x4<float> thrusterAtRest = animator->GetSocketTransform("thruster");
    EXPECT_NEAR(thrusterAtRest[13], 160.0f, 0.5f);  // the spine at 150, the socket 10 above it

    std::vector<std::string> events;
    auto listener = Kiv::Event::Subscribe<Kiv::Event::AnimationEvent>(
        [&](const Kiv::Event::AnimationEvent& event)
        {
            EXPECT_EQ(event.actor, &actor);
            events.push_back(event.eventName);
        });
    Run(*animator, 0.5f);
    EXPECT_EQ(BaseState(*animator), "Idle");
    EXPECT_TRUE(events.empty());

    animator->SetBool("IsRunning", true);
    Run(*animator, 1.0f);
    EXPECT_EQ(BaseState(*animator), "Run");
    EXPECT_EQ(animator->GetCurrentAnimation(0)->GetAnimation()->Name, "Run");
    // Two footsteps per 0.67 s pass of the run clip.
    EXPECT_GE(events.size(), 2u);
    EXPECT_LE(events.size(), 4u);
    for (const std::string& name : events)
    {
        EXPECT_EQ(name, "PlayerFootstep");
    }
    EXPECT_NE(animator->GetSocketTransform("thruster"), thrusterAtRest);

    // Jump; the apex passes and the jump clip, once past its cancel frame, gives way to the fall.
    animator->SetBool("IsJumping", true);
    Run(*animator, 0.15f);
    EXPECT_EQ(BaseState(*animator), "Jump");
    animator->SetBool("IsJumping", false);
    animator->SetBool("IsFalling", true);
    Run(*animator, 0.5f);
    EXPECT_EQ(BaseState(*animator), "Fall");
    animator->SetBool("IsFalling", false);
    animator->SetBool("IsGliding", true);
    Run(*animator, 0.5f);
    EXPECT_EQ(BaseState(*animator), "Glide");

    // The flame attack plays on the upper body over whatever the base layer does.
    EXPECT_EQ(animator->GetCurrentAnimation(spine), nullptr);  // in NONE
    animator->SetBool("IsAttacking", true);
    Run(*animator, 0.3f);
    ASSERT_NE(animator->GetCurrentAnimation(spine), nullptr);
    EXPECT_EQ(animator->GetCurrentAnimation(spine)->GetAnimation()->Name, "Attack");
    EXPECT_EQ(BaseState(*animator), "Glide");
    Kiv::Event::Unsubscribe<Kiv::Event::AnimationEvent>(listener.get());
}

TEST_F(SampleAnimatorsTest, FleeingEnemyIdlesScaredWalksAndDies)
{
    LogCapture log;
    Actor actor;
    AnimatorComponent* animator = Spawn(actor, "SK_CH_FleeingEnemy");
    ASSERT_TRUE(animator->IsLoaded());
    EXPECT_EQ(log.Text(), "");
    Run(*animator, 0.2f);
    EXPECT_EQ(BaseState(*animator), "Idle");
    animator->SetBool("IsScared", true);
    Run(*animator, 0.5f);
    EXPECT_EQ(BaseState(*animator), "ScaredIdle");
    animator->SetBool("IsMoving", true);
    Run(*animator, 0.5f);
    EXPECT_EQ(BaseState(*animator), "Walk");
    animator->SetBool("IsDead", true);
    Run(*animator, 2.0f);
    EXPECT_EQ(BaseState(*animator), "Death");
    EXPECT_TRUE(animator->GetCurrentAnimation(0)->IsFinished());
}
}  // namespace
