/*
 * Checks what ApplyActorTagRules does to an actor: the components it adds and their order, the
 * archetype and static flag it leaves, and the values it hands to those components. A test builds
 * an actor with Make, runs the rules on it and reads the result back, turning components into
 * names where their order matters. The fixture owns the actors built by Make until TearDown. The
 * last two tests go through the global gameplay hooks, so they install them first and empty them
 * at the end.
 */
#include "game/gameplay/ActorTagSetup.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/RigidActor.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIAnimations.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CheckpointComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/objects/CloudCardComponent.h"
#include "game/gameplay/objects/Collectible.h"
#include "game/gameplay/objects/CraterComponent.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/objects/CrewmateShipComponent.h"
#include "game/gameplay/objects/DeathzoneComponent.h"
#include "game/gameplay/objects/GlideCollectibleComponent.h"
#include "game/gameplay/objects/LevelTransitionComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/objects/ShipUITrigger.h"
#include "game/gameplay/objects/SpikeComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/engine/world/physics/PhysicsTestSupport.h"

namespace
{
using PhysicsTest::PhysicsWorld;
using Vec3 = CommonUtilities::Vector3<float>;

// typeid on a reference gives the object's own class, so only an exact match is found: a class
// derived from a listed one would come back as "unknown".
std::string NameOf(const Component& component)
{
    // Built once, on the first call. A component type that a row starts to add needs an entry here
    // too, or the row's list is compared with "unknown" and fails.
    static const std::map<std::type_index, std::string> names = {
        {typeid(PlayerStateComponent), "PlayerState"},
        {typeid(PlayerAbilityComponent), "PlayerAbility"},
        {typeid(PlayerMovementComponent), "PlayerMovement"},
        {typeid(PhysXPlayerControllerComponent), "PlayerController"},
        {typeid(PlayerInputComponent), "PlayerInput"},
        {typeid(AIBehaviourCore), "AIBehaviourCore"},
        {typeid(AIMovement), "AIMovement"},
        {typeid(AIAction), "AIAction"},
        {typeid(AIAnimations), "AIAnimations"},
        {typeid(PhysXCharacterControllerComponent), "CharacterController"},
        {typeid(Collectible), "Collectible"},
        {typeid(GlideCollectibleComponent), "GlideCollectible"},
        {typeid(RigidBodyComponent), "RigidBody"},
        {typeid(ChestComponent), "Chest"},
        {typeid(SpikeComponent), "Spike"},
        {typeid(CheckpointComponent), "Checkpoint"},
        {typeid(CrewmatePodComponent), "CrewmatePod"},
        {typeid(CrewmateShipComponent), "CrewmateShip"},
        {typeid(CrewmateComponent), "Crewmate"},
        {typeid(ShipUITrigger), "ShipUITrigger"},
        {typeid(LevelTransitionComponent), "LevelTransition"},
        {typeid(DeathzoneComponent), "Deathzone"},
        {typeid(CraterComponent), "Crater"},
        {typeid(ShipComponent), "Ship"},
        {typeid(CloudCardComponent), "CloudCard"},
        {typeid(MeshComponent), "Mesh"},
    };
    const auto it = names.find(typeid(component));
    return it == names.end() ? "unknown" : it->second;
}

std::vector<std::string> ComponentNames(const Actor& actor)
{
    // Keeps the order and the duplicates of GetComponents, so comparing two lists also catches a
    // component added twice or in the wrong place.
    std::vector<std::string> found;
    for (const auto& component : actor.GetComponents())
    {
        found.push_back(NameOf(*component));
    }
    return found;
}

class ActorTagSetup : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        // The sample level list (for exit targets) and the sample jump tuning file.
        EngineAssetRoot = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without
        // the level list; TearDown still runs.
        ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
    }
    void TearDown() override
    {
        // The actors go while the physics world still exists, since their components hold capsules
        // and bodies in it. Left to the fixture's destructor, they would be destroyed after the
        // base class has torn the world down.
        actors.clear();
        PhysicsWorld::TearDown();
    }

    // The returned reference stays good while more actors are made: the vector may move its
    // pointers as it grows, but not the actors they point to. Actors start static by default, so a
    // row that clears the flag shows.
    Actor& Make(std::vector<std::string> tags, bool isStatic = true, const Vec3& position = {})
    {
        Actor& actor = *actors.emplace_back(std::make_unique<Actor>());
        actor.SetTags(std::move(tags));
        actor.isStatic = isStatic;
        actor.scale = {1, 1, 1};
        actor.transform.SetPosition(position);
        return actor;
    }

    std::vector<std::unique_ptr<Actor>> actors;
};

