#include <gtest/gtest.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Light.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Octree.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "physics/PhysicsTestSupport.h"
#include "tests/engine/world/OctreeObjects.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using PhysicsTest::PhysicsWorld;

std::shared_ptr<ComponentRecord> MeshRecordOf(const char* name = "Cube",
                                              const char* path = "/Engine/BasicShapes/Cube")
{
    auto record = std::make_shared<MeshComponentRecord>();
    record->kind = StaticMeshKind;
    record->mesh = name;
    record->contentPath = path;
    return record;
}

// A skeletal mesh record of that name on the sample player's model (a skeleton of eight joints).
std::shared_ptr<ComponentRecord> SkeletalRecordOf(const char* name)
{
    auto record = std::make_shared<MeshComponentRecord>();
    record->kind = SkeletalMeshKind;
    record->mesh = name;
    record->contentPath = "/Game/Meshes/SK_Player.fbx";
    return record;
}

std::shared_ptr<ComponentRecord> BodyRecordOf(PhysXActorType type)
{
    auto record = std::make_shared<PhysXComponentRecord>();
    record->actorType = type;
    record->geometryType = PhysXGeometryType::Box;
    record->boxSize = {50, 50, 50};
    return record;
}

std::shared_ptr<ComponentRecord> LightRecordOf(std::int32_t kind)
{
    auto record = std::make_shared<LightComponentRecord>();
    record->kind = kind;
    record->attenuationRadius = 500.0f;
    record->outerConeAngle = 30.0f;
    return record;
}

std::shared_ptr<ComponentRecord> PlainRecordOf(std::int32_t kind)
{
    auto record = std::make_shared<ComponentRecord>();
    record->kind = kind;
    return record;
}

std::shared_ptr<ComponentRecord> ParticlesRecordOf()
{
    auto record = std::make_shared<ParticleSystemComponentRecord>();
    record->kind = ParticleSystemKind;
    record->particleFile = "Sparks";
    return record;
}

std::shared_ptr<ComponentRecord> ScriptRecordOf()
{
    auto record = std::make_shared<NodeScriptComponentRecord>();
    record->kind = NodeScriptKind;
    record->scriptName = "Missing.data";
    return record;
}

ActorRecord Record(const char* name, ActorArchetype archetype,
                   std::vector<std::shared_ptr<ComponentRecord>> components, const Vec3& position = {},
                   std::vector<std::string> tags = {})
{
    ActorRecord record;
    record.name = name;
    record.archetype = archetype;
    record.transform.SetPosition(position);
    record.tags.assign(tags.begin(), tags.end());
    record.components.assign(components.begin(), components.end());
    return record;
}

// The cancel flag the spawner reads.
bool cancelFlag = false;

// Sets the cancel flag when the warning about a missing animator file is logged: the spawn is cancelled
// from inside the skeletal-mesh step, between two component records.
class CancelOnMissingAnimator : public spdlog::sinks::base_sink<std::mutex>
{
protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        const std::string_view text(message.payload.data(), message.payload.size());
        if (message.level == spdlog::level::warn && text.starts_with("Animator \"") &&
            text.find("refused: it cannot be opened") != std::string_view::npos)
        {
            cancelFlag = true;
        }
    }
    void flush_() override {}
};

class LevelSpawner : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->CreateCube();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::NodeScriptManager>());
        cancelFlag = false;
        // Each case is a level load of its own: a file refused by an earlier case is named again.
        Kiv::RefusedFiles::BeginLevelLoad();
    }
    void TearDown() override
    {
        if (cancelSink != nullptr)
        {
            auto& sinks = spdlog::default_logger()->sinks();
            sinks.erase(std::remove(sinks.begin(), sinks.end(), cancelSink), sinks.end());
        }
        if (!scratchRoot.empty())
        {
            EngineAssetRoot = savedRoot;
            std::filesystem::remove_all(scratchRoot);
        }
        Kiv::SetGameplayHooks({});
        Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>()->Clear();
        scene.reset();
        ModelImporter::Shutdown();
        PhysicsWorld::TearDown();
    }

    bool Spawn(const std::vector<ActorRecord>& records)
    {
        return LevelLoader::Get().SpawnLevelActors(records, scene.get(), &cancelFlag);
    }
    Actor* Find(std::size_t index) const { return scene->GetActors().at(index); }

    // An asset root of the test's own with the sample player's model, and an empty state-machine library.
    void UseScratchAssets()
    {
        savedRoot = EngineAssetRoot;
        scratchRoot = std::filesystem::temp_directory_path() / ("kiv_spawner_" + std::to_string(::getpid()));
        std::filesystem::remove_all(scratchRoot);
        std::filesystem::create_directories(scratchRoot / "Meshes");
        std::filesystem::copy_file(std::filesystem::path(KIV_ASSET_DIR) / "Meshes" / "SK_Player.fbx",
                                   scratchRoot / "Meshes" / "SK_Player.fbx");
        EngineAssetRoot = scratchRoot;
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
    }
    void Write(const std::string& assetText, const std::string& text) const
    {
        const std::filesystem::path path = scratchRoot / assetText;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void CancelOnMissingAnimatorFile()
    {
        cancelSink = std::make_shared<CancelOnMissingAnimator>();
        spdlog::default_logger()->sinks().push_back(cancelSink);
    }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    std::filesystem::path savedRoot;
    std::filesystem::path scratchRoot;
    std::shared_ptr<spdlog::sinks::sink> cancelSink;
};

