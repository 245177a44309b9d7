#include "game/gameplay/objects/Collectible.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/objects/GlideCollectibleComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

namespace
{
using LevelObjectsTest::LevelObjectsWorld;
using LevelObjectsTest::Recorded;
using LevelObjectsTest::Vec3;

float Horizontal(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The angle the actor has turned about its up axis.
float Turned(const Actor& actor)
{
    const Vec3 forward = actor.transform.GetForward();
    return std::fabs(std::atan2(forward.x, forward.z));
}

class CollectibleTest : public LevelObjectsWorld
{
protected:
    Collectible& SpawnCollectible(const Vec3& position, std::uint16_t id = 0)
    {
        Actor& actor = Spawn({"collectible"}, position);
        auto* collectible = actor.GetComponent<Collectible>();
        collectible->id = id;
        return *collectible;
    }

    // Released as the collectible manager releases a held one: dropping, its launch pending.
    Collectible& SpawnDropped(const Vec3& position, float yaw, std::uint16_t id = 0)
    {
        Collectible& collectible = SpawnCollectible(position, id);
        collectible.dropping = true;
        collectible.launchPending = true;
        collectible.SetDropOrigin(position, yaw);
        return collectible;
    }

    Actor& Of(Collectible& collectible) { return *collectible.GetOwner(); }
};

// A placed collectible: inside its 300 radius it flies at the player at 1300 units a second and turns at
// 1.5 rad/s; outside it hovers 3 units up and down once a second and turns at 3.0 rad/s.
TEST_F(CollectibleTest, PlacedCollectibleHoversOutsideItsRadiusAndFliesInsideIt)
{
    struct Case
    {
        float distance;
        bool pulled;
    };
    for (const Case& c : {Case{299.0f, true}, Case{301.0f, false}, Case{250.0f, true}, Case{2000.0f, false}})
    {
        SCOPED_TRACE(c.distance);
        SetUp();
        SpawnPlayer({0.0f, 100.0f, 0.0f});
        Collectible& collectible = SpawnCollectible({c.distance, 100.0f, 0.0f});
        Frame(6);
        const Vec3 at = Of(collectible).transform.GetPosition();
        if (c.pulled)
        {
            EXPECT_NEAR(at.x, c.distance - 6.0f * 1300.0f / 60.0f, 0.05f);
            EXPECT_NEAR(at.y, 100.0f, 1e-3f);
            EXPECT_NEAR(Turned(Of(collectible)), 6.0f * 1.5f / 60.0f, 1e-3f);
        }
        else
        {
            EXPECT_FLOAT_EQ(at.x, c.distance);
            EXPECT_NEAR(at.y, 100.0f + 3.0f * std::sin(2.0f * 3.1415927f * 0.1f), 1e-3f);
            EXPECT_NEAR(Turned(Of(collectible)), 6.0f * 3.0f / 60.0f, 1e-3f);
            // The trigger body moves with it.
            CommonUtilities::Matrix4x4<float> pose;
            Of(collectible).GetComponent<RigidBodyComponent>()->GetTransform(pose);
            EXPECT_NEAR(pose.GetPosition().y, at.y, 1e-3f);
        }
        TearDown();
    }
}

// Pulled into the player, the trigger contact collects it: counted once, hidden, and the HUD told once.
TEST_F(CollectibleTest, PulledCollectibleIsCollectedByTheContactAndCountsOnce)
{
    Recorded<RiveEvent::SetCollectedCollectibles> hud;
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Collectible& collectible = SpawnCollectible({200.0f, 30.0f, 0.0f}, 4);
    Frame(20);
    EXPECT_TRUE(collectible.collected);
    EXPECT_FALSE(Of(collectible).IsActive());
    EXPECT_EQ(collectibles->collectedTotal, 1);
    EXPECT_EQ(collectibles->GetCollectedCount("lv02"), 1u);
    // Touching it again (it is inactive now) changes nothing.
    CollisionInfo touch;
    touch.other = player;
    Of(collectible).OnCollisionEnter(touch);
    Frame(30);
    EXPECT_EQ(collectibles->collectedTotal, 1);
    ASSERT_EQ(hud.seen.size(), 1u);
    EXPECT_EQ(hud.seen[0].myCount, 1);
}

// Who may collect by contact, and when (a kill volume's contact, which comes through the physics, has a test
// of its own below).
TEST_F(CollectibleTest, ContactCollectsOnlyForThePlayerOrAKillVolumeAfterThePickupDelay)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> otherTags;
        float launchTimer;
        bool active;
        bool collects;
        bool launchPending = false;
    };
    const std::vector<Case> cases = {
        {"player", {"player"}, 5.0f, true, true},
        {"enemy", {"enemy"}, 5.0f, true, false},
        {"no actor", {}, 5.0f, true, false},
        {"player during the delay", {"player"}, 0.79f, true, false},
        {"player at the delay", {"player"}, 0.8f, true, true},
        {"player, collectible hidden", {"player"}, 5.0f, false, false},
        // Released and touched in the same frame, before its update started the delay.
        {"player, released, not launched yet", {"player"}, 5.0f, true, false, true},
    };
    std::uint16_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Collectible& collectible = SpawnCollectible({0.0f, 0.0f, 0.0f}, id++);
        collectible.launchTimer = c.launchTimer;
        collectible.launchPending = c.launchPending;
        Of(collectible).SetActive(c.active);
        CollisionInfo touch;
        touch.other = c.otherTags.empty() ? nullptr : &Spawn(c.otherTags, {}, false);
        const std::uint16_t before = collectibles->collectedTotal;
        Of(collectible).OnCollisionEnter(touch);
        EXPECT_EQ(collectible.collected, c.collects);
        EXPECT_EQ(collectibles->collectedTotal, before + (c.collects ? 1 : 0));
    }
}

