// A whole frame of the deferred renderer: about 2,000 mesh items (over 100,000 triangles, no batching),
// eight lights of which two cast shadows (the sun and a spot light), seen by a camera over a plane.
//
// - BM_FrameOnLlvmpipe: recording, execution on Mesa's software rasteriser and a read-back of the back
//   buffer (so that the frame has finished), at 640x360 and 1600x900. Reports wall time per frame (the
//   benchmark's real time), the main thread's CPU time per frame and the load average.
// - BM_RecordFrame: the engine's CPU work of a frame on the null backend: BuildRenderQueues and the
//   recording through GraphicsCommandList, everything RenderFrame does.
// - BM_RecordSameCommandsRaw: the GPU layer recording exactly the commands the engine's frame recorded,
//   issued straight on a deferred context (the same objects, bytes and order). The ratio of the two is
//   the engine's overhead over its GPU layer. Both warm up first: the first frames of a list grow its
//   memory, which the later ones reuse. Both start a renderer of their own and shut it down at the end,
//   and freed memory stays in the heap: neither depends on which cases ran before it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/KeepFreedMemory.h"
#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"
#include "platform/os/ExecutablePath.h"
#include "tests/engine/render/FrameTestScene.h"

namespace
{

using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;
using namespace Kiv::Gpu;

constexpr int GridSide = 45;  // 2,025 items

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double LoadAverage()
{
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

void UseStagedAssets()
{
    const std::filesystem::path bin =
        Kiv::Platform::ExecutablePath().parent_path().parent_path().parent_path() / "bin";
    EngineAssetRoot = std::filesystem::weakly_canonical(bin / "Assets");
    ExecutableDirectory = std::filesystem::weakly_canonical(bin);
}

// A closed sphere of 6 stacks by 10 slices (100 triangles), every face wound clockwise seen from outside.
std::shared_ptr<Mesh> MakeSphere(const std::string& name, float radius)
{
    constexpr int Stacks = 6;
    constexpr int Slices = 10;
    std::vector<MeshVertex> vertices;
    for (int i = 0; i <= Stacks; ++i)
    {
        const float theta = 3.14159265f * static_cast<float>(i) / Stacks;
        for (int j = 0; j <= Slices; ++j)
        {
            const float phi = 6.2831853f * static_cast<float>(j) / Slices;
            const Vector3<float> n(std::sin(theta) * std::cos(phi), std::cos(theta),
                                   std::sin(theta) * std::sin(phi));
            MeshVertex v;
            v.position[0] = n.x * radius;
            v.position[1] = n.y * radius;
            v.position[2] = n.z * radius;
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
            v.uv0[0] = static_cast<float>(j) / Slices;
            v.uv0[1] = static_cast<float>(i) / Stacks;
            vertices.push_back(v);
        }
    }
    std::vector<std::uint32_t> indices;
    auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        const Vector3<float> pa(vertices[a].position[0], vertices[a].position[1], vertices[a].position[2]);
        const Vector3<float> pb(vertices[b].position[0], vertices[b].position[1], vertices[b].position[2]);
        const Vector3<float> pc(vertices[c].position[0], vertices[c].position[1], vertices[c].position[2]);
        const Vector3<float> e1 = pb - pa;
        const Vector3<float> e2 = pc - pa;
        const Vector3<float> cross(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                                   e1.x * e2.y - e1.y * e2.x);
        const Vector3<float> centre = (pa + pb + pc) * (1.0f / 3.0f);
        if (cross.x * centre.x + cross.y * centre.y + cross.z * centre.z < 0.0f)
        {
            std::swap(b, c);  // the face normal must point outward
        }
        if (cross.LengthSqr() > 0.0f)
        {
            indices.insert(indices.end(), {a, b, c});
        }
    };
    for (int i = 0; i < Stacks; ++i)
    {
        for (int j = 0; j < Slices; ++j)
        {
            const auto a = static_cast<std::uint32_t>(i * (Slices + 1) + j);
            const auto b = a + Slices + 1;
            triangle(a, b, a + 1);
            triangle(a + 1, b, b + 1);
        }
    }
    std::vector<Submesh> submeshes = {
        {0, 0, static_cast<std::uint32_t>(vertices.size()), static_cast<std::uint32_t>(indices.size()), 0}};
    auto mesh = std::make_shared<Mesh>();
    mesh->Init(name, submeshes, vertices, indices);
    return mesh;
}

struct BigScene
{
    explicit BigScene(GraphicsEngine& graphics, std::uint32_t width, std::uint32_t height)
    {
        base = std::make_unique<RenderTest::FrameScene>(graphics, width, height);
        sphere = MakeSphere("Sphere", 30.0f);
        const char* names[] = {"M_BenchA", "M_BenchB", "M_BenchC", "M_BenchD"};
        for (int i = 0; i < 4; ++i)
        {
            materials.push_back({RenderTest::MakeMaterial(graphics, names[i], false,
                                                          {0.3f + 0.15f * i, 0.5f, 0.9f - 0.2f * i, 1.0f})});
        }
        entries.push_back(base->entries[0]);  // the ground plane
        for (int x = 0; x < GridSide; ++x)
        {
            for (int z = 0; z < GridSide; ++z)
            {
                RenderEntry entry;
                entry.mesh = sphere.get();
                entry.materials = &materials[static_cast<std::size_t>((x + z) % 4)];
                entry.worldTransform =
                    Matrix4x4<float>::CreateTranslation({-1100.0f + 50.0f * static_cast<float>(x), 30.0f,
                                                         -1100.0f + 50.0f * static_cast<float>(z)});
                entry.objectId = x * GridSide + z;
                entries.push_back(entry);
            }
        }
        spot = std::make_unique<SpotLight>(8.0f, Vector3<float>(1, 1, 1),
                                           RenderTest::PerspectiveShadowProjection(70.0f, 1500.0f), 1500.0f,
                                           25.0f, 35.0f);
        spot->SetTransform(RenderTest::LookAlong({0, 900, -600}, {0, -1, 0.6f}), {1, 1, 1});
        list.lights = {base->sun.get(), spot.get()};
        // Six more without shadows (spot lights: a point light's cube map alone takes 96 MiB on llvmpipe).
        for (int i = 0; i < 6; ++i)
        {
            auto lamp = std::make_unique<SpotLight>(3.0f, Vector3<float>(1, 0.8f, 0.6f),
                                                    RenderTest::PerspectiveShadowProjection(120.0f, 600.0f),
                                                    600.0f, 40.0f, 60.0f);
            lamp->SetCastsShadow(false);
            lamp->SetTransform(RenderTest::LookAlong({-900.0f + 360.0f * i, 300.0f, 0.0f}, {0, -1, 0.1f}),
                               {1, 1, 1});
            list.lights.push_back(lamp.get());
            lamps.push_back(std::move(lamp));
        }
        base->lamp->SetCastsShadow(false);
        list.entries = entries.data();
        list.entryCount = static_cast<std::uint32_t>(entries.size());
    }

