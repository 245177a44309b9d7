// The sample levels, spawned as the game spawns them: tag rules, every component kind, static flags, lights,
// the octree, scripts and physics bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "LevelServices.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/script/LatentResumeQueue.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/script/SGNode_Timeline.h"
#include "engine/script/ScriptGraph.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Octree.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/MeshVFXComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/gameplay/ActorTagSetup.h"
#include "game/gameplay/ai/AIAnimations.h"
#include "game/gameplay/ai/AIRequest.h"
#include "game/gameplay/objects/CloudCardComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/engine/script/DrivenLatentClock.h"
#include "tests/engine/world/OctreeObjects.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// What each sample level must turn into, written out by hand from the level files: the actors that stay
// static (bodies of trigger, kinematic or dynamic type clear the flag, a static body after the mesh sets it;
// the static enemy keeps the flag of its tag rule), those of them in the octree, and those scripts move.
struct Expected
{
    const char* level;
    std::set<std::string> staticActors;
    std::set<std::string> octreeActors;
    std::vector<std::string> scripted;
};

const std::vector<Expected>& Levels()
{
    static const std::vector<Expected> levels = {
        {"lvmenu", {"Floor", "MenuCamera", "Crate"}, {"Floor", "Crate"}, {}},
        {"lvhub",
         {"Floor",         "Ledge",         "LedgeRamp",       "LedgeRampSouth",
          "Path",          "LedgePath",     "CheckpointPostL", "CheckpointPostR",
          "PortalPillarL", "PortalPillarR", "PortalLintel",    "ShipPad",
          "Ship",          "ShipWings",     "ShipEngine",      "TreeATrunk",
          "TreeACrown",    "TreeBTrunk",    "TreeBCrown",      "RockA",
          "HubCamera",     "HubPortal1"},
         {"Floor",         "Ledge",         "LedgeRamp",       "LedgeRampSouth",
          "Path",          "LedgePath",     "CheckpointPostL", "CheckpointPostR",
          "PortalPillarL", "PortalPillarR", "PortalLintel",    "ShipPad",
          "Ship",          "ShipWings",     "ShipEngine",      "TreeATrunk",
          "TreeACrown",    "TreeBTrunk",    "TreeBCrown",      "RockA"},
         {"RotatingPlatform"}},
        {"lv02",
         {"Floor",
          "RampUp",
          "Meadow",
          "Overlook",
          "CrashSite",
          "Crossing",
          "CrossingRailL",
          "CrossingRailR",
          "CrossingLanding",
          "CrossingRamp",
          "Bridge",
          "BridgeRailL",
          "BridgeRailR",
          "BridgeLanding",
          "BridgeRamp",
          "Lookout",
          "HiddenPlatform",
          "ChargeWall",
          "CheckpointPostL",
          "CheckpointPostR",
          "Checkpoint2PostL",
          "Checkpoint2PostR",
          "ExitPillarL",
          "ExitPillarR",
          "ExitLintel",
          "TreeTrunk",
          "TreeCrown",
          "RockMeadow",
          "Tower",
          "Fence",
          "BankWest",
          "BankMiddle",
          "LevelStart",
          "StaticEnemy",
          "HidingSpotWest",
          "HidingSpotEast"},
         {"Floor",
          "RampUp",
          "Meadow",
          "Overlook",
          "CrashSite",
          "Crossing",
          "CrossingRailL",
          "CrossingRailR",
          "CrossingLanding",
          "CrossingRamp",
          "Bridge",
          "BridgeRailL",
          "BridgeRailR",
          "BridgeLanding",
          "BridgeRamp",
          "Lookout",
          "HiddenPlatform",
          "ChargeWall",
          "CheckpointPostL",
          "CheckpointPostR",
          "Checkpoint2PostL",
          "Checkpoint2PostR",
          "ExitPillarL",
          "ExitPillarR",
          "ExitLintel",
          "TreeTrunk",
          "TreeCrown",
          "RockMeadow",
          "Tower",
          "Fence",
          "BankWest",
          "BankMiddle"},
         {"MovingBlock"}},
    };
    return levels;
}

