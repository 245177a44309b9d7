// The post-processing chain's share of a whole frame of the renderer's test scene on llvmpipe (headless
// EGL): each iteration records, executes and waits for one frame (the back buffer is read back). The
// normal frame (mode 0) runs the bloom chain, the volumetric fog, tone mapping and anti-aliasing; the
// "no gamma or colour correction" view (mode 10) runs none of them and tone-maps straight into the back
// buffer, so the difference of the two is the cost of bloom, fog and anti-aliasing (the ambient-occlusion
// chain runs in both). "cpu_main" is the main thread's CPU time per frame (recording and the GL calls);
// the wall time includes llvmpipe's rasterizer threads.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "../../tests/engine/render/FrameTestScene.h"
#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"
#include "platform/os/ExecutablePath.h"

namespace
{

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The staged assets of the build (<build>/bin/Assets; benchmarks live in <build>/bench/bin).
void UseStagedAssets()
{
    const std::filesystem::path binary =
        Kiv::Platform::ExecutablePath().parent_path().parent_path().parent_path() / "bin";
    EngineAssetRoot = std::filesystem::weakly_canonical(binary / "Assets");
    ExecutableDirectory = std::filesystem::weakly_canonical(binary);
    if (!std::filesystem::is_directory(EngineAssetRoot / "Shaders"))
    {
        std::cerr << "no staged assets at " << EngineAssetRoot << "\n";
        std::abort();
    }
}

void BM_Frame(benchmark::State& state)
{
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    const auto mode = static_cast<std::int32_t>(state.range(2));
    UseStagedAssets();
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (!graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Gl, width, height, false))
    {
        state.SkipWithError("no GL device");
        return;
    }
    {
        RenderTest::FrameScene scene(graphics, width, height);
        graphics.CycleDebugRenderMode(mode - graphics.GetDebugRenderMode());
        Kiv::Gpu::Device& device = *graphics.GetDevice()->GetDevice();
        std::vector<std::uint8_t> pixels;
        double cpu = 0.0;
        for (auto _ : state)
        {
            const double start = ThreadSeconds();
            GraphicsCommandList list;
            graphics.InitCommandList("Bench frame", list);
            scene.Render(graphics, list);
            list.Finish();
            graphics.ExecuteCommandList(list);
            device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels);
            cpu += ThreadSeconds() - start;
        }
        state.counters["cpu_main_ms"] =
            benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
    }
    graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    graphics.Shutdown();
}

}  // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"w", "h", "mode"})
    ->Args({640, 360, 0})
    ->Args({640, 360, 10})
    ->Args({1600, 900, 0})
    ->Args({1600, 900, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
