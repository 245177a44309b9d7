#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/Game.h"

namespace
{
// Holds the loading thread at the spawner's gameplay step (the tag rules of each actor) until released, and
// notes the thread the level was set up on.
struct LoaderGate
{
    static LoaderGate& Get()
    {
        static LoaderGate gate;
        return gate;
    }
    static void OnActor(Actor& actor)
    {
        LoaderGate& gate = Get();
        {
            std::unique_lock lock(gate.mutex);
            gate.setUpThread = std::this_thread::get_id();
            gate.reached = true;
            gate.changed.notify_all();
            gate.changed.wait(lock, [&] { return !gate.holding; });
        }
        gate.tagRules(actor);
    }
    // Puts the gate in front of the game's tag rules.
    void Install()
    {
        Kiv::GameplayHooks hooks = Kiv::GetGameplayHooks();
        tagRules = hooks.applyTagRules;
        hooks.applyTagRules = &LoaderGate::OnActor;
        Kiv::SetGameplayHooks(hooks);
    }
    void Uninstall()
    {
        Kiv::GameplayHooks hooks = Kiv::GetGameplayHooks();
        hooks.applyTagRules = tagRules;
        Kiv::SetGameplayHooks(hooks);
    }
    void Hold()
    {
        std::lock_guard lock(mutex);
        holding = true;
        reached = false;
    }
    void WaitUntilReached()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reached; });
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool reached = false;
    std::thread::id setUpThread;
    void (*tagRules)(Actor&) = nullptr;
};

// What the level set-up raised for the interface, in order, with the thread each reached it on.
struct Delivered
{
    std::string what;
    std::thread::id thread;
};

class GameLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game.Init());
        LoaderGate::Get().Install();
        Listen<RiveEvent::SetTotalCollectibles>("total collectibles");
        Listen<RiveEvent::SetCollectedCollectibles>("collected collectibles");
        Listen<RiveEvent::SetTotalCrewmates>("total crewmates");
        Listen<RiveEvent::SetCollectedCrewmates>("collected crewmates");
        Listen<GameEvent::LoadLevelComplete>("complete");
        Listen<GameEvent::SetShipUIVisibility>("ship interface");
    }
    void TearDown() override
    {
        LoaderGate::Get().Release();
        for (auto& end : unsubscribe)
        {
            end();
        }
        LoaderGate::Get().Uninstall();
    }

    template <typename T>
    void Listen(const std::string& what)
    {
        auto listener = Kiv::Event::Subscribe<T>(
            [this, what](const T&)
            {
                std::lock_guard lock(deliveredMutex);
                delivered.push_back({what, std::this_thread::get_id()});
            });
        unsubscribe.push_back([listener] { Kiv::Event::Unsubscribe<T>(listener.get()); });
    }

    std::vector<Delivered> TakeDelivered()
    {
        std::lock_guard lock(deliveredMutex);
        return std::exchange(delivered, {});
    }

    // Runs frames until the condition holds, for at most two minutes. The wait is timed, not counted in
    // frames: a frame without a level to draw takes a millisecond, while the loading thread spawns a sample
    // level's actors in seconds on a busy machine under the sanitizers.
    bool RunFramesUntil(const std::function<bool()>& done)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                return false;
            }
            services.RunFrame(game);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static Kiv::LevelManager& Levels() { return *Kiv::ServiceRegistry::Get<Kiv::LevelManager>(); }
    static Kiv::PhysicsInterface& Physics() { return *Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>(); }

    GameTest::EngineServices services;
    Game game;
    std::mutex deliveredMutex;
    std::vector<Delivered> delivered;
    std::vector<std::function<void()>> unsubscribe;
};