// Every row of the table: the components in order, the archetype, and the static flag (set, cleared or
// left as it was, which the two starting values tell apart).
TEST_F(ActorTagSetup, EachRowAddsItsComponentsInOrderAndSetsTheStaticFlag)
{
    enum Static
    {
        Cleared,
        Set,
        Unchanged
    };
    struct Row
    {
        const char* tag;
        ActorArchetype archetype;
        std::vector<std::string> components;
        Static flag;
    };
    // The lists are compared in order, which matters for staticenemy: it has AIAnimations before
    // AIAction, the other two enemies the other way round. It also lacks AIMovement.
    const std::vector<Row> rows = {
        {"player",
         ActorArchetype::Player,
         {"PlayerState", "PlayerAbility", "PlayerMovement", "PlayerController", "PlayerInput"},
         Cleared},
        {"attackingenemy",
         ActorArchetype::Enemy,
         {"AIBehaviourCore", "AIMovement", "AIAction", "AIAnimations", "CharacterController"},
         Cleared},
        {"staticenemy",
         ActorArchetype::Enemy,
         {"AIBehaviourCore", "AIAnimations", "AIAction", "CharacterController"},
         Set},
        {"fleeingenemy",
         ActorArchetype::Enemy,
         {"AIBehaviourCore", "AIMovement", "AIAction", "AIAnimations", "CharacterController"},
         Cleared},
        {"collectible", ActorArchetype::StaticMeshActor, {"Collectible", "RigidBody"}, Cleared},
        {"glideunlock", ActorArchetype::StaticMeshActor, {"GlideCollectible", "RigidBody"}, Cleared},
        {"chest", ActorArchetype::StaticMeshActor, {"Chest"}, Cleared},
        {"spike", ActorArchetype::StaticMeshActor, {"Spike"}, Cleared},
        {"checkpoint", ActorArchetype::StaticMeshActor, {"Checkpoint"}, Unchanged},
        {"crewmatepod", ActorArchetype::StaticMeshActor, {"CrewmatePod"}, Cleared},
        {"crewmateship", ActorArchetype::StaticMeshActor, {"CrewmateShip"}, Cleared},
        {"crewmate", ActorArchetype::StaticMeshActor, {"Crewmate"}, Cleared},
        {"shipuitrigger", ActorArchetype::StaticMeshActor, {"ShipUITrigger"}, Unchanged},
        {"leveltransition", ActorArchetype::StaticMeshActor, {"LevelTransition"}, Unchanged},
        {"deathzone", ActorArchetype::StaticMeshActor, {"Deathzone"}, Unchanged},
        {"crater", ActorArchetype::StaticMeshActor, {"Crater"}, Cleared},
        {"ship", ActorArchetype::StaticMeshActor, {"Ship"}, Cleared},
        {"cloud", ActorArchetype::StaticMeshActor, {"CloudCard"}, Cleared},
        {"crewmatePod", ActorArchetype::StaticMeshActor, {}, Unchanged},  // not a row: tags are exact
    };
    for (const Row& row : rows)
    {
        for (const bool initiallyStatic : {true, false})
        {
            Actor& actor = Make({"prop", row.tag}, initiallyStatic);
            actor.archetype = ActorArchetype::StaticMeshActor;
            ApplyActorTagRules(actor);
            EXPECT_EQ(ComponentNames(actor), row.components) << row.tag;
            EXPECT_EQ(actor.archetype, row.archetype) << row.tag;
            // checkpoint is Unchanged, so it expects true and then false; chest is Cleared and
            // expects false twice; staticenemy is Set and expects true twice.
            const bool expected = row.flag == Set || (row.flag == Unchanged && initiallyStatic);
            EXPECT_EQ(actor.isStatic, expected) << row.tag << " starting " << initiallyStatic;
        }
    }
}

