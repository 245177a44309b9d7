#include "game/progress/CheckpointManager.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameplay/objects/CheckpointComponent.h"
#include "tests/game/progress/ProgressScene.h"
#include "tests/support/LogCapture.h"

namespace
{
using Kiv::CheckpointManager;
using Record = CheckpointManager::TransformRecord;

// A transform record told apart by its position and scale.
Record At(float x, float scale = 1.0f)
{
    Record record;
    record.myMatrix.SetPosition({x, 2.0f * x, 3.0f * x});
    record.myScale[0] = scale;
    record.myScale[1] = scale;
    record.myScale[2] = scale;
    return record;
}

float X(const Record& record)
{
    return record.myMatrix.GetPosition().x;
}

bool IsInitial(const Record& record)
{
    return record.myMatrix.m == CommonUtilities::Matrix4x4<float>().m && record.myScale[0] == 0.0f &&
           record.myScale[1] == 0.0f && record.myScale[2] == 0.0f;
}

TEST(CheckpointManager, TheBestCheckpointPerLevelAndEveryOneInTheHub)
{
    struct Touch
    {
        std::uint16_t index;
        float at;
    };
    struct Case
    {
        const char* level;
        std::vector<Touch> touches;
        std::uint16_t index;
        float current;
        float hub;  // 0: the hub transform is untouched
    };
    const std::vector<Case> cases = {
        {"lv02", {{2, 20}, {1, 10}}, 2, 20, 0},
        {"lv02", {{2, 20}, {1, 10}, {3, 30}}, 3, 30, 0},
        {"lv02", {{3, 30}, {3, 31}}, 3, 30, 0},  // the same one again changes nothing
        {"lv02", {{1, 10}, {65535, 99}}, 65535, 99, 0},
        {"lvhub", {{3, 30}, {1, 10}}, 1, 10, 10},
        {"lvhub", {{2, 20}, {2, 21}}, 2, 21, 21},
        {"lvHub", {{3, 30}, {1, 10}}, 3, 30, 0},  // the hub's name is matched exactly
    };
    for (const Case& c : cases)
    {
        CheckpointManager manager;
        for (const Touch& touch : c.touches)
        {
            manager.SetCheckpoint(c.level, touch.index, At(touch.at, touch.at));
        }
        EXPECT_EQ(manager.GetCheckpointIndex(c.level), c.index) << c.level << " " << c.current;
        EXPECT_EQ(X(manager.GetCheckpointTransform()), c.current) << c.level;
        EXPECT_EQ(manager.GetCheckpointTransform().myScale[2], c.current)
            << c.level << ": the scale goes along";
        if (c.hub == 0)
        {
            EXPECT_TRUE(IsInitial(manager.GetHubTransform())) << c.level;
        }
        else
        {
            EXPECT_EQ(X(manager.GetHubTransform()), c.hub) << c.level;
        }
        EXPECT_EQ(manager.GetCheckpointIndex("lv03"), 0) << "a level without an entry";
    }
}

// The lines "Checkpoint N reached in L" of a log, in order.
std::vector<std::string> ReachedLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);)
    {
        if (const std::size_t at = line.find("Checkpoint "); at != std::string::npos)
        {
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

// A player who stands in a pair of lamp posts, jumps in it and walks out and back in touches its checkpoint
// many times: the log says once that it was reached, and again only when the level's checkpoint changes.
TEST(CheckpointManager, EachCheckpointReachedIsLoggedOnce)
{
    constexpr std::uint16_t Cleared = 0;  // in a touch list: the player died, the level's entry is gone
    struct Case
    {
        const char* level;
        std::vector<std::uint16_t> touches;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"lvhub", std::vector<std::uint16_t>(10, 1), {"Checkpoint 1 reached in lvhub"}},
        {"lvhub",
         {1, 1, 2, 2, 1},
         {"Checkpoint 1 reached in lvhub", "Checkpoint 2 reached in lvhub", "Checkpoint 1 reached in lvhub"}},
        {"lv02", {1, 1, 2, 1, 2, 2}, {"Checkpoint 1 reached in lv02", "Checkpoint 2 reached in lv02"}},
        {"lvhub", {1, 1, Cleared, 1}, {"Checkpoint 1 reached in lvhub", "Checkpoint 1 reached in lvhub"}},
    };
    for (const Case& c : cases)
    {
        CheckpointManager manager;
        const KivTest::LogCapture log;
        for (const std::uint16_t touch : c.touches)
        {
            if (touch == Cleared)
            {
                manager.ClearCheckpoint(c.level);
                continue;
            }
            manager.SetCheckpoint(c.level, touch, At(touch));
        }
        EXPECT_EQ(ReachedLines(log.Text()), c.lines) << c.level << ":\n" << log.Text();
    }
}

TEST(CheckpointManager, EnteringALevelFromElsewhereStartsItAgainExceptTheHub)
{
    struct Case
    {
        const char* current;
        const char* entered;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"lv02", "lv02", true},    // a reload of the same level
        {"lvhub", "lv02", false},  // entered from another level
        {"lv02", "lvhub", true},   // the hub keeps its checkpoint
        {"", "lv02", false},       // after a reset nothing is current
        {"", "lvhub", true},
    };
    for (const Case& c : cases)
    {
        CheckpointManager manager;
        manager.SetCurrentLevel(c.current);
        for (const char* level : {"lv02", "lvhub", "lv03"})
        {
            manager.SetCheckpoint(level, 2, At(1));
        }
        manager.BeginLevel(c.entered);
        manager.SetCurrentLevel(c.entered);
        EXPECT_EQ(manager.GetCheckpointIndex(c.entered), c.kept ? 2 : 0) << c.current << " -> " << c.entered;
        EXPECT_EQ(manager.GetCheckpointIndex("lv03"), 2) << "other levels keep theirs";
        EXPECT_EQ(manager.currentLevel, c.entered);
    }
}

