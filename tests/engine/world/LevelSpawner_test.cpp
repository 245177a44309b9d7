#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Light.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/NotYetBuilt.h"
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

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using PhysicsTest::PhysicsWorld;

std::shared_ptr<ComponentRecord> Mesh(const char* name = "Cube",
                                      const char* path = "/Engine/BasicShapes/Cube")
{
    auto record = std::make_shared<MeshComponentRecord>();
    record->kind = StaticMeshKind;
    record->mesh = name;
    record->contentPath = path;
    return record;
}

std::shared_ptr<ComponentRecord> Skeletal(const char* name)
{
    auto record = std::make_shared<MeshComponentRecord>();
    record->kind = SkeletalMeshKind;
    record->mesh = name;
    record->contentPath = "/Game/Meshes/Characters/" + std::string(name);
    return record;
}

std::shared_ptr<ComponentRecord> Body(PhysXActorType type)
{
    auto record = std::make_shared<PhysXComponentRecord>();
    record->actorType = type;
    record->geometryType = PhysXGeometryType::Box;
    record->boxSize = {50, 50, 50};
    return record;
}

std::shared_ptr<ComponentRecord> Light(std::int32_t kind)
{
    auto record = std::make_shared<LightComponentRecord>();
    record->kind = kind;
    record->attenuationRadius = 500.0f;
    record->outerConeAngle = 30.0f;
    return record;
}

std::shared_ptr<ComponentRecord> Plain(std::int32_t kind)
{
    auto record = std::make_shared<ComponentRecord>();
    record->kind = kind;
    return record;
}

std::shared_ptr<ComponentRecord> Particles()
{
    auto record = std::make_shared<ParticleSystemComponentRecord>();
    record->kind = ParticleSystemKind;
    record->particleFile = "Sparks";
    return record;
}

std::shared_ptr<ComponentRecord> Script()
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
    record.tags = std::move(tags);
    record.components = std::move(components);
    return record;
}

// The animator loads the spawner asks for, by actor name.
std::vector<std::pair<std::string, Kiv::NotYetBuilt::AnimatorLoad>> animatorLoads;
void RecordAnimatorLoad(const Kiv::NotYetBuilt::AnimatorLoad& load)
{
    animatorLoads.emplace_back(load.actor->GetTags().front(), load);
}