// A kill volume is a trigger box, as a level's "TriggerBox" actor gives it. A released collectible that
// falls into it is taken through the physics' trigger report, long before it would sink out of the world;
// one that is inside it during its pickup delay is taken as the delay ends.
TEST_F(CollectibleTest, CollectibleFallingIntoAKillVolumeIsTakenThroughTheTriggers)
{
    struct Case
    {
        const char* name;
        float volumeTop;  // the volume spans 1000 below this
        float earliest;   // seconds: not taken before
        float latest;     // seconds: taken by then
    };
    // Launched from 100 at 1000 up under 2000 down: y = 100 + 1000 t - 1000 t^2, so its sphere of 30 meets
    // a top at -200 after about 1.22 s (reported by the next step), and it would sink below -1500 at 1.85 s.
    const Case cases[] = {
        {"falls in after its delay", -200.0f, 1.15f, 1.35f},
        {"inside from the start", 1000.0f, 0.79f, 0.85f},
    };
    std::uint16_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Actor& volume = Spawn({"deathzone"}, {0.0f, c.volumeTop - 500.0f, 0.0f});
        PhysXComponentRecord box;
        box.actorType = PhysXActorType::Trigger;
        box.geometryType = PhysXGeometryType::Box;
        box.boxSize = {3000.0f, 500.0f, 3000.0f};
        ASSERT_NE(volume.AddComponent<RigidBodyComponent>(box)->GetBody(), nullptr);
        Collectible& collectible = SpawnDropped({0.0f, 100.0f, 0.0f}, 0.0f, id++);
        const std::uint16_t before = collectibles->collectedTotal;
        int frames = 0;
        while (!collectible.collected && frames < 180)
        {
            Frame();
            ++frames;
        }
        EXPECT_TRUE(collectible.collected);
        EXPECT_FALSE(Of(collectible).IsActive());
        EXPECT_EQ(collectibles->collectedTotal, before + 1);
        EXPECT_GE(Seconds(frames), c.earliest);
        EXPECT_LE(Seconds(frames), c.latest);
        EXPECT_GT(Of(collectible).transform.GetPosition().y, -1500.0f) << "taken by the volume, not the fall";
        volume.SetActive(false);
        volume.GetComponent<RigidBodyComponent>()->SetCollisionEnabled(false);
    }
}