// Whether the segment from a to b across the ground (x and z) stays clear of the box from low to high.
bool SegmentMissesGroundBox(const Vec3& a, const Vec3& b, const Vec3& low, const Vec3& high)
{
    float enter = 0.0f;
    float leave = 1.0f;
    for (const auto& [from, to, lowest, highest] :
         {std::array<float, 4>{a.x, b.x, low.x, high.x}, std::array<float, 4>{a.z, b.z, low.z, high.z}})
    {
        const float step = to - from;
        if (step == 0.0f)
        {
            if (from < lowest || from > highest)
            {
                return true;
            }
            continue;
        }
        const float first = (lowest - from) / step;
        const float second = (highest - from) / step;
        enter = std::max(enter, std::min(first, second));
        leave = std::min(leave, std::max(first, second));
        if (enter > leave)
        {
            return true;
        }
    }
    return false;
}

class SampleLevelsSpawn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(services.listLoaded);
        manager.Init();
    }
    void TearDown() override
    {
        services.scripts->Clear();
        scene.reset();
        DrivenLatentClock::Uninstall();
    }

    // The level's physics scene made afresh and active, then the level loaded into a fresh scene, as the
    // game's loading thread does.
    std::vector<ActorRecord> Load(const std::string& level)
    {
        manager.SetLevelIndex(Kiv::LevelManager::FindLevelIndex(level));
        EXPECT_EQ(manager.GetCurrentLevelName(), level);
        auto* physics = services.physics;
        physics->DestroyScene(level);
        physics->CreateScene(level);
        physics->SetActiveScene(level);
        scene = std::make_unique<Scene>();
        scene->Clear();
        bool cancel = false;
        manager.LoadCurrentLevel(scene.get(), &cancel);
        return LevelLoader::Get().LoadLevelFile(manager.GetLevelFilePath(), nullptr);
    }

    // The scene's actors that came from the level file.
    std::vector<Actor*> Spawned() const
    {
        std::vector<Actor*> actors;
        for (Actor* actor : scene->GetActors())
        {
            if (!actor->HasTag("navmesh"))
            {
                actors.push_back(actor);
            }
        }
        return actors;
    }

    template <typename T>
    static std::size_t CountComponents(const std::vector<Actor*>& actors)
    {
        std::size_t count = 0;
        for (const Actor* actor : actors)
        {
            for (const auto& component : actor->GetComponents())
            {
                count += dynamic_cast<const T*>(component.get()) != nullptr ? 1 : 0;
            }
        }
        return count;
    }

    LevelServices services;
    Kiv::LevelManager manager;
    std::unique_ptr<Scene> scene;
};

TEST_F(SampleLevelsSpawn, EveryRecordBecomesAnActorWithItsComponents)
{
    std::set<std::int32_t> kindsSeen;
    for (const Expected& expected : Levels())
    {
        SCOPED_TRACE(expected.level);
        const std::vector<ActorRecord> records = Load(expected.level);
        const std::vector<Actor*> actors = Spawned();

        std::map<ActorArchetype, std::size_t> archetypesInFile;
        std::map<std::int32_t, std::size_t> kindsInFile;
        std::size_t triggerSpheres = 0;
        for (const ActorRecord& record : records)
        {
            if (record.archetype == ActorArchetype::TextRenderActor)
            {
                continue;
            }
            ++archetypesInFile[record.archetype];
            for (const auto& component : record.components)
            {
                ++kindsInFile[component->kind];
                kindsSeen.insert(component->kind);
            }
            const auto has = [&record](const char* tag)
            { return std::find(record.tags.begin(), record.tags.end(), tag) != record.tags.end(); };
            triggerSpheres += has("collectible") || has("glideunlock") ? 1 : 0;
        }
        std::map<ActorArchetype, std::size_t> archetypes;
        for (const Actor* actor : actors)
        {
            ++archetypes[actor->archetype];
        }
        EXPECT_EQ(archetypes, archetypesInFile);
        EXPECT_EQ(CountComponents<MeshComponent>(actors),
                  kindsInFile[StaticMeshKind] + kindsInFile[SkeletalMeshKind]);
        EXPECT_EQ(
            CountComponents<LightComponent>(actors),
            kindsInFile[PointLightKind] + kindsInFile[SpotLightKind] + kindsInFile[DirectionalLightKind]);
        EXPECT_EQ(CountComponents<ParticleSystemComponent>(actors), kindsInFile[ParticleSystemKind]);
        EXPECT_EQ(CountComponents<NodeScriptComponent>(actors), kindsInFile[NodeScriptKind]);
        EXPECT_EQ(CountComponents<MeshVFXComponent>(actors), kindsInFile[VisualEffectKind]);
        // Every skeletal mesh has its animator.
        EXPECT_EQ(CountComponents<Kiv::AnimatorComponent>(actors), kindsInFile[SkeletalMeshKind]);
        // PhysX records, and the trigger spheres the tag rules give pickups; each has its body.
        EXPECT_EQ(CountComponents<RigidBodyComponent>(actors), kindsInFile[PhysXBodyKind] + triggerSpheres);
        for (const Actor* actor : actors)
        {
            for (const auto& component : actor->GetComponents())
            {
                if (const auto* body = dynamic_cast<const RigidBodyComponent*>(component.get()))
                {
                    EXPECT_NE(body->GetBody(), nullptr) << actor->tagNames.front();
                }
            }
        }
    }
    // Between them the sample levels use every component kind.
    for (const std::int32_t kind :
         {StaticMeshKind, SkeletalMeshKind, PointLightKind, SpotLightKind, DirectionalLightKind,
          ParticleSystemKind, PhysXBodyKind, NodeScriptKind, VisualEffectKind})
    {
        EXPECT_TRUE(kindsSeen.contains(kind)) << kind;
    }
}