TEST_F(ActorTagSetup, OnlyTheFirstMatchingRowApplies)
{
    // The actor lists chest first, yet the collectible row wins: the order of the table decides,
    // not the order of the tags. The next actor shows the same with player listed after
    // staticenemy.
    Actor& both = Make({"chest", "collectible"});
    ApplyActorTagRules(both);
    EXPECT_EQ(ComponentNames(both), (std::vector<std::string>{"Collectible", "RigidBody"}));

    Actor& enemyAndPlayer = Make({"staticenemy", "player"});
    ApplyActorTagRules(enemyAndPlayer);
    EXPECT_EQ(enemyAndPlayer.archetype, ActorArchetype::Player);
    EXPECT_EQ(enemyAndPlayer.GetComponent<AIBehaviourCore>(), nullptr);

    Actor& none = Make({"prop", "enemy"});
    ApplyActorTagRules(none);
    EXPECT_TRUE(none.GetComponents().empty());
    EXPECT_TRUE(none.isStatic);
}

TEST_F(ActorTagSetup, PlayerAndEnemiesGetTheirCapsulesAndSetUpCalls)
{
    Actor& player = Make({"player"}, true, {100, 0, 0});
    ApplyActorTagRules(player);
    auto* input = player.GetComponent<PlayerInputComponent>();
    auto* ability = player.GetComponent<PlayerAbilityComponent>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsInitialised());
    // The ability must point at its siblings on the same actor. The input comes last in the
    // player's row, after the ability, so it does not exist yet at the moment the ability is
    // added.
    EXPECT_EQ(ability->GetState(), player.GetComponent<PlayerStateComponent>());
    EXPECT_EQ(ability->GetMovement(), player.GetComponent<PlayerMovementComponent>());
    EXPECT_EQ(ability->GetInput(), input);
    const Kiv::CapsuleController* playerCapsule =
        player.GetComponent<PhysXPlayerControllerComponent>()->GetController();
    ASSERT_NE(playerCapsule, nullptr);
    EXPECT_FLOAT_EQ(playerCapsule->GetRadius(), 20.0f);
    EXPECT_FLOAT_EQ(playerCapsule->GetHeight(), 140.0f);
    EXPECT_EQ(playerCapsule->GetOwner(), &player);

    const std::pair<const char*, std::int32_t> enemies[] = {
        {"attackingenemy", 1}, {"staticenemy", 2}, {"fleeingenemy", 3}};
    for (const auto& [tag, kind] : enemies)
    {
        Actor& enemy = Make({tag, "enemy"}, true, {static_cast<float>(kind) * 500.0f, 0, 0});
        ApplyActorTagRules(enemy);
        EXPECT_EQ(enemy.GetComponent<AIBehaviourCore>()->GetBehaviourKind(), kind) << tag;
        const Kiv::CapsuleController* capsule =
            enemy.GetComponent<PhysXCharacterControllerComponent>()->GetController();
        ASSERT_NE(capsule, nullptr) << tag;
        EXPECT_FLOAT_EQ(capsule->GetRadius(), 40.0f) << tag;
        // The limit is held as the cosine of the angle: 65 degrees times pi/180 is about 1.1345
        // radians, whose cosine is about 0.4226. A steeper limit therefore gives a smaller number.
        EXPECT_NEAR(capsule->GetSlopeLimit(), std::cos(65.0f * 0.017453292f), 1e-6f) << tag;
    }
}