TEST_F(LevelSpawner, NothingToSpawnOrCancelledBeforehandLeavesEverythingAlone)
{
    Scene other;
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &other;
    EXPECT_FALSE(Spawn({}));
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene, &other);
    cancelFlag = true;
    EXPECT_FALSE(Spawn({Record("Floor", ActorArchetype::StaticMeshActor, {MeshRecordOf()})}));
    EXPECT_TRUE(scene->GetActors().empty());
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene, &other);
}

// Component order decides the static flag: the last kind that writes it wins, and only static mesh
// actors that stay static and have a mesh enter the octree.
TEST_F(LevelSpawner, StaticFlagsOctreeAndTags)
{
    struct Case
    {
        const char* name;
        ActorArchetype archetype;
        std::vector<std::shared_ptr<ComponentRecord>> components;
        bool isStatic;
        bool inOctree;
    };
    const std::vector<Case> cases = {
        {"nothing", ActorArchetype::StaticMeshActor, {}, true, false},
        {"mesh only", ActorArchetype::StaticMeshActor, {MeshRecordOf()}, false, false},
        {"mesh then static body",
         ActorArchetype::StaticMeshActor,
         {MeshRecordOf(), BodyRecordOf(PhysXActorType::Static)},
         true,
         true},
        {"static body then mesh",
         ActorArchetype::StaticMeshActor,
         {BodyRecordOf(PhysXActorType::Static), MeshRecordOf()},
         false,
         false},
        {"mesh then dynamic body",
         ActorArchetype::StaticMeshActor,
         {MeshRecordOf(), BodyRecordOf(PhysXActorType::Dynamic)},
         false,
         false},
        {"missing mesh",
         ActorArchetype::StaticMeshActor,
         {MeshRecordOf("SM_Missing", "/Game/Meshes/SM_Missing.fbx"), BodyRecordOf(PhysXActorType::Static)},
         true,
         false},
        {"kinds 0 and 6", ActorArchetype::StaticMeshActor, {PlainRecordOf(0), PlainRecordOf(6)}, true, false},
        {"not a static mesh actor",
         ActorArchetype::TriggerBox,
         {MeshRecordOf(), BodyRecordOf(PhysXActorType::Static)},
         true,
         false},
        {"particles", ActorArchetype::VFXActor, {ParticlesRecordOf()}, false, false},
        {"script", ActorArchetype::StaticMeshActor, {ScriptRecordOf()}, false, false},
    };
    std::vector<ActorRecord> records;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        records.push_back(Record(cases[i].name, cases[i].archetype, cases[i].components,
                                 {static_cast<float>(i) * 300.0f, 0, 0}));
    }
    ASSERT_TRUE(Spawn(records));
    ASSERT_EQ(scene->GetActors().size(), cases.size());
    std::size_t inOctree = 0;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Actor* actor = Find(i);
        EXPECT_EQ(actor->isStatic, cases[i].isStatic) << cases[i].name;
        EXPECT_EQ(actor->HasTag("octreeactor"), cases[i].inOctree) << cases[i].name;
        EXPECT_EQ(actor->HasTag("nonstaticactor"), !cases[i].inOctree) << cases[i].name;
        EXPECT_EQ(actor->GetComponents().size(),
                  cases[i].name == std::string("kinds 0 and 6") ? 0u : cases[i].components.size())
            << cases[i].name;
        inOctree += cases[i].inOctree ? 1 : 0;
    }
    EXPECT_EQ(CountOctreeObjects(scene->GetOctree()->GetRoot()), inOctree);
    // The bit only: these tags are not filed in the scene's lists.
    EXPECT_EQ(scene->FindTagList("octreeactor"), nullptr);
}

