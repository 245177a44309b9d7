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

    // The sample model on the actor, as the spawner's mesh record gives it.
    static void AddMesh(Actor& actor, const std::string& meshName)
    {
        const std::string path = PathToUtf8(ResolveAssetPath("Meshes/" + meshName + ".fbx"));
        std::shared_ptr<Mesh> mesh = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(path);
        EXPECT_NE(mesh, nullptr) << path;
        actor.EmplaceComponent<MeshComponent>(mesh);
    }

    // An actor with the mesh and its animator loaded by the mesh's name.
    AnimatorComponent* Spawn(Actor& actor, const std::string& meshName)
    {
        AddMesh(actor, meshName);
        auto* animator = actor.AddComponent<AnimatorComponent>();
        animator->LoadAnimatorByName(meshName);
        return animator;
    }

    // An actor with the mesh and the animator file the spawner loads for it by a fixed path.
    AnimatorComponent* SpawnWith(Actor& actor, const std::string& meshName, const std::string& animatorPath,
                                 bool statesOnly)
    {
        AddMesh(actor, meshName);
        auto* animator = actor.AddComponent<AnimatorComponent>();
        animator->LoadAnimator(animatorPath, statesOnly);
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

    // The first frame of the idle clip is the bind pose: skinning leaves every vertex where it is, to what
    // the sampled pose's fast lengths allow (each joint's scale within the estimate's bound moves the
    // joints below it). (The root binds no vertex: its stored matrix is the identity, so its entry is its
    // model transform.)
    animator->Update(1e-6f);
    const Skeleton& skeleton = animator->GetSkeleton();
    const Matrix4x4<float>* palette = animator->GetBoneTransforms().data();
    std::size_t skinned = 0;
    for (std::size_t j = 0; j < skeleton.joints.size(); ++j)
    {
        if (skeleton.joints[j].inverseBindMatrix == Matrix4x4<float>())
        {
            continue;
        }
        ++skinned;
        const AnimationTest::PaletteTolerance tolerance =
            AnimationTest::PaletteToleranceOf(skeleton, palette, j, {}, 1);
        for (std::size_t i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(palette[j][i], Matrix4x4<float>()[i], i >= 12 ? tolerance.image : tolerance.axis)
                << skeleton.joints[j].name << ", element " << i;
        }
    }
    EXPECT_EQ(skinned, 7u);  // hips, legs, spine, head and arms
    // The spine at 150, the socket 10 above it.
    const Matrix4x4<float> thrusterAtRest = animator->GetSocketTransform("thruster");
    EXPECT_NEAR(thrusterAtRest[13], 160.0f,
                AnimationTest::PaletteToleranceOf(skeleton, palette, static_cast<std::size_t>(spine),
                                                  {0.0f, 160.0f, 0.0f}, 1)
                    .image);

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

// Every sample character loads as the spawner loads it, with no warning (every clip imports and covers the
// skeleton, every state has its clip), and carries the parameters gameplay sets and the sockets its effects
// attach to.
TEST_F(SampleAnimatorsTest, CharactersCarryTheParametersAndSocketsGameplayUses)
{
    const std::vector<std::string> player = {"IsDamaged",
                                             "IsDead",
                                             "IsChargeWall",
                                             "IsChargeStart",
                                             "IsCharging",
                                             "IsCharge02",
                                             "IsChargeFallLongTime",
                                             "IsIdle",
                                             "IsRunning",
                                             "IsRunStop",
                                             "IsJumping",
                                             "IsFalling",
                                             "IsLanded",
                                             "IsGliding",
                                             "IsAttacking"};
    const std::vector<std::string> enemy = {"IsMoving", "Attack", "Surprise", "IsDead", "IsScared"};
    struct Case
    {
        std::string mesh;
        std::string animator;  // empty: by the mesh's name
        bool statesOnly;
        std::vector<std::string> parameters;
        std::vector<std::string> sockets;
        std::string firstState;
    };
    const Case cases[] = {
        {"SK_Player", "", false, player, {"thruster", "speedline_l", "speedline_r", "fireStarter"}, "Idle"},
        {"SK_CH_AttackingEnemy", "", false, enemy, {}, "Idle"},
        {"SK_CH_StaticEnemy", "", false, enemy, {}, "Idle"},
        {"SK_CH_FleeingEnemy", "", false, enemy, {}, "Idle"},
        {"SK_CH_Crewmate", "", false, {"IsFloating", "WakeUp", "IsFlyingAway"}, {"thruster"}, "Floating"},
        {"SK_CH_Crewmate",
         "Animations/AnimatorJSONs/ShipCrewmate/ShipCrewmate_Animator.json",
         true,
         {},
         {},
         "Wave"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mesh + " " + c.animator);
        LogCapture log;
        Actor actor;
        AnimatorComponent* animator =
            c.animator.empty() ? Spawn(actor, c.mesh) : SpawnWith(actor, c.mesh, c.animator, c.statesOnly);
        ASSERT_TRUE(animator->IsLoaded());
        EXPECT_EQ(log.Text(), "");
        for (const std::string& parameter : c.parameters)
        {
            EXPECT_TRUE(animator->GetParameters()->Has(parameter)) << parameter;
        }
        Run(*animator, 0.1f);
        EXPECT_EQ(BaseState(*animator), c.firstState);
        for (const std::string& socket : c.sockets)
        {
            EXPECT_NO_THROW(animator->GetSocketTransform(socket)) << socket;
            EXPECT_NE(animator->GetSocketTransform(socket), Matrix4x4<float>()) << socket;
        }
    }
}

// The player's state sets a flag and keeps it set until the base layer's current clip of that name has
// finished; then it clears the flag and the layer returns to where the flags point. Each such clip must
// therefore be reached and finish, or the flag would stay set for good.
TEST_F(SampleAnimatorsTest, PlayerLatchClipsFinishSoTheirFlagsClear)
{
    struct Case
    {
        std::vector<const char*> flags;  // set together, the first being the latched one
        const char* clip;
        const char* afterwards;
    };
    const Case cases[] = {
        {{"IsDamaged"}, "TakeDamage", "Idle"},
        {{"IsChargeWall"}, "ChargeWall", "Idle"},
        {{"IsChargeStart", "IsCharging"}, "ChargeStart", "Charge01"},
        {{"IsRunStop"}, "RunStop", "Idle"},
        {{"IsLanded"}, "Landing", "Idle"},
        {{"IsDead"}, "Death", "Idle"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clip);
        Actor actor;
        AnimatorComponent* animator = Spawn(actor, "SK_Player");
        Run(*animator, 0.2f);
        for (const char* flag : c.flags)
        {
            animator->SetBool(flag, true);
        }
        float waited = 0.0f;
        const auto finished = [&]
        {
            const AnimationPlayer* current = animator->GetCurrentAnimation(0);
            return current != nullptr && current->GetAnimation()->Name == c.clip && current->IsFinished();
        };
        while (!finished() && waited < 3.0f)
        {
            animator->Update(1.0f / 60.0f);
            waited += 1.0f / 60.0f;
        }
        EXPECT_TRUE(finished()) << "after " << waited << " s in " << BaseState(*animator);
        EXPECT_LT(waited, 1.5f);  // a reaction, not a pause
        animator->SetBool(c.flags.front(), false);
        Run(*animator, 0.6f);
        EXPECT_EQ(BaseState(*animator), c.afterwards);
    }
}

// The base layer's state for each combination of flags the player's state sets; the higher-priority
// reactions hold against the movement flags set with them instead of flickering back and forth.
TEST_F(SampleAnimatorsTest, PlayerStatesFollowTheFlags)
{
    struct Step
    {
        std::vector<std::pair<const char*, bool>> flags;
        const char* state;
    };
    const std::vector<Step> steps = {
        {{}, "Idle"},
        {{{"IsRunning", true}}, "Run"},
        {{{"IsRunning", false}, {"IsChargeStart", true}, {"IsCharging", true}}, "ChargeStart"},
        {{{"IsChargeStart", false}}, "Charge01"},
        {{{"IsCharge02", true}}, "Charge02"},
        {{{"IsFalling", true}, {"IsChargeFallLongTime", true}}, "ChargeFall"},
        {{{"IsCharging", false}, {"IsCharge02", false}, {"IsChargeFallLongTime", false}}, "Fall"},
        {{{"IsDamaged", true}}, "TakeDamage"},
        {{{"IsDamaged", false}, {"IsGliding", true}}, "Glide"},
        {{{"IsGliding", false}, {"IsFalling", false}, {"IsLanded", true}}, "Landing"},
        {{{"IsLanded", false}, {"IsJumping", true}}, "Jump"},
        {{{"IsDead", true}}, "Death"},
    };
    Actor actor;
    AnimatorComponent* animator = Spawn(actor, "SK_Player");
    for (const Step& step : steps)
    {
        for (const auto& [flag, value] : step.flags)
        {
            animator->SetBool(flag, value);
        }
        // Within a short blend the state is reached, and it then holds.
        Run(*animator, 0.4f);
        EXPECT_EQ(BaseState(*animator), step.state);
        for (int frame = 0; frame < 30; ++frame)
        {
            animator->Update(1.0f / 60.0f);
            ASSERT_EQ(BaseState(*animator), step.state) << "frame " << frame;
        }
    }
}

// Each enemy shows the request its brain makes: idle, moving, surprised, attacking and dead, and its limbs
// move while it walks. The fleeing enemy rests in its scared idle once it has fled.
TEST_F(SampleAnimatorsTest, EnemiesShowEveryRequest)
{
    struct Case
    {
        const char* mesh;
        const char* limb;
        const char* restAfterMoving;
    };
    const Case cases[] = {{"SK_CH_AttackingEnemy", "Leg_FL", "Idle"},
                          {"SK_CH_StaticEnemy", "Stem2", "Idle"},
                          {"SK_CH_FleeingEnemy", "Leg_L", "ScaredIdle"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mesh);
        Actor actor;
        AnimatorComponent* animator = Spawn(actor, c.mesh);
        const std::string mesh = c.mesh;
        Run(*animator, 0.3f);
        EXPECT_EQ(BaseState(*animator), "Idle");

        animator->SetBool("IsMoving", true);
        if (mesh == "SK_CH_FleeingEnemy")
        {
            animator->SetBool("IsScared", true);
        }
        Run(*animator, 0.4f);
        EXPECT_EQ(BaseState(*animator), "Walk");
        const std::size_t limb = animator->GetSkeleton().jointIndex.at(c.limb);
        const Matrix4x4<float> before = animator->GetBoneTransforms()[limb];
        Run(*animator, 0.15f);
        EXPECT_NE(animator->GetBoneTransforms()[limb], before);

        animator->SetBool("IsMoving", false);
        animator->SetBool("Surprise", true);
        Run(*animator, 0.3f);
        EXPECT_EQ(BaseState(*animator), "Surprise");
        animator->SetBool("Surprise", false);
        Run(*animator, 0.6f);
        EXPECT_EQ(BaseState(*animator), c.restAfterMoving);

        animator->SetBool("Attack", true);
        Run(*animator, 0.3f);
        EXPECT_EQ(BaseState(*animator), "Attack");
        animator->SetBool("Attack", false);
        Run(*animator, 0.4f);
        EXPECT_EQ(BaseState(*animator), c.restAfterMoving);

        animator->SetBool("IsMoving", true);
        animator->SetBool("IsDead", true);
        Run(*animator, 2.0f);
        EXPECT_EQ(BaseState(*animator), "Death");
        EXPECT_TRUE(animator->GetCurrentAnimation(0)->IsFinished());
    }
}

// The rescue as the crewmate drives its animator: asleep while floating; a one-frame wake-up pulse plays
// the wake-up clip, whose frame event starts the dialogue once; the fly-away trigger, set every frame,
// plays the take-off, whose frame event starts the flight once. Without either event the rescue stalls.
TEST_F(SampleAnimatorsTest, CrewmateWakesTalksAndFliesOnItsFrameEvents)
{
    LogCapture log;
    Actor actor;
    AnimatorComponent* animator = Spawn(actor, "SK_CH_Crewmate");
    ASSERT_TRUE(animator->IsLoaded());
    std::vector<std::string> events;
    auto listener = Kiv::Event::Subscribe<Kiv::Event::AnimationEvent>(
        [&](const Kiv::Event::AnimationEvent& event) { events.push_back(event.eventName); });
    const auto frames = [&](int count, auto&& each)
    {
        for (int i = 0; i < count; ++i)
        {
            animator->Update(1.0f / 60.0f);
            each();
        }
    };
    frames(90, [&] { animator->SetBool("IsFloating", true); });
    EXPECT_EQ(BaseState(*animator), "Floating");
    EXPECT_TRUE(events.empty());

    animator->SetBool("IsFloating", false);
    animator->SetBool("WakeUp", true);
    animator->Update(1.0f / 60.0f);
    animator->SetBool("WakeUp", false);
    frames(150, [] {});
    EXPECT_EQ(events, std::vector<std::string>{"DialogueStart"});
    EXPECT_EQ(BaseState(*animator), "DialogueIdle");

    events.clear();
    frames(150, [&] { animator->SetTrigger("IsFlyingAway"); });
    EXPECT_EQ(events, std::vector<std::string>{"FlyAwayStart"});
    EXPECT_EQ(BaseState(*animator), "Flying");
    EXPECT_EQ(log.Text(), "");
    Kiv::Event::Unsubscribe<Kiv::Event::AnimationEvent>(listener.get());
}
}  // namespace
