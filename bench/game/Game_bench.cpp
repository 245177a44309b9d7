// The game over the sample content, with the full engine (window on SDL's offscreen driver, renderer on the
// software rasteriser): how long the program takes from its start to the first frame that shows the hub,
// how long a level request takes until the level runs, and the frame rate in the hub at two sizes.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "game/Game.h"
#include "platform/os/ExecutablePath.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path BinFolder()
{
    return Kiv::Platform::ExecutablePath().parent_path() / "../../bin";
}

// The engine finds its asset root beside its executable: point it at the staged one of this build.
void LinkAssetRoot()
{
    const fs::path link = Kiv::Platform::ExecutablePath().parent_path() / "Assets";
    if (!fs::exists(link))
    {
        fs::create_directory_symlink(BinFolder() / "Assets", link);
    }
}

std::string HubFolder()
{
    return (BinFolder() / "Assets/Levels/lvhub").lexically_normal().string();
}

// The program from exec to the end of its second frame (the first one that draws the scene), then its
// quit: what a player waits for before the hub shows. The quit itself is a few milliseconds.
void BM_StartToFirstHubFrame(benchmark::State& state)
{
    const std::string program = (BinFolder() / "pellow").string();
    const std::string level = "ovlevel=" + HubFolder();
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("KIV_QUIT_AFTER_FRAMES", "2", 1);
            freopen("/dev/null", "w", stdout);
            execl(program.c_str(), program.c_str(), level.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the game did not run to its second frame");
            return;
        }
    }
}
BENCHMARK(BM_StartToFirstHubFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

Game* StartGameInHub()
{
    static Game* game = []() -> Game*
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        LinkAssetRoot();
        InitializeLogging();
        CommandLine::Set({{"ovlevel", HubFolder()}});
        auto owned = std::make_unique<Game>();
        Game* raw = owned.get();
        Kiv::Engine& engine = Kiv::Engine::GetInstance();
        engine.SetEnvironment(std::move(owned));
        return engine.Initialize(nullptr, false) ? raw : nullptr;
    }();
    return game;
}

void Resize(int width, int height)
{
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    SDL_SetWindowSize(engine.GetWindow()->GetHandle(), width, height);
    engine.OnResize(width, height);
    engine.RunFrame();  // applies the resize
}

// From the request (as a level exit raises it) to the end of the frame that first runs the level, frames
// going on meanwhile; between the hub and the first action level in turn.
void BM_LevelRequestToRunning(benchmark::State& state)
{
    Game* game = StartGameInHub();
    if (game == nullptr)
    {
        state.SkipWithError("engine start-up failed");
        return;
    }
    Resize(640, 360);
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    std::int32_t target = 2;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{target, target == 2 ? 1 : 2, false});
        do
        {
            engine.RunFrame();
            ++frames;
        } while (!(game->IsRunning() && game->levelPrepared && !game->IsLoadInFlight()));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        target = target == 2 ? 1 : 2;
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelRequestToRunning)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One whole frame of the running hub: world update, scene submission and the deferred frame, present.
void BM_HubFrame(benchmark::State& state)
{
    Game* game = StartGameInHub();
    if (game == nullptr)
    {
        state.SkipWithError("engine start-up failed");
        return;
    }
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, 2, false});
    Resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    while (!(game->IsRunning() && game->levelPrepared && !game->IsLoadInFlight()))
    {
        engine.RunFrame();
    }
    for (auto _ : state)
    {
        engine.RunFrame();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HubFrame)->Args({640, 360})->Args({1600, 900})->MinTime(3.0)->Unit(benchmark::kMillisecond);
}  // namespace