TEST_F(LevelSpawner, LevelBoundsReachDownToTheOriginAndSkipMissingMeshes)
{
    ASSERT_TRUE(
        Spawn({Record("A", ActorArchetype::StaticMeshActor, {MeshRecordOf()}, {1000, 500, 2000}),
               Record("B", ActorArchetype::StaticMeshActor, {MeshRecordOf()}, {3000, 600, 2500}),
               Record("Lost", ActorArchetype::StaticMeshActor,
                      {MeshRecordOf("SM_Missing", "/Game/Meshes/SM_Missing.fbx")}, {-9000, -9000, -9000})}));
    const BoxBounds& bounds = LevelLoader::Get().GetLevelBounds();
    // The built-in cube spans 100 on every axis around its centre.
    EXPECT_EQ(bounds.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(bounds.max, (Vec3{3050, 650, 2550}));
}

TEST_F(LevelSpawner, ActorsTakeTheirRecordsTransformScaleArchetypeAndTags)
{
    ActorRecord record = Record("Big", ActorArchetype::PointLight, {LightRecordOf(PointLightKind)}, {5, 6, 7},
                                {"lamp", "warm"});
    record.transform(0, 0) = 2.0f;
    record.transform(1, 1) = 3.0f;
    record.transform(2, 2) = 0.0f;  // a zero row gives a zero scale
    ASSERT_TRUE(Spawn({record, Record("Label", ActorArchetype::TextRenderActor, {MeshRecordOf()})}));
    ASSERT_EQ(scene->GetActors().size(), 1u);  // no actor for a text label
    const Actor* actor = Find(0);
    EXPECT_EQ(actor->transform, record.transform);
    // Row lengths taken as scales are fast lengths (the bare reciprocal-square-root estimate).
    EXPECT_NEAR(actor->scale.x, 2.0f, 2.0f * EstimateBounds::kFastLength);
    EXPECT_NEAR(actor->scale.y, 3.0f, 3.0f * EstimateBounds::kFastLength);
    EXPECT_EQ(actor->scale.z, 0.0f);
    EXPECT_EQ(actor->archetype, ActorArchetype::PointLight);
    EXPECT_EQ(actor->GetTags(), (std::vector<std::string>{"lamp", "warm", "nonstaticactor"}));
    ASSERT_NE(scene->FindTagList("warm"), nullptr);
    EXPECT_EQ(scene->FindTagList("warm")->front(), actor);
}

TEST_F(LevelSpawner, PointAndSpotLightsCastNoShadowsDirectionalLightsDo)
{
    ASSERT_TRUE(
        Spawn({Record("Point", ActorArchetype::PointLight, {LightRecordOf(PointLightKind)}, {0, 100, 0}),
               Record("Spot", ActorArchetype::PointLight, {LightRecordOf(SpotLightKind)}),
               Record("Sun", ActorArchetype::DirectionalLight, {LightRecordOf(DirectionalLightKind)})}));
    const bool expected[] = {false, false, true};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const ::Light* light = Find(i)->GetComponent<LightComponent>()->GetLight();
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->CastsShadow(), expected[i]) << i;
        EXPECT_FALSE(Find(i)->isStatic);
    }
    // The light was placed at once.
    EXPECT_EQ(Find(0)->GetComponent<LightComponent>()->GetLight()->GetTransform().GetPosition(),
              (Vec3{0, 100, 0}));
}

TEST_F(LevelSpawner, TagRulesRunBeforeTheComponentRecords)
{
    Kiv::GameplayHooks hooks;
    hooks.applyTagRules = [](Actor& actor)
    {
        if (actor.HasTag("special"))
        {
            actor.archetype = ActorArchetype::Enemy;
            actor.isStatic = true;
            actor.AddComponent<ParticleSystemComponent>();
        }
    };
    Kiv::SetGameplayHooks(hooks);
    ASSERT_TRUE(
        Spawn({Record("Tagged", ActorArchetype::StaticMeshActor, {MeshRecordOf()}, {}, {"special"})}));
    const Actor* actor = Find(0);
    EXPECT_EQ(actor->archetype, ActorArchetype::Enemy);
    EXPECT_FALSE(actor->isStatic);  // the mesh record came after the rule
    ASSERT_EQ(actor->GetComponents().size(), 2u);
    EXPECT_NE(dynamic_cast<ParticleSystemComponent*>(actor->GetComponents()[0].get()), nullptr);
}