// The cancel flag the spawner reads, and a way to set it from inside the spawn (a skeletal mesh's animator
// load).
bool cancelFlag = false;
void CancellingAnimatorLoad(const Kiv::NotYetBuilt::AnimatorLoad&)
{
    cancelFlag = true;
}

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
    }
    void TearDown() override
    {
        Kiv::NotYetBuilt::SetAnimatorLoadRecorder(nullptr);
        animatorLoads.clear();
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

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

TEST_F(LevelSpawner, NothingToSpawnOrCancelledBeforehandLeavesEverythingAlone)
{
    Scene other;
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &other;
    EXPECT_FALSE(Spawn({}));
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene, &other);
    cancelFlag = true;
    EXPECT_FALSE(Spawn({Record("Floor", ActorArchetype::StaticMeshActor, {Mesh()})}));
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
        {"mesh only", ActorArchetype::StaticMeshActor, {Mesh()}, false, false},
        {"mesh then static body",
         ActorArchetype::StaticMeshActor,
         {Mesh(), Body(PhysXActorType::Static)},
         true,
         true},
        {"static body then mesh",
         ActorArchetype::StaticMeshActor,
         {Body(PhysXActorType::Static), Mesh()},
         false,
         false},
        {"mesh then dynamic body",
         ActorArchetype::StaticMeshActor,
         {Mesh(), Body(PhysXActorType::Dynamic)},
         false,
         false},
        {"missing mesh",
         ActorArchetype::StaticMeshActor,
         {Mesh("SM_Missing", "/Game/Meshes/SM_Missing.fbx"), Body(PhysXActorType::Static)},
         true,
         false},
        {"kinds 0 and 6", ActorArchetype::StaticMeshActor, {Plain(0), Plain(6)}, true, false},
        {"not a static mesh actor",
         ActorArchetype::TriggerBox,
         {Mesh(), Body(PhysXActorType::Static)},
         true,
         false},
        {"particles", ActorArchetype::VFXActor, {Particles()}, false, false},
        {"script", ActorArchetype::StaticMeshActor, {Script()}, false, false},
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
    ASSERT_TRUE(Spawn({Record("A", ActorArchetype::StaticMeshActor, {Mesh()}, {1000, 500, 2000}),
                       Record("B", ActorArchetype::StaticMeshActor, {Mesh()}, {3000, 600, 2500}),
                       Record("Lost", ActorArchetype::StaticMeshActor,
                              {Mesh("SM_Missing", "/Game/Meshes/SM_Missing.fbx")}, {-9000, -9000, -9000})}));
    const BoxBounds& bounds = LevelLoader::Get().GetLevelBounds();
    // The built-in cube spans 100 on every axis around its centre.
    EXPECT_EQ(bounds.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(bounds.max, (Vec3{3050, 650, 2550}));
}

TEST_F(LevelSpawner, ActorsTakeTheirRecordsTransformScaleArchetypeAndTags)
{
    ActorRecord record =
        Record("Big", ActorArchetype::PointLight, {Light(PointLightKind)}, {5, 6, 7}, {"lamp", "warm"});
    record.transform(0, 0) = 2.0f;
    record.transform(1, 1) = 3.0f;
    record.transform(2, 2) = 0.0f;  // a zero row gives a zero scale
    ASSERT_TRUE(Spawn({record, Record("Label", ActorArchetype::TextRenderActor, {Mesh()})}));
    ASSERT_EQ(scene->GetActors().size(), 1u);  // no actor for a text label
    const Actor* actor = Find(0);
    EXPECT_EQ(actor->transform, record.transform);
    EXPECT_NEAR(actor->scale.x, 2.0f, 2e-3f);
    EXPECT_NEAR(actor->scale.y, 3.0f, 3e-3f);
    EXPECT_EQ(actor->scale.z, 0.0f);
    EXPECT_EQ(actor->archetype, ActorArchetype::PointLight);
    EXPECT_EQ(actor->GetTags(), (std::vector<std::string>{"lamp", "warm", "nonstaticactor"}));
    ASSERT_NE(scene->FindTagList("warm"), nullptr);
    EXPECT_EQ(scene->FindTagList("warm")->front(), actor);
}

TEST_F(LevelSpawner, PointAndSpotLightsCastNoShadowsDirectionalLightsDo)
{
    ASSERT_TRUE(Spawn({Record("Point", ActorArchetype::PointLight, {Light(PointLightKind)}, {0, 100, 0}),
                       Record("Spot", ActorArchetype::PointLight, {Light(SpotLightKind)}),
                       Record("Sun", ActorArchetype::DirectionalLight, {Light(DirectionalLightKind)})}));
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
    ASSERT_TRUE(Spawn({Record("Tagged", ActorArchetype::StaticMeshActor, {Mesh()}, {}, {"special"})}));
    const Actor* actor = Find(0);
    EXPECT_EQ(actor->archetype, ActorArchetype::Enemy);
    EXPECT_FALSE(actor->isStatic);  // the mesh record came after the rule
    ASSERT_EQ(actor->GetComponents().size(), 2u);
    EXPECT_NE(dynamic_cast<ParticleSystemComponent*>(actor->GetComponents()[0].get()), nullptr);
}

// Each skeletal-mesh record chooses its animators by the actor's tags: by mesh name for characters and chests
// (the fleeing enemy's by a fixed name), states only for the crewmate ship and the animation-test level.
// Every matching test applies, in a fixed order; the tag rules' static flag stays unless the actor is on the
// animation-test level.
TEST_F(LevelSpawner, SkeletalMeshesChooseTheirAnimatorsByTag)
{
    Kiv::NotYetBuilt::SetAnimatorLoadRecorder(&RecordAnimatorLoad);
    Kiv::GameplayHooks hooks;
    hooks.applyTagRules = [](Actor& actor) { actor.isStatic = actor.HasTag("staticenemy"); };
    Kiv::SetGameplayHooks(hooks);
    const std::string animators = "Animations/AnimatorJSONs/";
    const std::string gym = animators + "AnimationGym/";
    struct Case
    {
        std::vector<std::string> tags;
        std::vector<std::pair<std::string, bool>> loads;  // path, states only
        bool isStatic;
        float y;
    };
    const std::vector<Case> cases = {
        {{"player"}, {{animators + "SK_Hero_Animator.json", false}}, false, 0},
        {{"chest", "player"},
         {{animators + "SK_Hero_Animator.json", false}, {animators + "SK_Hero_Animator.json", false}},
         false,
         0},
        {{"crewmateship", "crewmate"},
         {{animators + "ShipCrewmate/ShipCrewmate_Animator.json", true},
          {animators + "SK_Hero_Animator.json", false}},
         false,
         0},
        {{"fleeingenemy"}, {{animators + "SK_CH_FleeingEnemy_Animator.json", false}}, false, 0},
        {{"fleeingenemy", "attackingenemy"}, {{animators + "SK_Hero_Animator.json", false}}, false, 0},
        {{"staticenemy"}, {}, true, 0},
        {{"animation_gym", "crewmate_wakeup", "player_glide", "staticenemy"},
         {{gym + "Player_Glide_Animator.json", true}, {gym + "Crewmate_WakeUp_Animator.json", true}},
         false,
         100},
        {{"animation_gym", "player_run"}, {{gym + "Player_Run_Animator.json", true}}, false, 0},
        {{"prop"}, {}, false, 0},
    };
    std::vector<ActorRecord> records;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        std::vector<std::string> tags = cases[i].tags;
        tags.insert(tags.begin(), "actor" + std::to_string(i));
        records.push_back(
            Record("Character", ActorArchetype::SkeletalMeshActor, {Skeletal("SK_Hero")}, {0, 0, 0}, tags));
    }
    ASSERT_TRUE(Spawn(records));
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const std::string name = "actor" + std::to_string(i);
        std::vector<std::pair<std::string, bool>> loads;
        for (const auto& [actor, load] : animatorLoads)
        {
            if (actor == name)
            {
                loads.emplace_back(load.path, load.statesOnly);
            }
        }
        EXPECT_EQ(loads, cases[i].loads) << cases[i].tags.front();
        EXPECT_EQ(Find(i)->isStatic, cases[i].isStatic) << cases[i].tags.front();
        EXPECT_EQ(Find(i)->transform.GetPosition().y, cases[i].y) << cases[i].tags.front();
        EXPECT_NE(Find(i)->GetComponent<MeshComponent>(), nullptr);
    }
}