    std::size_t Triangles() const
    {
        std::size_t triangles = 0;
        for (const RenderEntry& entry : entries)
        {
            triangles += entry.mesh->indices.size() / 3;
        }
        return triangles;
    }

    void Record(GraphicsEngine& graphics, GraphicsCommandList& commands) const
    {
        graphics.RenderFrame(commands, base->camera, base->projection, base->inverseProjection, list,
                             {0, 0, 0, 1}, 57.3f);
    }

    std::unique_ptr<RenderTest::FrameScene> base;
    std::shared_ptr<Mesh> sphere;
    std::vector<std::vector<std::shared_ptr<Material>>> materials;
    std::vector<RenderEntry> entries;
    std::unique_ptr<SpotLight> spot;
    std::vector<std::unique_ptr<SpotLight>> lamps;
    RenderList list;
};

void BM_FrameOnLlvmpipe(benchmark::State& state)
{
    UseStagedAssets();
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (!graphics.InitializeHeadless(BackendKind::Gl, width, height, false))
    {
        state.SkipWithError("the renderer did not start on GL");
        return;
    }
    {
        BigScene scene(graphics, width, height);
        GraphicsCommandList commands;
        graphics.InitCommandList("Bench frame", commands);
        Device& device = *graphics.GetDevice()->GetDevice();
        std::vector<std::uint8_t> pixels;
        auto frame = [&]
        {
            commands.ReleaseRecorded();
            scene.Record(graphics, commands);
            commands.Finish();
            graphics.ExecuteCommandList(commands);
            device.ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels);
        };
        frame();  // shaders and buffers are made at the first frame
        double cpu = 0.0;
        for (auto _ : state)
        {
            const double before = ThreadSeconds();
            frame();
            cpu += ThreadSeconds() - before;
        }
        state.counters["main_thread_cpu_ms"] =
            benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
        state.counters["items"] = static_cast<double>(scene.entries.size());
        state.counters["triangles"] = static_cast<double>(scene.Triangles());
        state.counters["load_average"] = LoadAverage();
    }
    graphics.Shutdown();
}
BENCHMARK(BM_FrameOnLlvmpipe)
    ->Args({640, 360})
    ->Args({1600, 900})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

