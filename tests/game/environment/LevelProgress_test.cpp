/*
 * Runs the game through repeated loads of lv02 and checks what each load does with progress
 * recorded before it. The fixture subscribes to the four counter events and to load completion;
 * LoadLv02 empties the recorded counters, requests the level and runs frames until it is in place,
 * and the tests then compare what arrived with Expected. The expected totals come from reading the
 * level file directly, so they do not lean on the managers under test. Progress is written
 * straight into those managers, taken from the service registry after a load, and a StartGame
 * event is what clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GameTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "game/gameplay/objects/Collectible.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
// What the interface was told, in order.
struct Counter
{
    // The label given to Listen, which stands in for the event type so that four different events
    // fit in one list.
    std::string what;
    int value;
    // Lets two vectors of counters be compared whole, so a missing, repeated or reordered event
    // fails as surely as a wrong value.
    bool operator==(const Counter&) const = default;
};

// The counts a level file gives the interface, read from the file itself: every "collectible" actor
// (the glide unlock aside) plus what enemies (three each) and chests (five each) hold, and its pods.
struct FileCounts
{
    int collectibles = 0;
    int crewmates = 0;
};

FileCounts CountFile(const std::string& level)
{
    FileCounts counts;
    const std::string path = ResolveAssetPath("Levels/" + level + "/" + level + "_Level.json").string();
    for (const ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
    {
        const auto has = [&](const char* tag)
        { return std::find(record.tags.begin(), record.tags.end(), tag) != record.tags.end(); };
        // The three terms add up independently: a record tagged both "collectible" and "chest"
        // gives 1 + 5 = 6, while a "glideunlock" collectible gives 0.
        counts.collectibles += (has("collectible") && !has("glideunlock") ? 1 : 0) + (has("enemy") ? 3 : 0) +
                               (has("chest") ? 5 : 0);
        counts.crewmates += has("crewmatepod") ? 1 : 0;
    }
    return counts;
}

class LevelProgress : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed Init returns from SetUp here and the test body is skipped; TearDown still runs,
        // with nothing to unsubscribe. Listening starts after Init, so counters sent during it are
        // not recorded.
        ASSERT_TRUE(game.Init());
        Listen<RiveEvent::SetTotalCollectibles>("total collectibles");
        Listen<RiveEvent::SetCollectedCollectibles>("collected collectibles");
        Listen<RiveEvent::SetTotalCrewmates>("total crewmates");
        Listen<RiveEvent::SetCollectedCrewmates>("collected crewmates");
        // Completions are counted rather than flagged, so that LoadLv02 can tell a new one from
        // those of earlier loads.
        auto complete = Kiv::Event::Subscribe<GameEvent::LoadLevelComplete>(
            [this](const GameEvent::LoadLevelComplete&) { ++completed; });
        // The closure keeps its own copy of the handle and fixes the event type, which lets
        // listeners of different types share one list of plain functions.
        unsubscribe.push_back([complete]
                              { Kiv::Event::Unsubscribe<GameEvent::LoadLevelComplete>(complete.get()); });
    }
    void TearDown() override
    {
        // The listeners capture the fixture, so they have to be gone before its members are
        // destroyed.
        for (auto& end : unsubscribe)
        {
            end();
        }
    }

    template <typename T>
    void Listen(const std::string& what)
    {
        // The label is captured by value because the reference passed in need not outlive this
        // call, while the listener does.
        auto listener = Kiv::Event::Subscribe<T>(
            [this, what](const T& event) {
                counters.push_back({what, event.myCount});
            });
        unsubscribe.push_back([listener] { Kiv::Event::Unsubscribe<T>(listener.get()); });
    }

    // Asks for lv02 as a player death would (no entrance placement) and runs frames until it is in place.
    bool LoadLv02()
    {
        // What is left in the list afterwards belongs to this load alone.
        counters.clear();
        const int before = completed;
        // Index 2 is the position of lv02; the first test confirms it through the checkpoint
        // manager's current level.
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{2, GameEvent::NoLevel, false});
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Completion alone does not end the wait: the game must also be running with no load in
        // flight. The count is compared with the one taken before the request, so an earlier
        // completion cannot end it early.
        while (completed == before || !game.IsRunning() || game.IsLoadInFlight())
        {
            // After two minutes the caller's ASSERT_TRUE fails instead of the test hanging.
            if (std::chrono::steady_clock::now() > giveUp)
            {
                return false;
            }
            services.RunFrame(game);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Asks the current scene on each call. The tests call it again after a load instead of holding
    // on to actors of the earlier scene.
    std::vector<Actor*> Tagged(const std::string& tag) const
    {
        return game.GetScene()->GetActorsWithTag(tag);
    }

    // The order is part of the expectation: totals before collected counts, collectibles before
    // crewmates. The labels must match those given to Listen in SetUp.
    static std::vector<Counter> Expected(const FileCounts& counts, int collected, int rescued)
    {
        return {{"total collectibles", counts.collectibles},
                {"collected collectibles", collected},
                {"total crewmates", counts.crewmates},
                {"collected crewmates", rescued}};
    }

    // Declared before the game so that it is built first and destroyed last.
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    std::vector<Counter> counters;
    int completed = 0;
    std::vector<std::function<void()>> unsubscribe;
};

TEST_F(LevelProgress, LoadingLv02AgainKeepsWhatWasCollectedAndRescued)
{
    const FileCounts file = CountFile("lv02");
    // More than three collectibles, together with the size check below, guarantees that listed[1]
    // exists.
    ASSERT_GT(file.collectibles, 3);
    ASSERT_GT(file.crewmates, 0);

    ASSERT_TRUE(LoadLv02());
    EXPECT_EQ(counters, Expected(file, 0, 0)) << "counters in order, matching the level file";
    auto& collectibles = *Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    auto& crewmates = *Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    auto& checkpoints = *Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    EXPECT_EQ(checkpoints.currentLevel, "lv02");

    // The player takes a placed collectible and one an enemy held, and opens the level's pod; a second
    // rescue is recorded there too, which opens the hidden platform.
    const std::vector<Actor*> listed = Tagged("collectible");
    // The file count includes what enemies and chests hold, so those actors must already carry the
    // tag right after the load.
    ASSERT_EQ(static_cast<int>(listed.size()), file.collectibles);
    // Ids are kept rather than actors, because the same collectible has to be recognised in the
    // scene of the next load.
    const std::uint16_t placed = listed[1]->GetComponent<Collectible>()->id;
    ASSERT_FALSE(collectibles.enemyDrops.empty());
    const std::uint16_t held = collectibles.enemyDrops.begin()->second[1]->GetComponent<Collectible>()->id;
    collectibles.AddCollected("lv02", placed);
    collectibles.AddCollected("lv02", held);
    const std::uint16_t pod = Tagged("crewmatepod")[0]->GetComponent<CrewmatePodComponent>()->index;
    crewmates.AddRescued("lv02", pod);
    crewmates.AddRescued("lv02", static_cast<std::uint16_t>(pod + 1));

    ASSERT_TRUE(LoadLv02());
    EXPECT_EQ(counters, Expected(file, 2, 2));
    // Adding the level's count again on the second load would double this total.
    EXPECT_EQ(collectibles.GetLevelTotal("lv02"), file.collectibles) << "counted once";
    int hidden = 0;
    for (Actor* actor : Tagged("collectible"))
    {
        const auto* collectible = actor->GetComponent<Collectible>();
        const bool taken = collectible->id == placed || collectible->id == held;
        // Checked both ways: the two taken ones are marked collected and the others are not.
        EXPECT_EQ(collectible->collected, taken) << collectible->id;
        hidden += taken && !actor->IsActive() ? 1 : 0;
    }
    // Reaching 2 needs both recorded ids to be found on separate actors, each inactive.
    EXPECT_EQ(hidden, 2);
    Actor& podActor = *Tagged("crewmatepod")[0];
    EXPECT_TRUE(podActor.GetComponent<CrewmatePodComponent>()->opened);
    EXPECT_FALSE(Tagged("crewmate")[0]->IsActive()) << "the rescued crewmate has left";
    const std::vector<Actor*> platforms = Tagged("hiddenplatform");
    ASSERT_FALSE(platforms.empty());
    EXPECT_TRUE(platforms[0]->IsActive());

    // A new game forgets it all, and the totals are counted again for the managers.
    const std::uint16_t gameCollectibles = collectibles.collectibleTotal;
    Kiv::Event::Dispatch(GameEvent::StartGame{});
    EXPECT_EQ(collectibles.GetCollectedCount("lv02"), 0u);
    EXPECT_EQ(crewmates.GetRescuedCount("lv02"), 0u);
    EXPECT_EQ(collectibles.collectibleTotal, gameCollectibles);
    // The managers' totals span more than this level, so its own counts are only a lower bound.
    EXPECT_GE(gameCollectibles, file.collectibles);
    EXPECT_GE(crewmates.crewmateTotal, file.crewmates);
    ASSERT_TRUE(LoadLv02());
    EXPECT_EQ(counters, Expected(file, 0, 0));
    EXPECT_FALSE(Tagged("hiddenplatform")[0]->IsActive());
}

TEST_F(LevelProgress, ARestartInTheLevelUsesTheCheckpointReached)
{
    ASSERT_TRUE(LoadLv02());
    auto& checkpoints = *Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    const std::vector<Actor*> numbered = Tagged("checkpoint");
    ASSERT_FALSE(numbered.empty());
    // Index 0 is what the manager reports while no checkpoint has been recorded.
    EXPECT_EQ(checkpoints.GetCheckpointIndex("lv02"), 0);
    // Without a checkpoint the spawn transform is the restart point (the player may have settled since).
    const CommonUtilities::Vector3<float> restart =
        checkpoints.GetCheckpointTransform().myMatrix.GetPosition();
    const CommonUtilities::Vector3<float> player = game.playerActor->transform.GetPosition();
    EXPECT_FLOAT_EQ(restart.x, player.x);
    EXPECT_NEAR(restart.y, player.y, 1.0f);
    EXPECT_FLOAT_EQ(restart.z, player.z);
    // Keeps the comparison above from passing merely because both positions are zero.
    EXPECT_NE(restart.z, 0.0f) << "the level places its player away from the origin";

    Kiv::CheckpointManager::TransformRecord reached;
    reached.myMatrix.SetPosition({123.0f, 45.0f, -67.0f});
    // Recorded directly in the manager, at a position made up here, so finding the player there
    // can only come from the record.
    checkpoints.SetCheckpoint("lv02", 1, reached);
    ASSERT_TRUE(LoadLv02());
    EXPECT_EQ(checkpoints.GetCheckpointIndex("lv02"), 1) << "a reload keeps the checkpoint";
    ASSERT_NE(game.playerActor, nullptr);
    // Height is not compared, since frames run before the load counts as finished and the player
    // may settle in them.
    EXPECT_EQ(game.playerActor->transform.GetPosition().x, 123.0f);
    EXPECT_EQ(game.playerActor->transform.GetPosition().z, -67.0f);
}

TEST_F(LevelProgress, TheGlideUnlockTakenReachesThePlayerOfTheNextLoad)
{
    // lv02 is below the index from which the glide comes with the level.
    const auto glideUnlocked = [this]
    {
        // Looked up on every call, as the player may be a different actor after each load.
        auto* abilities = game.playerActor->GetComponent<PlayerAbilityComponent>();
        for (const PlayerAbility* ability : abilities->GetAbilities())
        {
            if (ability->GetKind() == AbilityKind::Glide)
            {
                return ability->IsUnlocked();
            }
        }
        // The lambda returns a bool, so a fatal assertion cannot be used; the failure is recorded
        // and false returned.
        ADD_FAILURE() << "no glide ability";
        return false;
    };
    ASSERT_TRUE(LoadLv02());
    ASSERT_NE(game.playerActor, nullptr);
    EXPECT_FALSE(glideUnlocked());
    // Only the record is made here; the ability is checked on the player after the next load.
    Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>()->AddCollected("lv02", 999);
    ASSERT_TRUE(LoadLv02());
    EXPECT_TRUE(glideUnlocked());
    Kiv::Event::Dispatch(GameEvent::StartGame{});
    ASSERT_TRUE(LoadLv02());
    EXPECT_FALSE(glideUnlocked()) << "a new game starts without it";
}

// lv02's world label tells a new player to find both pods: it stays while a pod is shut, goes with the
// rescue that opens the last one, stays away on later visits, and is back for a new game.
TEST_F(LevelProgress, TheHintGoesOnceTheLevelsCrewmatesAreRescued)
{
    std::size_t hints = 0;
    for (const ActorRecord& record :
         LevelLoader::Get().LoadLevelFile(ResolveAssetPath("Levels/lv02/lv02_Level.json").string(), nullptr))
    {
        hints += record.archetype == ActorArchetype::TextRenderActor ? 1 : 0;
    }
    // With exactly one text actor in the file, the label count can only be expected to go from 1
    // to 0 and back.
    ASSERT_EQ(hints, 1u);
    auto& crewmates = *Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    const auto labels = [] { return Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>()->GetLabelCount(); };

    ASSERT_TRUE(LoadLv02());
    ASSERT_EQ(labels(), hints);
    const std::vector<Actor*> pods = Tagged("crewmatepod");
    ASSERT_EQ(pods.size(), 2u);
    // The second pod goes first, so the label must depend on how many pods are rescued, not on
    // which one comes last in the list.
    crewmates.AddRescued("lv02", pods[1]->GetComponent<CrewmatePodComponent>()->index);
    EXPECT_EQ(labels(), hints) << "one pod is still shut";
    crewmates.AddRescued("lv02", pods[0]->GetComponent<CrewmatePodComponent>()->index);
    // No frame or load runs in between: the label is gone by the time AddRescued returns.
    EXPECT_EQ(labels(), 0u);
    ASSERT_TRUE(LoadLv02());
    EXPECT_EQ(labels(), 0u);

    Kiv::Event::Dispatch(GameEvent::StartGame{});
    ASSERT_TRUE(LoadLv02());
    EXPECT_EQ(labels(), hints);
}
}  // namespace