TEST_F(ActorTagSetup, PickupsGetATriggerSphereOfRadiusThirty)
{
    for (const char* tag : {"collectible", "glideunlock"})
    {
        Actor& pickup = Make({tag}, true, {0, 50, 0});
        ApplyActorTagRules(pickup);
        const Kiv::RigidActor* body = pickup.GetComponent<RigidBodyComponent>()->GetBody();
        ASSERT_NE(body, nullptr) << tag;
        EXPECT_TRUE(body->IsTrigger()) << tag;
        // The cast gives null for any shape other than a sphere, so the ASSERT below both checks
        // the kind of shape and guards the radius read.
        const auto* sphere = dynamic_cast<const btSphereShape*>(&body->GetShape());
        ASSERT_NE(sphere, nullptr) << tag;
        EXPECT_FLOAT_EQ(sphere->getRadius(), 30.0f) << tag;
    }
}

TEST_F(ActorTagSetup, RowsThatReadOtherTagsOrMoveTheActor)
{
    // The first "dg" tag that names a dialogue wins, in tag order; tags that only resemble an id (unknown,
    // in capitals, the id behind other characters) are passed over, and a pod without an id keeps the
    // default crewmate dialogue.
    Actor& pod =
        Make({"crewmatepod", "dgunknown", "DG_HUB_FIRST", "xdg_hub_first", "dg_hub_third", "dg_hub_first"});
    ApplyActorTagRules(pod);
    EXPECT_EQ(pod.GetComponent<CrewmatePodComponent>()->GetDialogue(), DialogueTable::Find("dg_hub_third"));
    // Without this the comparison above would also pass if the id were missing from the table, as
    // both sides would then be null.
    EXPECT_NE(DialogueTable::Find("dg_hub_third"), nullptr);
    Actor& silentPod = Make({"crewmatepod", "dgunknown", "hub_dg_lv2_first"});
    // In hub_dg_lv2_first the dg is not at the start, so it names nothing. The check compares
    // addresses: the pod must point at the shared default, not at a copy.
    ApplyActorTagRules(silentPod);
    EXPECT_EQ(silentPod.GetComponent<CrewmatePodComponent>()->GetDialogue(),
              &DialogueTable::DefaultCrewmateDialogue);

    // The first tag beginning with "lv" names the exit's target; without one the target stays 0.
    Actor& exit = Make({"leveltransition", "door", "lv02", "lvhub"});
    ApplyActorTagRules(exit);
    // lv02 comes before lvhub and gives 2. The row's own tag, leveltransition, begins with "le"
    // and so is no candidate.
    EXPECT_EQ(exit.GetComponent<LevelTransitionComponent>()->GetTargetLevel(), 2);
    Actor& untargeted = Make({"leveltransition", "door"});
    ApplyActorTagRules(untargeted);
    EXPECT_EQ(untargeted.GetComponent<LevelTransitionComponent>()->GetTargetLevel(), 0);

    Actor& crater = Make({"crater"}, true, {10, 2, 3});
    ApplyActorTagRules(crater);
    // The rule shifts the crater by (2000, -200, -2000): 10 + 2000 = 2010, 2 - 200 = -198 and 3 -
    // 2000 = -1997. MoveIntoPlace must undo exactly that.
    EXPECT_EQ(crater.transform.GetPosition(), (Vec3{2010, -198, -1997}));
    crater.GetComponent<CraterComponent>()->MoveIntoPlace();
    EXPECT_EQ(crater.transform.GetPosition(), (Vec3{10, 2, 3}));

    Actor& crewmate = Make({"crewmateship"}, true, {10, 2, 3});
    // A matrix entry and a scale that differ from the defaults, so that a home transform rebuilt
    // from the position alone would fail. The copy below is taken before the rules run, because
    // they move the actor.
    crewmate.transform(0, 0) = 2.0f;
    crewmate.scale = {2, 1, 1};
    const CommonUtilities::Matrix4x4<float> authored = crewmate.transform;
    ApplyActorTagRules(crewmate);
    // Each coordinate is multiplied by 10000: 10 becomes 100000, 2 becomes 20000 and 3 becomes
    // 30000. It is a factor, not an offset, so the actor at the origin below stays there.
    EXPECT_EQ(crewmate.transform.GetPosition(), (Vec3{100000, 20000, 30000}));
    EXPECT_EQ(crewmate.GetComponent<CrewmateShipComponent>()->GetHomeTransform(), authored);
    EXPECT_EQ(crewmate.GetComponent<CrewmateShipComponent>()->GetHomeScale(), (Vec3{2, 1, 1}));
    Actor& atOrigin = Make({"crewmateship"});
    ApplyActorTagRules(atOrigin);
    EXPECT_EQ(atOrigin.transform.GetPosition(), (Vec3{0, 0, 0}));

    // The ship copies the game's totals as it is spawned: every crewmate and half the collectibles.
    auto crewmates = std::make_unique<Kiv::CrewmateManager>();
    crewmates->crewmateTotal = 7;
    auto collectibles = std::make_unique<Kiv::CollectibleManager>();
    collectibles->collectibleTotal = 9;
    // Both managers must be filled in and registered before the rules run on the ship, which reads
    // them then. The move hands over ownership and leaves the local pointers null.
    Kiv::ServiceRegistry::Register(std::move(crewmates));
    Kiv::ServiceRegistry::Register(std::move(collectibles));
    Actor& ship = Make({"ship"});
    ApplyActorTagRules(ship);
    EXPECT_EQ(ship.GetComponent<ShipComponent>()->crewmateTotal, 7);
    // 9 / 2 is 4 in whole numbers: an odd total is rounded down.
    EXPECT_EQ(ship.GetComponent<ShipComponent>()->requiredCollectibles, 4);
}