// A released collectible: launched outwards and up, no pickup for 0.8 s even on the player, lands on the
// ground and then homes in on the player until the contact collects it.
TEST_F(CollectibleTest, ReleasedCollectibleLaunchesLandsAndIsTakenOnlyAfterTheDelay)
{
    SpawnFloor(0.0f);
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Collectible& collectible = SpawnDropped({0.0f, 100.0f, 0.0f}, 0.0f, 2);

    Frame();
    EXPECT_TRUE(collectible.dropped);
    EXPECT_FALSE(collectible.launchPending);
    EXPECT_NEAR(collectible.velocity.x, 350.0f * 0.9f, 1e-3f);
    EXPECT_NEAR(collectible.velocity.y, 1000.0f - 2000.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(collectible.launchTimer, 1.0f / 60.0f, 1e-6f);

    // The player stands on it for the whole delay: nothing is taken.
    int frames = 1;
    while (collectible.launchTimer + 1.0f / 60.0f < collectible.pickupDelay)
    {
        const Vec3 at = Of(collectible).transform.GetPosition();
        MovePlayer({at.x, at.y - 30.0f, at.z});
        Frame();
        ++frames;
        ASSERT_FALSE(collectible.collected) << "frame " << frames;
    }
    EXPECT_FALSE(collectible.resting) << "still in the air at 0.8 s";

    // The player steps away; the collectible comes down, lands and homes in.
    MovePlayer({600.0f, 0.0f, 0.0f});
    bool landed = false;
    for (int i = 0; i < 240 && !collectible.collected; ++i)
    {
        Frame();
        if (collectible.resting && !landed)
        {
            landed = true;
            EXPECT_EQ(collectible.velocity, (Vec3{0.0f, 0.0f, 0.0f}));
            EXPECT_LT(Of(collectible).transform.GetPosition().y, 50.0f);
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_TRUE(collectible.collected);
    EXPECT_EQ(collectibles->collectedTotal, 1);
}

// The player stands where a released collectible comes down and stays there: the trigger contact began
// during the delay and never ends, so the collectible is taken as soon as the delay has passed.
TEST_F(CollectibleTest, ReleasedCollectibleTouchedThroughItsDelayIsTakenWhenTheDelayEnds)
{
    SpawnFloor(0.0f);
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Collectible& collectible = SpawnDropped({0.0f, 100.0f, 0.0f}, 0.0f, 3);
    int frames = 0;
    while (!collectible.collected && frames < 120)
    {
        const Vec3 at = Of(collectible).transform.GetPosition();
        MovePlayer({at.x, at.y - 30.0f, at.z});
        Frame();
        ++frames;
        if (collectible.launchTimer < collectible.pickupDelay)
        {
            ASSERT_FALSE(collectible.collected) << "frame " << frames;
        }
    }
    EXPECT_TRUE(collectible.collected);
    EXPECT_NEAR(Seconds(frames), collectible.pickupDelay, 2.0f / 60.0f);
    EXPECT_EQ(collectibles->collectedTotal, 1);
}

// With no ground under it and no player to home in on, a released collectible falls out of the world and
// counts as collected once it sinks below -1500.
TEST_F(CollectibleTest, ReleasedCollectibleFallingOutOfTheWorldCountsSilently)
{
    Collectible& collectible = SpawnDropped({0.0f, 100.0f, 0.0f}, 1.0f, 6);
    int frames = 0;
    while (!collectible.collected && frames < 300)
    {
        ASSERT_GE(Of(collectible).transform.GetPosition().y, -1500.0f);
        Frame();
        ++frames;
    }
    EXPECT_TRUE(collectible.collected);
    EXPECT_FALSE(Of(collectible).IsActive());
    EXPECT_LT(Of(collectible).transform.GetPosition().y, -1500.0f);
    // y = 100 + 1000 t - 1000 t^2 passes -1500 at t = 1.85 s.
    EXPECT_NEAR(Seconds(frames), 1.85f, 0.1f);
    EXPECT_EQ(collectibles->collectedTotal, 1);
}

// Once its delay has passed, a released collectible more than about 1732 units from the player snaps to
// the player; nearer it homes in.
TEST_F(CollectibleTest, ReleasedCollectibleFarFromThePlayerSnapsToIt)
{
    struct Case
    {
        float distance;
        bool snaps;
    };
    for (const Case& c : {Case{1800.0f, true}, Case{1700.0f, false}})
    {
        SCOPED_TRACE(c.distance);
        SetUp();
        SpawnFloor(0.0f);
        SpawnPlayer({c.distance, 0.0f, 0.0f});
        Collectible& collectible = SpawnDropped({0.0f, 10.0f, 0.0f}, 3.1415927f);
        collectible.velocity = {350.0f, -1000.0f, 0.0f};  // cancels the launch: it lands at once
        Frame();
        EXPECT_TRUE(collectible.resting);
        int frames = 1;
        while (collectible.launchTimer < collectible.pickupDelay)
        {
            Frame();
            ++frames;
        }
        const Vec3 at = Of(collectible).transform.GetPosition();
        if (c.snaps)
        {
            EXPECT_EQ(at, player->transform.GetPosition());
        }
        else
        {
            EXPECT_GT(Horizontal(at, player->transform.GetPosition()), 1000.0f);
        }
        TearDown();
    }
}

// The glide unlock is a collectible: the manager gives it id 999 and its pickup unlocks the glide for the
// game without counting as scrap.
TEST_F(CollectibleTest, GlideUnlockIsACollectibleWithTheGlideId)
{
    Actor& unlock = Spawn({"glideunlock"}, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(unlock.GetComponent<Collectible>(), nullptr);
    EXPECT_NE(dynamic_cast<GlideCollectibleComponent*>(unlock.GetComponent<Collectible>()), nullptr);
    collectibles->AssignCollectibleIds(scene.get());
    EXPECT_EQ(unlock.GetComponent<Collectible>()->id, Kiv::CollectibleManager::GlideUnlockId);
    Actor& player = SpawnPlayer({100.0f, 0.0f, 0.0f});
    // The player's abilities as the spawner gives them (this world's player has only its capsule).
    auto* abilities = player.AddComponent<PlayerAbilityComponent>();
    abilities->Init(player.AddComponent<PlayerStateComponent>(), nullptr, nullptr);
    PlayerAbility* glide = abilities->GetAbilities().at(1);
    ASSERT_EQ(glide->GetKind(), AbilityKind::Glide);
    EXPECT_FALSE(glide->IsUnlocked());
    Frame(20);
    EXPECT_TRUE(unlock.GetComponent<Collectible>()->collected);
    EXPECT_TRUE(collectibles->glideUnlocked);
    EXPECT_EQ(collectibles->collectedTotal, 0);
    EXPECT_TRUE(glide->IsUnlocked()) << "the pickup unlocks the player's glide";
}

// The "Values" panel is the last collectible's; only that one withdraws it, so the registry never keeps
// a panel whose collectible is gone.
TEST_F(CollectibleTest, ValuesPanelBelongsToTheLastCollectibleAndGoesWithIt)
{
    auto panelThere = []
    {
        const auto category = DebugPanelRegistry::categories.find("Collectible");
        return category != DebugPanelRegistry::categories.end() && category->second.contains("Values");
    };
    auto first = std::make_unique<Actor>();
    first->AddComponent<Collectible>();
    EXPECT_TRUE(panelThere());
    auto second = std::make_unique<Actor>();
    second->AddComponent<Collectible>();
    first.reset();
    EXPECT_TRUE(panelThere()) << "the earlier collectible does not take the later one's panel";
    second.reset();
    EXPECT_FALSE(panelThere());
}

// A broken chest releases its five collectibles on a ring, stops colliding, fades from 2 s and is gone 4 s
// after the break; its collectibles land and are collected by the player standing near.
TEST_F(CollectibleTest, BrokenChestReleasesItsCollectiblesFadesAndGoes)
{
    SpawnFloor(0.0f);
    Actor& chest = Spawn({"chest"}, {0.0f, 50.0f, 0.0f});
    PhysXComponentRecord box;
    box.actorType = PhysXActorType::Kinematic;
    box.geometryType = PhysXGeometryType::Box;
    box.boxSize = {100.0f, 100.0f, 100.0f};
    auto* body = chest.AddComponent<RigidBodyComponent>(box);
    collectibles->CreateChestCollectibles();
    collectibles->AssignCollectibleIds(scene.get());
    SpawnPlayer({400.0f, 0.0f, 400.0f});

    auto chestUnderRay = [&]
    {
        RaycastQuery ray;
        ray.origin = {0.0f, 500.0f, 0.0f};
        ray.direction = {0.0f, -1.0f, 0.0f};
        ray.maxDistance = 1000.0f;
        QueryHit hit;
        return ray.Raycast(hit, Kiv::QueryFlag::Static | Kiv::QueryFlag::Dynamic) && hit.actor == &chest;
    };
    ASSERT_NE(body->GetBody(), nullptr);
    EXPECT_TRUE(chestUnderRay());

    auto* component = chest.GetComponent<ChestComponent>();
    component->Break();
    EXPECT_TRUE(component->broken);
    EXPECT_FALSE(chestUnderRay()) << "a broken chest no longer collides";
    std::vector<Collectible*> released;
    for (Actor* actor : *scene->FindTagList("collectible"))
    {
        auto* collectible = actor->GetComponent<Collectible>();
        if (actor->IsActive() && collectible->dropping)
        {
            released.push_back(collectible);
            const Vec3 offset = actor->transform.GetPosition() - chest.transform.GetPosition();
            EXPECT_NEAR(std::hypot(offset.x, offset.z), Kiv::CollectibleManager::ReleaseRadius, 0.01f);
        }
    }
    ASSERT_EQ(released.size(), 5u);

    struct Row
    {
        int frame;
        bool fading;
        bool active;
    };
    int frame = 0;
    for (const Row& row :
         {Row{110, false, true}, Row{125, true, true}, Row{230, true, true}, Row{245, true, false}})
    {
        Frame(row.frame - frame);
        frame = row.frame;
        SCOPED_TRACE(row.frame);
        EXPECT_EQ(component->fading, row.fading);
        EXPECT_EQ(chest.IsActive(), row.active);
    }
    for (Collectible* collectible : released)
    {
        EXPECT_TRUE(collectible->collected);
    }
    EXPECT_EQ(collectibles->collectedTotal, 5);
}
}  // namespace
