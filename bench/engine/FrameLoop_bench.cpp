// The frame loop's own cost: an engine started in full (window, input, renderer) drives an environment that
// does nothing, one RunFrame per iteration. The client size is the argument: at 1600x900 the software
// rasteriser's present dominates; at 64x36 what remains is the loop itself.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Environment.h"
#include "engine/core/Logging.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "platform/os/ExecutablePath.h"

namespace
{
class EmptyEnvironment final : public Kiv::Environment
{
public:
    bool Init() override { return true; }
    void Update(float) override {}
    void Render(GraphicsCommandList&) override {}
};

// The engine finds its asset root beside its executable: point it at the staged one of this build.
void LinkAssetRoot()
{
    const std::filesystem::path folder = Kiv::Platform::ExecutablePath().parent_path();
    const std::filesystem::path link = folder / "Assets";
    if (!std::filesystem::exists(link))
    {
        std::filesystem::create_directory_symlink(folder / "../../bin/Assets", link);
    }
}

bool StartEngine()
{
    static const bool started = []
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        LinkAssetRoot();
        InitializeLogging();
        Kiv::Engine& engine = Kiv::Engine::GetInstance();
        engine.SetEnvironment(std::make_unique<EmptyEnvironment>());
        return engine.Initialize(nullptr, false);
    }();
    return started;
}

void BM_FrameLoop(benchmark::State& state)
{
    if (!StartEngine())
    {
        state.SkipWithError("engine start-up failed");
        return;
    }
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    SDL_SetWindowSize(engine.GetWindow()->GetHandle(), width, height);
    engine.OnResize(width, height);
    engine.RunFrame();  // applies the resize
    for (auto _ : state)
    {
        engine.RunFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameLoop)->Args({64, 36})->Args({640, 360})->Args({1600, 900})->Unit(benchmark::kMicrosecond);
}  // namespace
