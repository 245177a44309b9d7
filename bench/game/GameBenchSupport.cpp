/*
 * Starts the real game without a display or sound card and drives its frames for the benchmarks.
 * The asset link and the environment variables have to be in place before the engine initialises,
 * which StartGame sees to. Everything after that works on the one engine instance, so the
 * functions that resize, wait for the level or measure frames need a successful start first.
 */
#include "GameBenchSupport.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "game/Game.h"
#include "platform/gpu/Device.h"
#include "platform/os/ExecutablePath.h"
#include "platform/os/HeapRetention.h"

namespace GameBench
{
namespace fs = std::filesystem;

std::string BinFolder()
{
    // The ".." parts are resolved in the text alone, without touching the disk: a program in
    // /b/bench/game gives /b/bin.
    return (Kiv::Platform::ExecutablePath().parent_path() / "../../bin").lexically_normal().string();
}

void LinkAssetRoot()
{
    const fs::path link = Kiv::Platform::ExecutablePath().parent_path() / "Assets";
    if (!fs::exists(link))
    {
        fs::create_directory_symlink(fs::path(BinFolder()) / "Assets", link);
    }
}

std::string HubFolder()
{
    return (fs::path(BinFolder()) / "Assets/Levels/lvhub").lexically_normal().string();
}

Game* StartGame(const std::string& levelFolder)
{
    // Runs on the first call only. Later calls ignore their level folder and get the same game, or
    // the same null if start-up failed.
    static Game* game = [&levelFolder]() -> Game*
    {
        // The final 0 leaves a value already set in the environment alone, so another driver can
        // be chosen from outside.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        // As the game's own start does: the frames' transient blocks stay in the heap.
        Kiv::Platform::KeepFreedMemory();
        LinkAssetRoot();
        InitializeLogging();
        if (!levelFolder.empty())
        {
            CommandLine::Set({{"ovlevel", levelFolder}});
        }
        auto owned = std::make_unique<Game>();
        // The engine takes ownership below; this pointer is for use only and must not be deleted.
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

void RunMeasuredFrames(benchmark::State& state)
{
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    for (auto _ : state)
    {
        engine.RunFrame();
    }
    // The library divides the count by the elapsed time: 120 frames in 2 seconds give 60.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RunPassTimedFrames(benchmark::State& state)
{
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    Kiv::Gpu::PassTimes passes;
    Kiv::Gpu::Device& device = *GraphicsEngine::GetInstance().GetDevice()->GetDevice();
    device.SetPassTimes(&passes);
    for (auto _ : state)
    {
        engine.RunFrame();
    }
    // Detached before the local table goes out of scope, as the device would otherwise keep a
    // pointer to it.
    device.SetPassTimes(nullptr);
    const double frames = static_cast<double>(state.iterations());
    for (const auto& [name, time] : passes)
    {
        // The table holds sums over the whole run: 30 ms over 10 frames is reported as 3.
        state.counters["pass: " + name] = benchmark::Counter(time.milliseconds / frames);
        state.counters["cpu: " + name] = benchmark::Counter(time.processorMilliseconds / frames);
        state.counters["draws: " + name] = benchmark::Counter(static_cast<double>(time.operations) / frames);
        // Passes that draw no vertices get no such counter.
        if (time.vertices > 0)
        {
            state.counters["vertices: " + name] =
                benchmark::Counter(static_cast<double>(time.vertices) / frames);
        }
    }
}

void RunUntilLevelRuns(Game& game)
{
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    // All three conditions must hold at once, and there is no limit on the frames, so a level must
    // be on its way when this is called.
    while (!(game.IsRunning() && game.levelPrepared && !game.IsLoadInFlight()))
    {
        engine.RunFrame();
    }
}

}  // namespace GameBench