TEST_F(SampleLevelsSpawn, StaticFlagsOctreeAndLightShadows)
{
    for (const Expected& expected : Levels())
    {
        SCOPED_TRACE(expected.level);
        const std::vector<ActorRecord> records = Load(expected.level);
        std::vector<Actor*> actors = Spawned();
        // Actors come in file order, text labels left out.
        std::vector<std::string> names;
        for (const ActorRecord& record : records)
        {
            if (record.archetype != ActorArchetype::TextRenderActor)
            {
                names.push_back(record.name);
            }
        }
        ASSERT_EQ(actors.size(), names.size());
        std::set<std::string> staticActors;
        std::set<std::string> octreeActors;
        for (std::size_t i = 0; i < actors.size(); ++i)
        {
            if (actors[i]->isStatic)
            {
                staticActors.insert(names[i]);
            }
            if (actors[i]->HasTag("octreeactor"))
            {
                octreeActors.insert(names[i]);
            }
            EXPECT_NE(actors[i]->HasTag("octreeactor"), actors[i]->HasTag("nonstaticactor")) << names[i];
            if (const LightComponent* light = actors[i]->GetComponent<LightComponent>())
            {
                ASSERT_NE(light->GetLight(), nullptr) << names[i];
                EXPECT_EQ(light->GetLight()->CastsShadow(),
                          light->GetLight()->GetType() == LightType::Directional)
                    << names[i];
            }
        }
        EXPECT_EQ(staticActors, expected.staticActors);
        EXPECT_EQ(octreeActors, expected.octreeActors);
        EXPECT_EQ(CountOctreeObjects(scene->GetOctree()->GetRoot()), expected.octreeActors.size());
    }
}

// The timelines of the scene's scripts that play: each one's worker waits one step at a time.
std::size_t PlayingTimelines(const Scene& scene)
{
    std::size_t playing = 0;
    for (Actor* actor : scene.GetActors())
    {
        const auto* script = actor->GetComponent<NodeScriptComponent>();
        if (script == nullptr || script->GetGraph() == nullptr)
        {
            continue;
        }
        for (const auto& [id, node] : script->GetGraph()->GetNodes())
        {
            const auto* timeline = dynamic_cast<const SGNode_Timeline*>(node.get());
            playing += timeline != nullptr && timeline->IsPlaying() ? 1 : 0;
        }
    }
    return playing;
}