TEST(CheckpointManager, APodCutSceneMovesTheRestartPointAndTheHubsOnlyInTheHub)
{
    for (const char* level : {"lvhub", "lv02"})
    {
        CheckpointManager manager;
        manager.SetCurrentLevel(level);
        Kiv::Event::Dispatch(GameEvent::CinematicPlayerTransform{At(40)});
        EXPECT_EQ(X(manager.GetCheckpointTransform()), 40) << level;
        EXPECT_EQ(IsInitial(manager.GetHubTransform()), std::string(level) != "lvhub") << level;
    }
    // A manager that is gone is no longer reached (the sanitizer build reports any use of it).
    auto first = std::make_unique<CheckpointManager>();
    first.reset();
    CheckpointManager second;
    Kiv::Event::Dispatch(GameEvent::CinematicPlayerTransform{At(50)});
    EXPECT_EQ(X(second.GetCheckpointTransform()), 50);
}

TEST(CheckpointManager, ClearAndReset)
{
    CheckpointManager manager;
    manager.SetCurrentLevel("lvhub");
    manager.SetCheckpoint("lvhub", 4, At(4));
    manager.SetCheckpoint("lv02", 1, At(1));
    manager.ClearCheckpoint("lvhub");
    manager.ClearCheckpoint("lv09");  // nothing there
    EXPECT_EQ(manager.GetCheckpointIndex("lvhub"), 0);
    EXPECT_EQ(manager.GetCheckpointIndex("lv02"), 1);
    manager.SetCurrentTransform(At(7));
    EXPECT_EQ(X(manager.GetCheckpointTransform()), 7);

    manager.Reset();
    EXPECT_TRUE(manager.bestIndex.empty());
    EXPECT_TRUE(IsInitial(manager.GetCheckpointTransform()));
    EXPECT_TRUE(IsInitial(manager.GetHubTransform()));
    EXPECT_EQ(manager.currentLevel, "");
}

using CheckpointNumbering = ProgressScene;

TEST_F(CheckpointNumbering, CheckpointsAreNumberedFromOneInListOrderSkippingActorsWithout)
{
    Actor& first = Add({"checkpoint"});
    first.AddComponent<CheckpointComponent>();
    Add({"checkpoint"});  // no component: uses no number
    Actor& third = Add({"checkpoint"});
    third.AddComponent<CheckpointComponent>();
    Actor& unlisted = Add({"deathzone"});
    unlisted.AddComponent<CheckpointComponent>();

    CheckpointManager manager;
    manager.RegisterCheckpoints("lv02", scene.get());
    EXPECT_EQ(first.GetComponent<CheckpointComponent>()->index, 1);
    EXPECT_EQ(third.GetComponent<CheckpointComponent>()->index, 2);
    EXPECT_EQ(unlisted.GetComponent<CheckpointComponent>()->index, 0);
    manager.RegisterCheckpoints("lv02", nullptr);  // no scene: nothing happens
}
}  // namespace
