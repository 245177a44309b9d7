#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/gameplay/objects/CheckpointComponent.h"
#include "game/gameplay/objects/LevelTransitionComponent.h"
#include "game/gameplay/objects/ShipUITrigger.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

namespace
{
using LevelObjectsTest::LevelObjectsWorld;
using LevelObjectsTest::Recorded;
using LevelObjectsTest::Vec3;

class LevelTriggers : public LevelObjectsWorld
{
protected:
    // A trigger box of 200 x 200 x 200 around the position, as the level's trigger volumes have.
    Actor& SpawnTrigger(std::vector<std::string> tags, const Vec3& position)
    {
        Actor& actor = Spawn(std::move(tags), position);
        PhysXComponentRecord box;
        box.actorType = PhysXActorType::Trigger;
        box.geometryType = PhysXGeometryType::Box;
        box.boxSize = {200.0f, 200.0f, 200.0f};
        actor.AddComponent<RigidBodyComponent>(box);
        return actor;
    }
};

// Every touch of the player on an exit asks for its target level, named by its "lv" tag; other actors do
// nothing.
TEST_F(LevelTriggers, ExitRequestsItsTargetLevelOnEveryPlayerTouch)
{
    Recorded<GameEvent::RequestBeginLoadLevel> requests;
    SpawnTrigger({"leveltransition", "lvhub"}, {0.0f, 100.0f, 1000.0f});
    Actor& enemy = Spawn({"enemy"}, {0.0f, 0.0f, -1000.0f}, false);
    AddCapsule({0.0f, 0.0f, 500.0f}, &enemy);
    SpawnPlayer({0.0f, 0.0f, -1000.0f});
    Frame(2);
    EXPECT_TRUE(requests.seen.empty());

    struct Row
    {
        Vec3 foot;
        std::size_t requests;
    };
    for (const Row& row : {Row{{0.0f, 0.0f, 1000.0f}, 1}, Row{{0.0f, 0.0f, 1050.0f}, 1},
                           Row{{0.0f, 0.0f, -1000.0f}, 1}, Row{{0.0f, 0.0f, 1000.0f}, 2}})
    {
        MovePlayer(row.foot);
        Frame(2);
        EXPECT_EQ(requests.seen.size(), row.requests) << row.foot.z;
    }
    ASSERT_FALSE(requests.seen.empty());
    EXPECT_EQ(requests.seen[0].myTargetLevel, 1);
    EXPECT_EQ(requests.seen[0].myPreviousLevel, levels->GetCurrentLevelIndex());
    EXPECT_FALSE(requests.seen[0].myFromInterface);
}

// A checkpoint is inactive from construction, yet the player's touch records it with its transform; the
// manager keeps the highest index of the level.
TEST_F(LevelTriggers, CheckpointsRecordTheRespawnPointOnThePlayersTouch)
{
    Actor& first = SpawnTrigger({"checkpoint"}, {0.0f, 100.0f, 0.0f});
    Actor& second = SpawnTrigger({"checkpoint"}, {0.0f, 100.0f, 2000.0f});
    second.transform(2, 0) = 1.0f;  // a marker in the matrix to tell the transforms apart
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    checkpoints->BeginLevel("lv02");
    checkpoints->RegisterCheckpoints("lv02", scene.get());
    SpawnPlayer({0.0f, 0.0f, -1000.0f});
    Frame();

    struct Row
    {
        float z;
        std::uint16_t index;
        float marker;
    };
    for (const Row& row : {Row{0.0f, 1, 0.0f}, Row{2000.0f, 2, 1.0f}, Row{0.0f, 2, 1.0f}})
    {
        SCOPED_TRACE(row.z);
        MovePlayer({0.0f, 0.0f, -1000.0f});
        Frame(2);
        MovePlayer({0.0f, 0.0f, row.z});
        Frame(2);
        EXPECT_EQ(checkpoints->GetCheckpointIndex("lv02"), row.index);
        EXPECT_EQ(checkpoints->GetCheckpointTransform().myMatrix(2, 0), row.marker);
        EXPECT_EQ(checkpoints->GetCheckpointTransform().myScale[0], 1.0f);
    }
}

// Walking in and out of the ship's screen shows and hides the panel each time.
TEST_F(LevelTriggers, ShipScreenShowsThePanelWhileThePlayerStandsInside)
{
    Recorded<GameEvent::SetShipUIVisibility> panel;
    SpawnTrigger({"shipuitrigger"}, {0.0f, 100.0f, 0.0f});
    SpawnPlayer({0.0f, 0.0f, -1000.0f});
    Frame();
    std::vector<bool> expected;
    for (int i = 0; i < 2; ++i)
    {
        MovePlayer({0.0f, 0.0f, 0.0f});
        Frame(2);
        expected.push_back(true);
        MovePlayer({0.0f, 0.0f, -1000.0f});
        Frame(2);
        expected.push_back(false);
    }
    std::vector<bool> seen;
    for (const auto& event : panel.seen)
    {
        seen.push_back(event.myVisible);
    }
    EXPECT_EQ(seen, expected);
}
}  // namespace