// A cancel found between components drops the actor under construction: it is in no tag list, its script is
// no longer listed by the manager, and nothing of it leaks (AddressSanitizer). Actors already added stay; no
// octree is built.
TEST_F(LevelSpawner, CancelDropsTheActorUnderConstruction)
{
    Kiv::NotYetBuilt::SetAnimatorLoadRecorder(&CancellingAnimatorLoad);
    auto* manager = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>();
    EXPECT_FALSE(Spawn({Record("Kept", ActorArchetype::StaticMeshActor, {Mesh()}, {}, {"kept"}),
                        Record("Dropped", ActorArchetype::SkeletalMeshActor,
                               {Script(), Skeletal("SK_Hero"), Particles()}, {}, {"dropped", "player"}),
                        Record("Never", ActorArchetype::StaticMeshActor, {Mesh()}, {}, {"never"})}));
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
    EXPECT_FALSE(Spawn({Record("First", ActorArchetype::StaticMeshActor, {Mesh()}),
                        Record("Stop", ActorArchetype::StaticMeshActor, {Script()}, {}, {"stop"})}));
    EXPECT_EQ(scene->GetActors().size(), 1u);
    EXPECT_TRUE(scene->FindTagList("stop")->empty());

    // Cancelled by the last component: the actor is the scene's already and stays.
    cancelFlag = false;
    scene = std::make_unique<Scene>();
    Kiv::SetGameplayHooks({});
    EXPECT_FALSE(
        Spawn({Record("Last", ActorArchetype::SkeletalMeshActor, {Skeletal("SK_Hero")}, {}, {"player"})}));
    EXPECT_EQ(scene->GetActors().size(), 1u);
}
}  // namespace