// The renderer on the null backend with the scene and a command list to record it into; false (the
// benchmark skipped) when the renderer does not start. The renderer is one per process: it is shut down
// when the case ends, so that every case starts from a fresh one whichever cases ran before (left running,
// its shaders and materials would carry over into the next case's renderer).
struct NullFrame
{
    explicit NullFrame(benchmark::State& state)
    {
        UseStagedAssets();
        if (!graphics.InitializeHeadless(BackendKind::Null, 640, 360, false))
        {
            state.SkipWithError("the renderer did not start");
            return;
        }
        scene = std::make_unique<BigScene>(graphics, 640, 360);
        graphics.InitCommandList("Bench frame", *commands);
    }

    // The list and the scene hold objects of the renderer's device: they go first.
    ~NullFrame()
    {
        commands.reset();
        scene.reset();
        graphics.Shutdown();
    }
    NullFrame(const NullFrame&) = delete;
    NullFrame& operator=(const NullFrame&) = delete;

    // One whole frame recorded into the list, which is released first as the engine does every frame.
    const CommandList* Record()
    {
        commands->ReleaseRecorded();
        scene->Record(graphics, *commands);
        commands->Finish();
        return commands->GetRecorded();
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    std::unique_ptr<BigScene> scene;
    std::unique_ptr<GraphicsCommandList> commands = std::make_unique<GraphicsCommandList>();
};

void BM_RecordFrame(benchmark::State& state)
{
    NullFrame frame(state);
    if (frame.scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(frame.Record());
    }
    state.counters["commands"] = static_cast<double>(frame.commands->GetRecorded()->Commands().size());
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2.0)->MinTime(3.0);

// Issues one recorded command again on a context through the layer's own calls.
void Reissue(DeviceContext& context, const Command& c)
{
    switch (c.type)
    {
        case CommandType::SetInputLayout:
            context.SetInputLayout(static_cast<InputLayout*>(c.object));
            break;
        case CommandType::SetTopology:
            context.SetPrimitiveTopology(static_cast<PrimitiveTopology>(c.a));
            break;
        case CommandType::SetVertexBuffers:
        {
            const auto* bindings = static_cast<const VertexBufferBinding*>(c.data);
            Buffer* buffers[VertexBufferSlotCount] = {};
            std::uint32_t strides[VertexBufferSlotCount] = {};
            std::uint32_t offsets[VertexBufferSlotCount] = {};
            for (std::uint32_t i = 0; i < c.count; ++i)
            {
                buffers[i] = static_cast<Buffer*>(bindings[i].buffer);
                strides[i] = bindings[i].stride;
                offsets[i] = bindings[i].offset;
            }
            context.SetVertexBuffers(c.start, c.count, buffers, strides, offsets);
            break;
        }
        case CommandType::SetIndexBuffer:
            context.SetIndexBuffer(static_cast<Buffer*>(c.object), static_cast<Format>(c.a), c.b);
            break;
        case CommandType::SetShader:
            context.SetShader(static_cast<ShaderStage>(c.stage), static_cast<Kiv::Gpu::Shader*>(c.object));
            break;
        case CommandType::SetConstantBuffers:
            context.SetConstantBuffers(static_cast<ShaderStage>(c.stage), c.start, c.count,
                                       static_cast<Buffer* const*>(c.data));
            break;
        case CommandType::SetShaderResources:
            context.SetShaderResources(static_cast<ShaderStage>(c.stage), c.start, c.count,
                                       static_cast<ShaderResourceView* const*>(c.data));
            break;
        case CommandType::SetSamplers:
            context.SetSamplers(static_cast<ShaderStage>(c.stage), c.start, c.count,
                                static_cast<Kiv::Gpu::Sampler* const*>(c.data));
            break;
        case CommandType::SetUnorderedAccessViews:
            context.SetUnorderedAccessViews(c.start, c.count,
                                            static_cast<UnorderedAccessView* const*>(c.data));
            break;
        case CommandType::SetRasterizerState:
            context.SetRasterizerState(static_cast<RasterizerState*>(c.object));
            break;
        case CommandType::SetViewports:
            context.SetViewports(c.count, static_cast<const Viewport*>(c.data));
            break;
        case CommandType::SetScissorRects:
            context.SetScissorRects(c.count, static_cast<const Rect*>(c.data));
            break;
        case CommandType::SetBlendState:
            context.SetBlendState(static_cast<BlendState*>(c.object), c.f, c.a);
            break;
        case CommandType::SetDepthStencilState:
            context.SetDepthStencilState(static_cast<DepthStencilState*>(c.object), c.a);
            break;
        case CommandType::SetRenderTargets:
            context.SetRenderTargets(c.count, static_cast<RenderTargetView* const*>(c.data),
                                     static_cast<DepthStencilView*>(c.object));
            break;
        case CommandType::ClearRenderTargetView:
            context.ClearRenderTargetView(static_cast<RenderTargetView*>(c.object), c.f);
            break;
        case CommandType::ClearDepthStencilView:
            context.ClearDepthStencilView(static_cast<DepthStencilView*>(c.object), c.a, c.f[0],
                                          static_cast<std::uint8_t>(c.b));
            break;
        case CommandType::Draw:
            context.Draw(c.a, c.b);
            break;
        case CommandType::DrawIndexed:
            context.DrawIndexed(c.a, c.b, static_cast<std::int32_t>(c.c));
            break;
        case CommandType::DrawInstanced:
            context.DrawInstanced(c.a, c.b, c.c, c.d);
            break;
        case CommandType::DrawIndexedInstanced:
            context.DrawIndexedInstanced(c.a, c.b, c.c, static_cast<std::int32_t>(c.d), c.start);
            break;
        case CommandType::Dispatch:
            context.Dispatch(c.a, c.b, c.c);
            break;
        case CommandType::UpdateBuffer:
            context.WriteDiscard(static_cast<Buffer*>(c.object), c.data, c.b);
            break;
        case CommandType::BeginEvent:
            context.BeginEvent(std::string_view(static_cast<const char*>(c.data), c.a));
            break;
        case CommandType::EndEvent:
            context.EndEvent();
            break;
        case CommandType::SetMarker:
            context.SetMarker(std::string_view(static_cast<const char*>(c.data), c.a));
            break;
        default:
            break;
    }
}

void BM_RecordSameCommandsRaw(benchmark::State& state)
{
    NullFrame frame(state);
    if (frame.scene == nullptr)
    {
        return;
    }
    // The renderer's first frame also clears the targets no pass draws, which later frames leave alone: the
    // frame issued again is a later one, as BM_RecordFrame's frames are.
    frame.Record();
    const CommandList& engineFrame = *frame.Record();
    std::unique_ptr<DeviceContext> context;
    frame.graphics.GetDevice()->GetDevice()->CreateDeferredContext(&context);
    std::unique_ptr<CommandList> recorded;
    for (auto _ : state)
    {
        if (recorded)
        {
            context->RecycleCommandList(std::move(recorded));
        }
        for (const Command& command : engineFrame.Commands())
        {
            Reissue(*context, command);
        }
        context->FinishCommandList(&recorded);
        benchmark::DoNotOptimize(recorded.get());
    }
    state.counters["commands"] = static_cast<double>(recorded->Commands().size());
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_RecordSameCommandsRaw)->Unit(benchmark::kMillisecond)->MinWarmUpTime(2.0)->MinTime(3.0);

}  // namespace