// Spawned with a static-mesh record, a player keeps the one set of player components its tag gave it; the
// mesh record only turns dithering off.
TEST_F(ActorTagSetup, AStaticMeshOnThePlayerAddsNoSecondPlayerSet)
{
    // The level loader gets to the tag rules through the hooks, so they have to be installed
    // before the spawn.
    Kiv::InstallGameplayHooks();
    auto mesh = std::make_shared<MeshComponentRecord>();
    mesh->kind = StaticMeshKind;
    mesh->mesh = "Cube";
    mesh->contentPath = "/Engine/BasicShapes/Cube";
    ActorRecord record;
    record.name = "Player";
    record.archetype = ActorArchetype::Player;
    record.tags = {"player"};
    // The same record twice gives two Mesh components, while the five player components appear
    // once and come first.
    record.components = {mesh, mesh};
    Scene scene;
    ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors({record}, &scene, nullptr));
    ASSERT_EQ(scene.GetActors().size(), 1u);
    EXPECT_EQ(ComponentNames(*scene.GetActors()[0]),
              (std::vector<std::string>{"PlayerState", "PlayerAbility", "PlayerMovement", "PlayerController",
                                        "PlayerInput", "Mesh", "Mesh"}));
    Kiv::SetGameplayHooks({});
}

TEST_F(ActorTagSetup, InstalledHooksReachTheRulesAndTheCloudLayers)
{
    Kiv::InstallGameplayHooks();
    const Kiv::GameplayHooks& hooks = Kiv::GetGameplayHooks();
    ASSERT_NE(hooks.applyTagRules, nullptr);
    Actor& chest = Make({"chest"});
    hooks.applyTagRules(chest);
    EXPECT_NE(chest.GetComponent<ChestComponent>(), nullptr);

    CloudLayers layers{};
    layers[3] = {7000.0f, 10.0f, 5000.0f};
    hooks.setCloudLayers(layers);
    // Written through one hook, then read once from the component and once through another hook,
    // which shows that they all use the same stored layers.
    EXPECT_FLOAT_EQ(CloudCardComponent::GetCloudLayers()[3].distance, 5000.0f);
    EXPECT_FLOAT_EQ(hooks.getCloudLayers()[3].height, 7000.0f);
    Kiv::SetGameplayHooks({});
    // The layers are held by the class and not by an actor, so without this they would last into
    // later tests.
    CloudCardComponent::SetCloudLayers({});
}
}  // namespace