// The scripted actors move once the level runs: the manager's ticks (with the latent resumptions), the
// scene's updates (which apply what the scripts handed to the bodies) and the physics steps, for a second of
// the level's time. The timelines' workers wait on a clock the frames advance, each frame's step once every
// playing timeline's worker waits again: each frame moves each timeline by one step, however the machine
// runs the workers.
TEST_F(SampleLevelsSpawn, ScriptsMoveTheirActors)
{
    constexpr float Frame = 1.0f / 60.0f;
    // At least the timelines' step, the frame time as a float.
    constexpr auto FrameOnTheClock = std::chrono::microseconds(16667);
    Kiv::Engine::GetInstance();
    DrivenLatentClock& clock = DrivenLatentClock::Install();
    for (const Expected& expected : Levels())
    {
        SCOPED_TRACE(expected.level);
        const std::vector<ActorRecord> records = Load(expected.level);
        std::map<std::string, Actor*> byName;
        std::vector<Actor*> actors = Spawned();
        std::size_t next = 0;
        for (const ActorRecord& record : records)
        {
            if (record.archetype != ActorArchetype::TextRenderActor)
            {
                byName[record.name] = actors[next++];
            }
        }
        std::map<std::string, Vec3> start;
        for (const std::string& name : expected.scripted)
        {
            start[name] = byName.at(name)->transform.GetPosition();
        }
        auto* scripts = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>();
        auto* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
        // The movers swing out and back, so the farthest each got from its start is what shows the motion.
        std::map<std::string, float> farthest;
        std::size_t waitsAtStep = clock.WaitsBegun();
        for (int frame = 0; frame < 60; ++frame)
        {
            Kiv::Engine::GetTimer()->Advance(Frame);  // a timeline's step is the frame time
            physics->Step(Frame);
            scene->Update(Frame);
            scripts->Tick(Frame);
            ASSERT_TRUE(clock.WaitForWaits(waitsAtStep + PlayingTimelines(*scene),
                                           [] { LatentResumeQueue::Get().RunPending(); }))
                << "frame " << frame;
            waitsAtStep = clock.WaitsBegun();
            clock.Advance(FrameOnTheClock);
            for (const std::string& name : expected.scripted)
            {
                const float moved = (byName.at(name)->transform.GetPosition() - start[name]).Length();
                farthest[name] = std::max(farthest[name], moved);
            }
        }
        for (const std::string& name : expected.scripted)
        {
            EXPECT_GT(farthest[name], 10.0f) << name;
        }
        scripts->Clear();
    }
}

