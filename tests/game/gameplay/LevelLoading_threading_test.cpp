// Levels loaded one after another on a loading thread while the main thread keeps running frames, as the
// game does: the loader remakes the level's physics scene and spawns the level; the main thread dispatches
// input meanwhile, and once the load is done runs the level for a few frames (physics, scene, scripts)
// before resetting it. Also run under ThreadSanitizer; LeakSanitizer watches the hundred resets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LevelServices.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/gameplay/ActorTagSetup.h"

namespace
{
TEST(LevelLoading, AHundredLoadsOnTheLoadingThreadWhileTheMainLoopRuns)
{
    LevelServices services;
    ASSERT_TRUE(services.listLoaded);
    Kiv::PhysicsInterface* physics = services.physics;
    Kiv::NodeScriptManager* scripts = services.scripts;
    Kiv::LevelManager manager;
    manager.Init();

    constexpr int Loads = 100;
    std::size_t actorsSeen = 0;
    for (int load = 0; load < Loads; ++load)
    {
        // The main thread selects the level and gives the loader a fresh scene.
        manager.SetLevelIndex(load % 3);
        const std::string level = manager.GetCurrentLevelName();
        auto scene = std::make_unique<Scene>();
        scene->Clear();
        bool cancel = false;
        std::atomic<bool> loaded{false};
        std::thread loader(
            [&]
            {
                physics->DestroyScene(level);
                physics->CreateScene(level);
                physics->SetActiveScene(level);
                manager.LoadCurrentLevel(scene.get(), &cancel);
                loaded = true;
            });
        // Frames go on while the level loads: input is dispatched, the world is not touched.
        while (!loaded.load())
        {
            Kiv::Event::Dispatch(GameInputEvent::ActionJump{});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loader.join();

        // The level runs for a few frames on the main thread.
        for (int frame = 0; frame < 3; ++frame)
        {
            physics->Step(1.0f / 60.0f);
            scene->Update(1.0f / 60.0f);
            scripts->Tick(1.0f / 60.0f);
        }
        actorsSeen += scene->GetActors().size();

        // The level reset: scripts first, then the scene with its actors.
        scripts->Clear();
        scene.reset();
    }
    EXPECT_GT(actorsSeen, static_cast<std::size_t>(Loads) * 10);
}
}  // namespace