TEST_F(GameLoading, ARequestedLevelLoadsOnTheLoadingThreadWhileFramesRun)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    TakeDelivered();  // the first level's
    LoaderGate::Get().Hold();
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{2, 1, false});
    EXPECT_TRUE(game.loadRequested);
    EXPECT_EQ(Levels().GetCurrentLevelIndex(), 2) << "the level is selected at once";

    services.RunFrame(game);  // starts the load
    EXPECT_TRUE(game.IsLoadInFlight());
    LoaderGate::Get().WaitUntilReached();
    for (int frame = 0; frame < 5; ++frame)
    {
        services.RunFrame(game);
        EXPECT_FALSE(game.IsRunning()) << "frame " << frame;
        EXPECT_FALSE(game.levelPrepared);
    }
    EXPECT_TRUE(TakeDelivered().empty()) << "nothing reaches the interface before the level is complete";

    LoaderGate::Get().Release();
    ASSERT_TRUE(RunFramesUntil(
        [&]
        {
            if (game.levelPrepared)
            {
                return true;
            }
            EXPECT_TRUE(TakeDelivered().empty());
            return false;
        }));
    EXPECT_NE(LoaderGate::Get().setUpThread, mainThread);
    // Delivered on the main thread, in the order raised, by the frame that first sees the level.
    const std::vector<Delivered> results = TakeDelivered();
    std::vector<std::string> order;
    for (const Delivered& result : results)
    {
        order.push_back(result.what);
        EXPECT_EQ(result.thread, mainThread) << result.what;
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"total collectibles", "collected collectibles", "total crewmates",
                                        "collected crewmates", "complete", "ship interface"}));
    EXPECT_FALSE(game.IsLoadInFlight());

    // The physics scene of the level left is gone, the new level's is stepped.
    EXPECT_EQ(Physics().FindScene("lvmenu"), nullptr);
    EXPECT_EQ(Physics().GetActiveScene(), Physics().FindScene("lv02"));
}

TEST_F(GameLoading, RequestsAndNewGamesDuringALoadWaitForIt)
{
    LoaderGate::Get().Hold();
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{2, 1, false});
    services.RunFrame(game);
    LoaderGate::Get().WaitUntilReached();

    // While lv02 loads: another level and a new game are asked for.
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, 2, false});
    Kiv::Event::Dispatch(GameEvent::StartGame{});
    services.RunFrame(game);
    EXPECT_EQ(Levels().GetCurrentLevelName(), "lv02") << "the running load's level stays selected";
    EXPECT_FALSE(game.playIntroCinematic) << "no new-game reset while a load runs";
    EXPECT_FALSE(game.placeAtEntrance);

    LoaderGate::Get().Release();
    ASSERT_TRUE(RunFramesUntil([] { return Levels().GetCurrentLevelIndex() == 1; }));
    EXPECT_TRUE(game.playIntroCinematic) << "the new game was started once lv02 was in place";
    EXPECT_EQ(game.previousLevel, 2u);
    EXPECT_TRUE(game.loadRequested || game.IsLoadInFlight()) << "the hub load follows";
    ASSERT_TRUE(RunFramesUntil([this] { return game.IsRunning() && game.levelPrepared; }));
    EXPECT_EQ(Physics().GetActiveScene(), Physics().FindScene("lvhub"));
    EXPECT_EQ(Physics().FindScene("lv02"), nullptr);
    EXPECT_FALSE(game.placeAtEntrance) << "used by the hub load";
}

// The outro's end brings back the menu level. While a level loads, that choice waits for the load: the
// loading thread reads the selected level's name and folder.
TEST_F(GameLoading, TheOutrosEndDuringALoadChoosesTheMenuLevelOnceTheLoadIsDone)
{
    LoaderGate::Get().Hold();
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{2, 1, false});
    services.RunFrame(game);
    LoaderGate::Get().WaitUntilReached();

    Kiv::Event::Dispatch(Kiv::Event::VideoStatusEvent{"Outro", 1});
    EXPECT_TRUE(game.paused) << "the end page shows at once";
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(Levels().GetCurrentLevelName(), "lv02") << "the running load's level stays selected";
        EXPECT_EQ(Levels().GetCurrentLevelIndex(), 2);
        if (game.loadRequested)
        {
            // The next frame would wait for the held load.
            ADD_FAILURE() << "a load was requested while one runs";
            break;
        }
        services.RunFrame(game);
    }

    LoaderGate::Get().Release();
    ASSERT_TRUE(RunFramesUntil([] { return Levels().GetCurrentLevelIndex() == 0; }));
    EXPECT_TRUE(game.loadRequested || game.IsLoadInFlight()) << "the menu level's load follows";
    ASSERT_TRUE(
        RunFramesUntil([this] { return game.IsRunning() && !game.loadRequested && !game.IsLoadInFlight(); }));
    EXPECT_EQ(Physics().GetActiveScene(), Physics().FindScene("lvmenu"));
    EXPECT_EQ(Physics().FindScene("lv02"), nullptr);
}
}  // namespace
