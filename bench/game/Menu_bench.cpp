// The game on its start menu's backdrop level, with the full engine (window on SDL's offscreen driver,
// renderer on the software rasteriser): one whole frame with the interface composited over it, at two
// sizes. A program of its own: the engine is started once per process, here without a level named.
#include <benchmark/benchmark.h>

#include "GameBenchSupport.h"
#include "game/Game.h"

namespace
{

// The menu at the benchmark's size with the interface in its place, as after the splash; false (the
// benchmark skipped) when the engine did not start.
bool StartMenu(benchmark::State& state)
{
    Game* game = GameBench::StartGame("");
    if (game == nullptr)
    {
        state.SkipWithError("engine start-up failed");
        return false;
    }
    GameBench::Resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    GameBench::RunUntilLevelRuns(*game);
    game->EndSplash();
    return true;
}

void BM_MenuFrame(benchmark::State& state)
{
    if (StartMenu(state))
    {
        GameBench::RunMeasuredFrames(state);
    }
}
BENCHMARK(BM_MenuFrame)
    ->Args({640, 360})
    ->Args({1600, 900})
    ->MinTime(3.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Where the menu's frame goes, pass by pass (GameBench::RunPassTimedFrames).
void BM_MenuFramePasses(benchmark::State& state)
{
    if (StartMenu(state))
    {
        GameBench::RunPassTimedFrames(state);
    }
}
BENCHMARK(BM_MenuFramePasses)
    ->Args({1600, 900})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
