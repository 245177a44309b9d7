#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"

namespace
{
// Level changes between the hub and the first action level, requested as level exits raise them while the
// frames go on, some while the previous load still runs. Each load of a level gives the same world.
TEST(LevelChangeStress, FiftyLevelChangesWhileTheLoopRuns)
{
    GameTest::EngineServices services;
    Game game;
    ASSERT_TRUE(game.Init());
    game.SetPaused(false);
    auto& levels = *Kiv::ServiceRegistry::Get<Kiv::LevelManager>();

    std::map<std::string, std::size_t> actorsOf;
    int loads = 0;
    int requests = 0;
    int frame = 0;
    int waitFrames = 0;
    std::int32_t target = 1;
    bool wasPrepared = false;
    const auto request = [&]
    {
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{target, target == 1 ? 2 : 1, false});
        target = target == 1 ? 2 : 1;
        ++requests;
    };
    // Each load spawns a sample level: under ThreadSanitizer on a busy machine that takes seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(15);
    while (loads < 50 && std::chrono::steady_clock::now() < giveUp)
    {
        // The level runs a few frames (0 to 6) before the next request; every fourth request changes its
        // mind while the load runs, and that second request waits for the first load.
        if (game.levelPrepared && !game.loadRequested && !game.IsLoadInFlight() && waitFrames-- <= 0)
        {
            request();
            waitFrames = requests % 7;
        }
        services.RunFrame(game);
        ++frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame's worth of other work
        if (game.IsLoadInFlight() && requests % 4 == 0 && !game.loadRequested)
        {
            request();
        }
        if (game.levelPrepared && !wasPrepared)
        {
            ++loads;
            // A level whose load was followed at once by a request for another never runs: the level
            // manager already names the next one.
            EXPECT_FALSE(game.loadRequested) << "load " << loads;
            const std::string& name = levels.GetCurrentLevelName();
            const std::size_t actors = game.GetScene()->GetActors().size();
            const auto [entry, first] = actorsOf.emplace(name, actors);
            EXPECT_EQ(entry->second, actors) << name << " at load " << loads;
            EXPECT_NE(game.cameraActor, nullptr);
            EXPECT_EQ(game.activeCamera, game.cameraActor);
        }
        wasPrepared = game.levelPrepared;
    }
    EXPECT_EQ(loads, 50) << "requests " << requests << " prepared " << game.levelPrepared << " requested "
                         << game.loadRequested << " in flight " << game.IsLoadInFlight() << " running "
                         << game.IsRunning() << " wait " << waitFrames;
    // The first count is the menu's, left at the first request.
    EXPECT_EQ(actorsOf.size(), 3u);
}
}  // namespace