// The skeletal meshes' animators as the tag rules choose them: the player's by its mesh name (a base layer
// and an upper-body layer), the fleeing enemy's by its fixed name, the static enemy's by its mesh name. The
// loaded ones play their first state from the first update.
TEST_F(SampleLevelsSpawn, SkeletalMeshesPlayTheirSampleAnimators)
{
    struct Case
    {
        const char* level;
        const char* actor;
        std::vector<std::string> parameters;  // empty: nothing loaded
        std::size_t layers;
    };
    const Case cases[] = {
        {"lvhub", "Player", {"IsRunning", "IsGliding", "IsAttacking"}, 2},
        {"lv02", "Player", {"IsRunning", "IsGliding", "IsAttacking"}, 2},
        {"lv02", "FleeingEnemy", {"IsScared", "IsMoving", "IsDead"}, 1},
        {"lv02", "StaticEnemy", {"IsMoving", "Surprise", "IsDead", "Attack"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.level) + " " + c.actor);
        const std::vector<ActorRecord> records = Load(c.level);
        Actor* actor = nullptr;
        std::size_t next = 0;
        const std::vector<Actor*> actors = Spawned();
        for (const ActorRecord& record : records)
        {
            if (record.archetype == ActorArchetype::TextRenderActor)
            {
                continue;
            }
            actor = record.name == c.actor ? actors[next] : actor;
            ++next;
        }
        ASSERT_NE(actor, nullptr);
        Kiv::AnimatorComponent* animator = actor->GetComponent<Kiv::AnimatorComponent>();
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(&animator->GetSkeleton(), actor->GetComponent<MeshComponent>()->GetMesh()->GetSkeleton());
        EXPECT_EQ(animator->IsLoaded(), !c.parameters.empty());
        std::size_t layers = 0;
        for (std::size_t joint = 0; joint < animator->GetSkeleton().joints.size(); ++joint)
        {
            layers += animator->GetLayer(static_cast<std::int32_t>(joint)) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(layers, c.layers);
        for (const std::string& parameter : c.parameters)
        {
            EXPECT_TRUE(animator->GetParameters()->Has(parameter)) << parameter;
        }
        if (!c.parameters.empty())
        {
            animator->Update(1.0f / 60.0f);
            ASSERT_NE(animator->GetCurrentAnimation(0), nullptr);
            EXPECT_EQ(animator->GetCurrentAnimation(0)->GetAnimation()->Name, "Idle");
        }
        services.scripts->Clear();
    }
}

// Every enemy of the action level carries the enemy animation component, and its requests reach a loaded
// animator: a strike asked of each kind plays that kind's attack clip (the static enemy's included, which
// strikes without ever walking).
TEST_F(SampleLevelsSpawn, EveryEnemyKindPlaysItsStrike)
{
    Load("lv02");
    std::size_t enemies = 0;
    for (Actor* actor : scene->GetActorsWithTag("enemy"))
    {
        SCOPED_TRACE(actor->GetTags()[1]);
        ++enemies;
        auto* animations = actor->GetComponent<AIAnimations>();
        auto* animator = actor->GetComponent<Kiv::AnimatorComponent>();
        ASSERT_NE(animations, nullptr);
        ASSERT_NE(animator, nullptr);
        ASSERT_TRUE(animator->IsLoaded());
        animator->Update(1.0f / 60.0f);
        ASSERT_NE(animator->GetCurrentAnimation(0), nullptr);
        EXPECT_EQ(animator->GetCurrentAnimation(0)->GetAnimation()->Name, "Idle");
        AIRequest strike;
        strike.kind = AIRequestKind::Attack;
        for (int frame = 0; frame < 30; ++frame)
        {
            animations->Update(strike);
            animator->Update(1.0f / 60.0f);
        }
        EXPECT_EQ(animator->GetCurrentAnimation(0)->GetAnimation()->Name, "Attack");
    }
    EXPECT_EQ(enemies, 4u);
}

// The action level's navigation mesh, as the level load builds it: one connected graph whose node centres
// lie on the level's solid floor (a ray straight down from just above each centre meets a static body right
// there), reaching every enemy, hiding spot and the level start, and both bridges. The hub has none.
TEST_F(SampleLevelsSpawn, TheActionLevelGetsItsNavigationGraph)
{
    Load("lv02");
    const NavigationGraph* graph = scene->GetNavigationGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_GT(graph->nodes.size(), 100u);

    std::set<const KivG_Node*> reached{graph->nodes.front().get()};
    std::vector<const KivG_Node*> open{graph->nodes.front().get()};
    while (!open.empty())
    {
        const KivG_Node* node = open.back();
        open.pop_back();
        for (const KivG_Node* neighbour : node->neighbours)
        {
            if (reached.insert(neighbour).second)
            {
                open.push_back(neighbour);
            }
        }
    }
    EXPECT_EQ(reached.size(), graph->nodes.size()) << "the grounds, the ramps and the bridges form one graph";
    // Both bridges over the gap, their decks, their landings and the middle of their ramps down to the sand,
    // are walked on.
    for (const float x : {0.0f, 2250.0f})
    {
        for (const Vec3& on : {Vec3{x, 300.0f, 7300.0f}, Vec3{x, 300.0f, 7725.0f}, Vec3{x, 150.0f, 8350.0f}})
        {
            const KivG_Node* nearest = graph->FindNearestNode(on);
            ASSERT_NE(nearest, nullptr);
            EXPECT_LT((nearest->centre - on).Length(), 200.0f) << on.x << " " << on.y << " " << on.z;
        }
    }

    services.physics->Step(1.0f / 60.0f);
    std::size_t offTheFloor = 0;
    for (const auto& node : graph->nodes)
    {
        const RaycastQuery ray{
            node->centre + Vec3{0.0f, 50.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100.0f, nullptr, 0};
        QueryHit hit;
        const bool onFloor = ray.Raycast(hit, Kiv::QueryFlag::Static) &&
                             std::abs(hit.distance - 50.0f) < 1.0f && hit.actor != nullptr &&
                             hit.actor->archetype == ActorArchetype::StaticMeshActor;
        offTheFloor += onFloor ? 0 : 1;
        EXPECT_TRUE(onFloor) << node->centre.x << " " << node->centre.y << " " << node->centre.z;
        if (offTheFloor > 5)
        {
            break;
        }
    }

    std::size_t placed = 0;
    for (Actor* actor : scene->GetActors())
    {
        if (!actor->HasTag("enemy") && !actor->HasTag("hidingspot") && !actor->HasTag("levelstart"))
        {
            continue;
        }
        ++placed;
        Vec3 feet = actor->transform.GetPosition();
        feet.y -= actor->HasTag("levelstart") ? 100.0f : 0.0f;  // the start stands a metre above the floor
        const KivG_Node* nearest = graph->FindNearestNode(feet);
        ASSERT_NE(nearest, nullptr);
        EXPECT_LT((nearest->centre - feet).Length(), 200.0f) << actor->GetTags().front();
    }
    EXPECT_EQ(placed, 4u + 2u + 1u) << "four enemies, two hiding spots and the start";

    Load("lvhub");
    EXPECT_TRUE(scene->GetNavigationGraph()->nodes.empty());
}

// Every level's cloud cards once they have circled a while: upright banks of cloud facing the player from
// beyond the level's edges, where the level's view shows them: just above the horizon seen from the player's
// start in play (the orbit camera's view reaches only a few degrees above it), higher over the menu's wide
// level camera.
TEST_F(SampleLevelsSpawn, CloudCardsStandWhereTheViewShowsThemBeyondTheLevel)
{
    struct Row
    {
        const char* level;
        const char* viewpoint;  // the tag of the actor the view starts from
        float eyeHeight;        // above that actor
        float lowest;           // degrees above the horizon of a card's middle
        float highest;
    };
    for (const Row& row :
         {Row{"lvmenu", "menucamera", 0.0f, 2.0f, 14.0f}, Row{"lvhub", "player", 200.0f, 0.0f, 5.0f},
          Row{"lv02", "player", 200.0f, 0.0f, 5.0f}})
    {
        SCOPED_TRACE(row.level);
        Load(row.level);
        const Actor* viewpoint = FindFirstActorWithTag(row.viewpoint);
        ASSERT_NE(viewpoint, nullptr);
        const Vec3 eye = viewpoint->transform.GetPosition() + Vec3{0.0f, row.eyeHeight, 0.0f};
        // The level's ground plan: every static mesh's bounds.
        Vec3 levelMin{1e9f, 0.0f, 1e9f};
        Vec3 levelMax{-1e9f, 0.0f, -1e9f};
        for (Actor* actor : scene->GetActors())
        {
            MeshComponent* mesh = actor->isStatic ? actor->GetComponent<MeshComponent>() : nullptr;
            if (mesh != nullptr && mesh->GetMesh() != nullptr)
            {
                const BoxBounds& bounds = mesh->GetWorldBounds();
                levelMin.x = std::min(levelMin.x, bounds.min.x);
                levelMin.z = std::min(levelMin.z, bounds.min.z);
                levelMax.x = std::max(levelMax.x, bounds.max.x);
                levelMax.z = std::max(levelMax.z, bounds.max.z);
            }
        }
        ASSERT_LT(levelMin.x, levelMax.x);

        const std::vector<Actor*> cards = scene->GetActorsWithTag("cloud");
        ASSERT_GE(cards.size(), 3u);
        for (Actor* card : cards)
        {
            auto* cloud = card->GetComponent<CloudCardComponent>();
            ASSERT_NE(cloud, nullptr);
            for (int step = 0; step < 10; ++step)
            {
                cloud->Update(1.0f);
            }
            ASSERT_TRUE(card->IsActive());
            MeshComponent* mesh = card->GetComponent<MeshComponent>();
            ASSERT_NE(mesh, nullptr);
            ASSERT_NE(mesh->GetMesh(), nullptr) << "the card's model is made by the build";
            const BoxBounds& bounds = mesh->GetWorldBounds();
            EXPECT_GT(bounds.max.y - bounds.min.y, 1000.0f) << "upright, not lying flat";
            EXPECT_NEAR(card->transform.GetUp().y, 1.0f, 1e-4f);
            const Vec3 toPlayer =
                FindFirstActorWithTag("player")->transform.GetPosition() - card->transform.GetPosition();
            EXPECT_NEAR(card->transform.GetForward().Dot(Vec3{toPlayer.x, 0.0f, toPlayer.z}.GetNormalized()),
                        1.0f, 1e-4f)
                << "facing the player";
            // Beyond the level's ground plan, not standing in it, wherever on its circle the card stands: a
            // card seen at a slant beyond a corner of the plan overlaps the plan's box with its own box, so
            // the card's footprint, a segment across the ground, is what is tested.
            for (int degrees = 0; degrees < 360; ++degrees)
            {
                cloud->SetAngle(static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f);
                cloud->Update(0.0f);
                const BoxBounds& at = mesh->GetWorldBounds();
                const Vec3 middle = card->transform.GetPosition();
                const Vec3 facing = card->transform.GetForward();
                const Vec3 across = Vec3{facing.z, 0.0f, -facing.x}.GetNormalized() *
                                    (0.5f * std::hypot(at.max.x - at.min.x, at.max.z - at.min.z));
                EXPECT_TRUE(SegmentMissesGroundBox(middle - across, middle + across, levelMin, levelMax))
                    << "beyond the level, not standing in it, at " << degrees << " degrees: x " << at.min.x
                    << " to " << at.max.x << ", z " << at.min.z << " to " << at.max.z;
            }
            const Vec3 toCard = card->transform.GetPosition() - eye;
            const float elevation =
                std::atan2(toCard.y, std::hypot(toCard.x, toCard.z)) * 180.0f / std::numbers::pi_v<float>;
            EXPECT_GE(elevation, row.lowest);
            EXPECT_LE(elevation, row.highest);
        }
    }
}

// Nobody walks in under a ramp's high end, where the camera would have no room and would end up in the
// player's head: each ramp is solid down to the ground it rests on, so a ray at a player's chest height along
// that ground, from beside the ramp's high end, meets the ramp's side.
TEST_F(SampleLevelsSpawn, RampsAreSolidDownToTheGroundUnderTheirHighEnd)
{
    struct Row
    {
        const char* level;
        const char* ramp;
        Vec3 from;
        Vec3 direction;
        float toSide;
    };
    const Row rows[] = {
        {"lv02", "RampUp", {800.0f, 100.0f, 3400.0f}, {-1.0f, 0.0f, 0.0f}, 300.0f},
        {"lv02", "CrossingRamp", {-550.0f, 100.0f, 7950.0f}, {1.0f, 0.0f, 0.0f}, 300.0f},
        {"lv02", "BridgeRamp", {1700.0f, 100.0f, 7950.0f}, {1.0f, 0.0f, 0.0f}, 300.0f},
        // Its sides stand 10 inside the ledge's north and south faces.
        {"lvhub", "LedgeRamp", {1800.0f, 100.0f, 900.0f}, {0.0f, 0.0f, -1.0f}, 310.0f},
        {"lvhub", "LedgeRampSouth", {1700.0f, 100.0f, -700.0f}, {1.0f, 0.0f, 0.0f}, 300.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.ramp);
        const std::vector<ActorRecord> records = Load(row.level);
        const std::vector<Actor*> actors = Spawned();
        Actor* ramp = nullptr;
        std::size_t next = 0;
        for (const ActorRecord& record : records)
        {
            if (record.archetype != ActorArchetype::TextRenderActor)
            {
                ramp = record.name == row.ramp ? actors[next] : ramp;
                ++next;
            }
        }
        ASSERT_NE(ramp, nullptr);
        services.physics->Step(1.0f / 60.0f);
        const RaycastQuery ray{row.from, row.direction, 2000.0f, nullptr, 0};
        QueryHit hit;
        ASSERT_TRUE(ray.Raycast(hit, Kiv::QueryFlag::Static)) << "the ray passes under the ramp";
        EXPECT_EQ(hit.actor, ramp);
        EXPECT_NEAR(hit.distance, row.toSide, 1.0f);
    }
}

// After a rescue the player restarts 1150 in front of the pod, facing it, with the orbit camera behind: the
// camera's whole reach behind that place is clear of the level's solid pieces, so it does not end up pressed
// against a wall.
TEST_F(SampleLevelsSpawn, TheRestartInFrontOfEachPodLeavesTheCameraRoomBehindThePlayer)
{
    // What the rescue places the player at, and the orbit camera's farthest distance.
    constexpr float InFrontOfThePod = 1150.0f;
    constexpr float AboveThePod = 200.0f;
    constexpr float CameraReach = 800.0f;
    const std::vector<ActorRecord> records = Load("lv02");
    const std::vector<Actor*> actors = Spawned();
    std::map<const Actor*, std::string> names;
    std::vector<const Actor*> pods;
    std::size_t next = 0;
    for (const ActorRecord& record : records)
    {
        if (record.archetype != ActorArchetype::TextRenderActor)
        {
            names[actors[next]] = record.name;
            if (record.name.starts_with("CrewmatePod"))
            {
                pods.push_back(actors[next]);
            }
            ++next;
        }
    }
    ASSERT_EQ(pods.size(), 2u);
    services.physics->Step(1.0f / 60.0f);
    for (const Actor* pod : pods)
    {
        SCOPED_TRACE(names[pod]);
        const Vec3 forward = pod->transform.GetForward().GetNormalized();
        const Vec3 place =
            pod->transform.GetPosition() + forward * InFrontOfThePod + Vec3{0.0f, AboveThePod, 0.0f};
        const RaycastQuery ray{place, forward, CameraReach, nullptr, 0};
        QueryHit hit;
        EXPECT_FALSE(ray.Raycast(hit, Kiv::QueryFlag::Static))
            << "the camera meets " << names[hit.actor] << " " << hit.distance << " behind the player";
    }
}

// The hub's ship in its two poses. As the level places it, it lies wrecked on its back by its pad, nose in
// the ground. Once the crew is home with enough scrap, the game turns every static ship piece and lowers it:
// then the ship stands upright on the pad, its legs' feet on the pad's top and nothing under it, and its
// bodies stand with it.
TEST_F(SampleLevelsSpawn, TheHubsWreckStandsReadyOnItsPadOnceTheCrewIsHome)
{
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CrewmateManager>(), true);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CollectibleManager>(), true);
    auto& crewmates = *Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    auto& collectibles = *Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    // The game's totals, which the ship copies when it is spawned.
    crewmates.crewmateTotal = 2;
    collectibles.collectibleTotal = 28;
    const std::vector<ActorRecord> records = Load("lvhub");
    const std::vector<Actor*> actors = Spawned();
    std::map<std::string, Actor*> byName;
    std::size_t next = 0;
    for (const ActorRecord& record : records)
    {
        if (record.archetype != ActorArchetype::TextRenderActor)
        {
            byName[record.name] = actors[next++];
        }
    }
    Actor* pad = byName.at("ShipPad");
    const float padTop = pad->transform.GetPosition().y + pad->transform.GetUp().Length() * 50.0f;
    const std::vector<Actor*> pieces = {byName.at("Ship"), byName.at("ShipWings"), byName.at("ShipEngine")};

    // Lowest and highest point of the pieces' models where they stand, and how far up their up axis points.
    struct Pose
    {
        float lowest = 1.0e9f;
        float highest = -1.0e9f;
        float upright = 1.0f;
    };
    const auto pose = [&pieces]
    {
        Pose result;
        for (Actor* piece : pieces)
        {
            const Mesh* mesh = piece->GetComponent<MeshComponent>()->GetMesh().get();
            EXPECT_NE(mesh, nullptr);
            for (const MeshVertex& vertex : mesh != nullptr ? mesh->vertices : std::vector<MeshVertex>{})
            {
                const Vec3 at = piece->transform.TransformPoint(
                    Vec3{vertex.position[0], vertex.position[1], vertex.position[2]});
                result.lowest = std::min(result.lowest, at.y);
                result.highest = std::max(result.highest, at.y);
            }
            result.upright = std::min(result.upright, piece->transform.GetUp().GetNormalized().y);
        }
        return result;
    };

    const Pose wreck = pose();
    EXPECT_LT(wreck.upright, -0.5f) << "on its back";
    EXPECT_LT(wreck.lowest, 0.0f) << "nose in the ground";
    EXPECT_GT(wreck.lowest, -200.0f);
    EXPECT_GT(wreck.highest, 200.0f);

    // The crew home with half of the game's scrap: the touch's ship component, which updates, sees it.
    crewmates.rescuedTotal = 2;
    collectibles.collectedTotal = 14;
    for (int frame = 0; frame < 2; ++frame)
    {
        services.physics->Step(1.0f / 60.0f);
        scene->Update(1.0f / 60.0f);
    }
    const Pose ready = pose();
    // The game's turn is three rotations in single precision: its axes stay within a few millionths.
    EXPECT_GT(ready.upright, 0.9999f) << "upright";
    // The legs' feet stand on the pad (the turn moves points some 600 from the pieces' origin: a few
    // hundredths of a unit of rounding).
    EXPECT_NEAR(ready.lowest, padTop, 0.5f);
    EXPECT_GT(ready.highest, padTop + 250.0f);
    EXPECT_LT(ready.highest, padTop + 450.0f);

    // Solid where it stands: straight down over the pad's middle the ray meets the hull's top.
    const Vec3 padCentre = pad->transform.GetPosition();
    const RaycastQuery ray{{padCentre.x, 2000.0f, padCentre.z}, {0.0f, -1.0f, 0.0f}, 3000.0f, nullptr, 0};
    QueryHit hit;
    ASSERT_TRUE(ray.Raycast(hit, Kiv::QueryFlag::Static));
    EXPECT_EQ(hit.actor, byName.at("Ship"));
    EXPECT_GT(hit.position.y, padTop + 250.0f);
    EXPECT_LT(hit.position.y, ready.highest + 0.5f);
}
}  // namespace
