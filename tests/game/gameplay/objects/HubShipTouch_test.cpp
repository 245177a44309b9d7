// The hub's ship as its level file places it (the wreck's pieces, its pad, the ground and every "ship"
// trigger) in a real physics world, walked up to by the real player: the ship answers wherever a player
// walks up to it, and not a player who passes by a few metres off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

namespace
{
using GameTest::GameplayFixture;
using LevelObjectsTest::Recorded;
using Vec3 = GameplayFixture::Vec3;

// How far off the wreck and its pad a passer-by walks, and from how far away each walk up to it starts.
constexpr float PassingBy = 300.0f;
constexpr float WalkFrom = 500.0f;

class HubShipTouch : public GameplayFixture
{
protected:
    HubShipTouch()
    {
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CrewmateManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CollectibleManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<DialogueController>(), true);
        // The sample game's totals, which the ship copies when it is spawned: nobody is rescued yet, so the
        // ship answers with its progress and stays a wreck.
        Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>()->crewmateTotal = 2;
        Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>()->collectibleTotal = 28;
    }

    // The ground, the pad and every "ship" record of the hub's level file, spawned one by one as the level
    // load spawns them; the player on the hub's start, far from the ship.
    void SpawnShip()
    {
        Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->SetLevelIndex(
            Kiv::LevelManager::FindLevelIndex("lvhub"));
        const std::string path = ResolveAssetPath("Levels/lvhub/lvhub_Level.json").string();
        for (ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
        {
            if (record.archetype == ActorArchetype::Player)
            {
                start = record.transform.GetPosition();
            }
            const auto tagged = [&record](const char* tag)
            { return std::find(record.tags.begin(), record.tags.end(), tag) != record.tags.end(); };
            if (!tagged("ship") && !tagged("crewmateship") && record.name != "Floor" &&
                record.name != "ShipPad")
            {
                continue;
            }
            const std::string name = record.name;
            std::vector<ActorRecord> one;
            one.push_back(std::move(record));
            ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors(one, scene, nullptr)) << name;
            spawned[name] = scene->GetActors().back();
        }
        SpawnPlayer(start);
        Frames(10);
        // The wreck's pieces and the pad, along the world's axes.
        pad = spawned.at("ShipPad")->GetComponent<MeshComponent>()->GetWorldBounds();
        ASSERT_EQ(spawned.count("Ship"), 1u);
        wreck = spawned["Ship"]->GetComponent<MeshComponent>()->GetWorldBounds();
        for (const char* name : {"ShipWings", "ShipEngine"})
        {
            ASSERT_EQ(spawned.count(name), 1u) << name;
            wreck = Joined(wreck, spawned[name]->GetComponent<MeshComponent>()->GetWorldBounds());
        }
        area = Joined(wreck, pad);
    }

    static BoxBounds Joined(const BoxBounds& a, const BoxBounds& b)
    {
        return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
                {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
    }

    // Puts the player back at the hub's start for a moment (the ship answers again only once the player has
    // been more than its arming distance from it), then at `from` facing the heading with the camera behind
    // it; after half a second there holds the run key for the given time (if any) and then stands a second.
    // Returns how many times the ship answered meanwhile.
    std::size_t Walk(const Vec3& from, float headingDegrees, float seconds)
    {
        cameraController->SetMode(CameraMode::Orbit);
        controller->SetFootPosition(start);
        Frames(5);
        Recorded<GameEvent::PlayDialogue> answers;
        StandFacing(from, headingDegrees);
        Frames(30);
        if (seconds > 0.0f)
        {
            Press(SDL_SCANCODE_W);
            Frames(static_cast<int>(seconds / FrameSeconds));
            Release(SDL_SCANCODE_W);
        }
        Frames(60);
        end = CapsuleFoot();
        return answers.seen.size();
    }

    std::map<std::string, Actor*> spawned;
    Vec3 start;
    BoxBounds area;  // the wreck and its pad
    BoxBounds pad;
    BoxBounds wreck;
    Vec3 end;
};

// Walked up to from every side, the wreck answers once: toward the middle of each side of the wreck and its
// pad, and across each corner, the player walks until the wreck stops it; a player put down on the pad's free
// end, standing there, is answered too. Passing by 3 m off each side does nothing.
TEST_F(HubShipTouch, TheShipAnswersWhereverAPlayerWalksUpToIt)
{
    ASSERT_NO_FATAL_FAILURE(SpawnShip());
    const Vec3 middle = (area.min + area.max) * 0.5f;
    const Vec3 half = (area.max - area.min) * 0.5f;
    const float ground = 0.0f;

    // Up to the wreck from every side and corner: until it stops the player (the time to the middle and
    // more).
    for (int i = 0; i < 8; ++i)
    {
        const float heading = 45.0f * static_cast<float>(i);
        const Vec3 in = Heading(heading);
        // The start: WalkFrom beyond the side (or both sides at a corner) the walk comes from.
        const auto out = [](float along, float middleOf, float halfOf)
        { return std::abs(along) < 0.1f ? middleOf : middleOf - std::copysign(halfOf + WalkFrom, along); };
        const Vec3 from{out(in.x, middle.x, half.x), ground, out(in.z, middle.z, half.z)};
        const float distance = std::hypot(middle.x - from.x, middle.z - from.z);
        SCOPED_TRACE(testing::Message() << "walking up to the wreck heading " << heading << " degrees");
        EXPECT_EQ(Walk(from, heading, distance / movement->runSpeed + 1.0f), 1u)
            << "stood at " << end.x << " " << end.y << " " << end.z;
    }

    // Put down on the pad's free east end, standing there.
    {
        SCOPED_TRACE("standing on the pad");
        const Vec3 onPad{pad.max.x - 150.0f, pad.max.y, (pad.min.z + pad.max.z) * 0.5f};
        EXPECT_EQ(Walk(onPad, 270.0f, 0.0f), 1u);
        EXPECT_NEAR(end.y, pad.max.y, 1.0f) << "on the pad";
        EXPECT_NEAR(end.x, onPad.x, 1.0f) << "standing still";
    }

    // Past each side, 3 m off, from one corner's line to the other's.
    struct Pass
    {
        const char* side;
        Vec3 from;
        float heading;
        float length;
    };
    const Pass passes[] = {
        {"north",
         {area.max.x + PassingBy, ground, area.max.z + PassingBy},
         270.0f,
         2.0f * (half.x + PassingBy)},
        {"south",
         {area.min.x - PassingBy, ground, area.min.z - PassingBy},
         90.0f,
         2.0f * (half.x + PassingBy)},
        {"east", {area.max.x + PassingBy, ground, area.min.z - PassingBy}, 0.0f, 2.0f * (half.z + PassingBy)},
        {"west",
         {area.min.x - PassingBy, ground, area.max.z + PassingBy},
         180.0f,
         2.0f * (half.z + PassingBy)},
    };
    for (const Pass& pass : passes)
    {
        SCOPED_TRACE(testing::Message() << "passing by on the " << pass.side);
        EXPECT_EQ(Walk(pass.from, pass.heading, pass.length / movement->runSpeed), 0u);
    }
}
}  // namespace