// Each skeletal-mesh record gets an animator bound to the mesh's skeleton, and its tags choose the animator
// files loaded into it: by mesh name for characters and chests (the fleeing enemy's by a fixed name), states
// only for the crewmate ship and the animation-test level. Every matching test applies, in a fixed order;
// the tag rules' static flag stays unless the actor is on the animation-test level. Each animator file of
// the test puts one layer, named after the file, on a joint of its own, with a state machine that declares
// one parameter of the same name; a states-only load reads no parameters.
TEST_F(LevelSpawner, SkeletalMeshesChooseTheirAnimatorsByTag)
{
    UseScratchAssets();
    const std::string gym = "Animations/AnimatorJSONs/AnimationGym/";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Hero", "Animations/AnimatorJSONs/SK_Hero_Animator.json"},
        {"Ship", "Animations/AnimatorJSONs/ShipCrewmate/ShipCrewmate_Animator.json"},
        {"Fleeing", "Animations/AnimatorJSONs/SK_CH_FleeingEnemy_Animator.json"},
        {"Glide", gym + "Player_Glide_Animator.json"},
        {"WakeUp", gym + "Crewmate_WakeUp_Animator.json"},
        {"Run", gym + "Player_Run_Animator.json"},
    };
    for (std::size_t joint = 0; joint < files.size(); ++joint)
    {
        const std::string& name = files[joint].first;
        Write(files[joint].second, R"({"Layers": [{"Name": ")" + name + R"(", "JointIndex": )" +
                                       std::to_string(joint) + R"(, "StateMachinePath": "Machines/)" + name +
                                       R"(.json", "AnimationsPath": "Clips/)" + name + R"(.json"}]})");
        // Two states that switch on the parameter (a state needs a transition to be kept).
        const auto state = [&name](const char* state, const char* other, const char* value)
        {
            return std::string(R"({"Name": ")") + state + R"(", "Transitions": [{"DestinationName": ")" +
                   other + R"(", "BlendTime": 0.1, "Conditions": [{"TypeID": 1, "Name": ")" + name +
                   R"(", "Value": )" + value + "}]}]}";
        };
        Write("Machines/" + name + ".json",
              R"({"Name": ")" + name + R"(Machine", "TypeID": 1, "Parameters": [{"Name": ")" + name +
                  R"(", "TypeID": 1}], "States": [)" + state("Idle", "Move", "true") + ", " +
                  state("Move", "Idle", "false") + "]}");
    }

    Kiv::GameplayHooks hooks;
    hooks.applyTagRules = [](Actor& actor) { actor.isStatic = actor.HasTag("staticenemy"); };
    Kiv::SetGameplayHooks(hooks);
    struct Case
    {
        std::vector<std::string> tags;
        std::vector<std::pair<std::string, bool>> loads;  // layer, states only; in load order
        bool isStatic;
        float y;
    };
    const std::vector<Case> cases = {
        {{"player"}, {{"Hero", false}}, false, 0},
        {{"chest", "player"}, {{"Hero", false}, {"Hero", false}}, false, 0},
        {{"crewmateship", "crewmate"}, {{"Ship", true}, {"Hero", false}}, false, 0},
        {{"crewmateship"}, {{"Ship", true}}, false, 0},
        {{"fleeingenemy"}, {{"Fleeing", false}}, false, 0},
        {{"fleeingenemy", "attackingenemy"}, {{"Hero", false}}, false, 0},
        {{"staticenemy"}, {{"Hero", false}}, true, 0},
        {{"staticenemy", "fleeingenemy"}, {{"Fleeing", false}}, true, 0},
        {{"animation_gym", "crewmate_wakeup", "player_glide", "staticenemy"},
         {{"Glide", true}, {"WakeUp", true}, {"Hero", false}},
         false,
         100},
        {{"animation_gym", "player_run"}, {{"Run", true}}, false, 0},
        {{"prop"}, {}, false, 0},
    };
    std::vector<ActorRecord> records;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        records.push_back(Record("Character", ActorArchetype::SkeletalMeshActor,
                                 {SkeletalRecordOf("SK_Hero")}, {0, 0, 0}, cases[i].tags));
    }
    ASSERT_TRUE(Spawn(records));
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.tags.front() + (c.tags.size() > 1 ? " + " + c.tags[1] : std::string()));
        Actor* actor = Find(i);
        EXPECT_EQ(actor->isStatic, c.isStatic);
        EXPECT_EQ(actor->transform.GetPosition().y, c.y);
        // The mesh first, then its animator, bound to the mesh's skeleton.
        ASSERT_EQ(actor->GetComponents().size(), 2u);
        const MeshComponent* mesh = actor->GetComponent<MeshComponent>();
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->GetMesh(), nullptr);
        const auto* animator = dynamic_cast<const Kiv::AnimatorComponent*>(actor->GetComponents()[1].get());
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(&animator->GetSkeleton(), mesh->GetMesh()->GetSkeleton());
        ASSERT_EQ(animator->GetSkeleton().joints.size(), 8u);

        // The files loaded: one layer each, on its own joint, states only or not as the rule says.
        for (std::size_t joint = 0; joint < files.size(); ++joint)
        {
            const auto load =
                std::find_if(c.loads.begin(), c.loads.end(),
                             [&](const auto& expected) { return expected.first == files[joint].first; });
            const AnimationLayer* layer = animator->GetLayer(static_cast<std::int32_t>(joint));
            if (load == c.loads.end())
            {
                EXPECT_EQ(layer, nullptr) << files[joint].first;
                continue;
            }
            ASSERT_NE(layer, nullptr) << files[joint].first;
            EXPECT_EQ(layer->GetName(), load->first);
            EXPECT_EQ(layer->GetStateMachine()->GetParameters().empty(), load->second) << load->first;
        }
        // Each load starts a fresh parameter table from its own machines: the last one decides.
        EXPECT_EQ(animator->IsLoaded(), !c.loads.empty());
        if (!c.loads.empty())
        {
            const auto& [last, statesOnly] = c.loads.back();
            ASSERT_NE(animator->GetParameters(), nullptr);
            EXPECT_EQ(animator->GetParameters()->Size(), statesOnly ? 0u : 1u);
            EXPECT_EQ(animator->GetParameters()->Has(last), !statesOnly);
        }
    }
}

// A cancel found between components drops the actor under construction: it is in no tag list, its script is
// no longer listed by the manager, and nothing of it leaks (AddressSanitizer). Actors already added stay; no
// octree is built.
TEST_F(LevelSpawner, CancelDropsTheActorUnderConstruction)
{
    // The player's animator file is missing from the scratch root: its warning cancels the spawn right
    // after the skeletal-mesh record, before the particle record.
    UseScratchAssets();
    CancelOnMissingAnimatorFile();
    auto* manager = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>();
    EXPECT_FALSE(Spawn({Record("Kept", ActorArchetype::StaticMeshActor, {MeshRecordOf()}, {}, {"kept"}),
                        Record("Dropped", ActorArchetype::SkeletalMeshActor,
                               {ScriptRecordOf(), SkeletalRecordOf("SK_Hero"), ParticlesRecordOf()}, {},
                               {"dropped", "player"}),
                        Record("Never", ActorArchetype::StaticMeshActor, {MeshRecordOf()}, {}, {"never"})}));
    ASSERT_TRUE(cancelFlag);
    ASSERT_EQ(scene->GetActors().size(), 1u);
    EXPECT_EQ(Find(0)->GetTags(), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(scene->FindTagList("dropped")->empty());
    EXPECT_EQ(scene->FindTagList("never"), nullptr);
    EXPECT_EQ(manager->GetComponentCount(), 0u);
    EXPECT_EQ(scene->GetOctree(), nullptr);
    EXPECT_FALSE(Find(0)->HasTag("nonstaticactor"));

    // Cancelled by the tag step: dropped before any component.
    cancelFlag = false;
    scene = std::make_unique<Scene>();
    Kiv::GameplayHooks hooks;
    hooks.applyTagRules = [](Actor& actor) { cancelFlag = actor.HasTag("stop"); };
    Kiv::SetGameplayHooks(hooks);
    EXPECT_FALSE(Spawn({Record("First", ActorArchetype::StaticMeshActor, {MeshRecordOf()}),
                        Record("Stop", ActorArchetype::StaticMeshActor, {ScriptRecordOf()}, {}, {"stop"})}));
    EXPECT_EQ(scene->GetActors().size(), 1u);
    EXPECT_TRUE(scene->FindTagList("stop")->empty());

    // Cancelled by the last component: the actor is the scene's already and stays, with its animator. A new
    // level load names the missing file again.
    cancelFlag = false;
    scene = std::make_unique<Scene>();
    Kiv::RefusedFiles::BeginLevelLoad();
    Kiv::SetGameplayHooks({});
    EXPECT_FALSE(Spawn(
        {Record("Last", ActorArchetype::SkeletalMeshActor, {SkeletalRecordOf("SK_Hero")}, {}, {"player"})}));
    ASSERT_EQ(scene->GetActors().size(), 1u);
    EXPECT_NE(Find(0)->GetComponent<Kiv::AnimatorComponent>(), nullptr);
}
}  // namespace
