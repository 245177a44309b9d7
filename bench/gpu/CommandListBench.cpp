// 10,000 draws, each after a map-discard write of a small constant buffer: recorded into a command list
// and replayed through the layer, against the same sequence issued as raw GL calls. Both end with
// glFinish, so the driver's own work is in both figures, and both draw with the same state (no culling,
// blending, depth or scissor test). After timing, each side clears its target, draws one more frame and
// reads it back: the covered pixels and a checksum are reported and must agree, and a benchmark fails if
// GL reported an error or the layer refused a draw while it ran.
#include <benchmark/benchmark.h>
#include <glad/gl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/KeepFreedMemory.h"
#include "platform/gpu/Gpu.h"

namespace
{

using namespace Kiv::Gpu;

// Used for recording, for the expected draw totals and for the items processed, so the layer and
// raw GL sides always submit the same number of draws.
constexpr int DrawCount = 10000;
// One pixel is 2/16 = 0.125 wide in clip space. The offsets step by 1/16, half a pixel, and the
// triangle's legs are 0.1, or 0.8 of a pixel, so the sixteen offsets together cover nine
// neighbouring pixels in one row.
constexpr int TargetSize = 16;
constexpr double WarmUpSeconds = 0.5;

// Both sides compile this text. Redeclaring gl_PerVertex is what GLSL asks of a separable program,
// which the raw GL side builds. The pointer itself is const, so its address can go straight to
// glCreateShaderProgramv.
const char* const Vs = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
layout(std140, binding = 0) uniform Draw { vec4 color; vec4 offset; };
void main()
{
    // A one-pixel triangle: the benchmark measures submission, not rasterisation.
    vec2 p = vec2(gl_VertexID == 1 ? 0.1 : 0.0, gl_VertexID == 2 ? 0.1 : 0.0);
    gl_Position = vec4(p + offset.xy - 0.95, 0.0, 1.0);
}
)";
// Declares the same block at the same binding as the vertex shader, although it reads only the
// colour, so one 32-byte buffer serves both stages.
const char* const Ps = R"(#version 450 core
layout(location = 0) out vec4 outColor;
layout(std140, binding = 0) uniform Draw { vec4 color; vec4 offset; };
void main() { outColor = color; }
)";

// Fills the two vec4 of the Draw block, colour then offset. For i = 23 the red is 2/7 and the x
// offset 7/16; the sequence repeats every 112 draws. Alpha is 1 in each draw, which ReportPixels
// relies on to tell a drawn pixel from a cleared one.
void DrawData(int i, float (&data)[8])
{
    const float values[8] = {float(i % 7) / 7.0f, 0.5f, 0.25f, 1.0f, float(i % 16) / 16.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(data, values, sizeof(values));
}

// What one frame left in the target: pixels any draw covered, and the sum of all bytes.
void ReportPixels(benchmark::State& state, const std::vector<uint8_t>& pixels)
{
    double covered = 0;
    double checksum = 0;
    // Comparing i + 3 with the size, rather than subtracting from it, keeps the unsigned
    // arithmetic from wrapping, so an empty read-back reports zeros.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        covered += pixels[i + 3] != 0 ? 1 : 0;
        checksum += pixels[i] + pixels[i + 1] + pixels[i + 2] + pixels[i + 3];
    }
    state.counters["covered"] = covered;
    state.counters["checksum"] = checksum;
}

struct Fixture
{
    // Declared first so that it is destroyed last, after the members holding resources made from
    // it.
    std::unique_ptr<Device> device;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<RenderTargetView> rtv;
    std::shared_ptr<Shader> vs;
    std::shared_ptr<Shader> ps;
    std::shared_ptr<Buffer> cb;
    std::shared_ptr<RasterizerState> noCulling;

    Fixture()
    {
        // Set before the device is created, so that EGL can start without a window system. The
        // last argument, 0, keeps a value already in the environment.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        Device::Create(DeviceDesc{}, &device);
        TextureDesc td;
        td.width = td.height = TargetSize;
        td.format = Format::R8G8B8A8_Unorm;
        td.bindFlags = BindFlags::RenderTarget;
        device->CreateTexture(td, nullptr, &texture);
        device->CreateRenderTargetView(texture, nullptr, &rtv);
        ShaderSource s;
        s.glsl = Vs;
        device->CreateShader(ShaderStage::Vertex, s, &vs);
        s.glsl = Ps;
        device->CreateShader(ShaderStage::Pixel, s, &ps);
        BufferDesc bd;
        // Two vec4, the size of the eight floats that Record copies in for each draw.
        bd.byteWidth = 32;
        bd.usage = Usage::Dynamic;
        bd.bindFlags = BindFlags::ConstantBuffer;
        bd.cpuAccessFlags = CpuAccess::Write;
        device->CreateBuffer(bd, nullptr, &cb);
        RasterizerDesc rd;
        rd.cullMode = CullMode::None;
        device->CreateRasterizerState(rd, &noCulling);
    }

    // Makes its bindings afresh on each call, so a frame does not lean on what an earlier one left
    // in the context. It works on a deferred or an immediate context and does not clear the
    // target; a caller that needs known pixels clears first.
    void Record(DeviceContext& ctx)
    {
        RenderTargetView* rtvs[] = {rtv.get()};
        ctx.SetRenderTargets(1, rtvs, nullptr);
        Viewport vp;
        vp.width = vp.height = TargetSize;
        ctx.SetViewports(1, &vp);
        ctx.SetRasterizerState(noCulling.get());
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Pixel, ps.get());
        Buffer* cbs[] = {cb.get()};
        ctx.SetConstantBuffers(ShaderStage::Vertex, 0, 1, cbs);
        ctx.SetConstantBuffers(ShaderStage::Pixel, 0, 1, cbs);
        ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        for (int i = 0; i < DrawCount; ++i)
        {
            MappedSubresource mapped;
            // The buffer stays bound from before the loop while each discard replaces its
            // contents. Nothing of the old contents may be relied on afterwards, so the copy below
            // writes all 32 bytes.
            ctx.Map(cb.get(), 0, MapType::WriteDiscard, &mapped);
            float data[8];
            DrawData(i, data);
            std::memcpy(mapped.data, data, sizeof(data));
            ctx.Unmap(cb.get(), 0);
            // No vertex buffer is bound: the shader derives the three corners from gl_VertexID.
            ctx.Draw(3, 0);
        }
    }
};

Fixture& Shared()
{
    // Built on the first call and kept until the program exits, so the benchmarks share one device
    // and GL context. Each benchmark calls this before its loop, which keeps the set-up out of the
    // timing.
    static Fixture fixture;
    return fixture;
}

// Fails the benchmark when GL reported an error or the layer refused or lost a draw since `before`.
class LayerCheck
{
public:
    explicit LayerCheck(const Device& device) : device_(device), before_(device.Stats()) {}

    // Reports only the first failure found, GL errors before refused draws before a wrong count.
    // The counters are compared as differences, because the device is shared and its totals
    // include earlier benchmarks.
    void Finish(benchmark::State& state, uint64_t expectedDraws)
    {
        const DeviceStats& after = device_.Stats();
        if (after.glErrors != before_.glErrors)
        {
            const std::string message = "GL errors: " + std::to_string(after.glErrors - before_.glErrors) +
                                        " (" + device_.LastGlError() + ")";
            state.SkipWithError(message.c_str());
        }
        else if (after.skippedDraws != before_.skippedDraws)
        {
            state.SkipWithError("the layer refused draws");
        }
        else if (after.draws - before_.draws != expectedDraws)
        {
            state.SkipWithError("draws were lost");
        }
    }

private:
    const Device& device_;
    // A copy, not a reference, so it keeps the counts from construction while the device goes on
    // counting.
    DeviceStats before_;
};

// The frame through the layer, read back for the comparison with raw GL.
void LayerFrameReadBack(benchmark::State& state, Fixture& f, DeviceContext& context)
{
    DeviceContext& immediate = f.device->ImmediateContext();
    const float clear[4] = {0, 0, 0, 0};
    // Cleared through the immediate context, so the clear comes before the replay, and the pixels
    // show this one frame rather than leftovers of the timed ones.
    immediate.ClearRenderTargetView(f.rtv.get(), clear);
    f.Record(context);
    // On the immediate context the draws have already been issued; only a deferred one has a list
    // to finish and execute.
    if (&context != &immediate)
    {
        std::unique_ptr<CommandList> list;
        context.FinishCommandList(&list);
        immediate.ExecuteCommandList(*list, false);
    }
    std::vector<uint8_t> pixels;
    f.device->ReadBack(*f.texture, 0, &pixels);
    ReportPixels(state, pixels);
}

void BM_LayerRecordAndReplay(benchmark::State& state)
{
    Fixture& f = Shared();
    std::unique_ptr<DeviceContext> deferred;
    f.device->CreateDeferredContext(&deferred);
    LayerCheck check(*f.device);
    for (auto _ : state)
    {
        f.Record(*deferred);
        std::unique_ptr<CommandList> list;
        deferred->FinishCommandList(&list);
        f.device->ImmediateContext().ExecuteCommandList(*list, false);
        glFinish();
        deferred->RecycleCommandList(std::move(list));  // one list per frame, as a renderer records
    }
    LayerFrameReadBack(state, f, *deferred);
    // The extra one is the read-back frame: 100 iterations must give 101 * 10,000 = 1,010,000
    // draws.
    check.Finish(state, uint64_t(state.iterations() + 1) * DrawCount);
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerRecordAndReplay)->Unit(benchmark::kMillisecond)->MinWarmUpTime(WarmUpSeconds);

// The recording share of the cost alone. The list is never executed, so there is nothing to wait
// for, count or read back.
void BM_LayerRecordOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    std::unique_ptr<DeviceContext> deferred;
    f.device->CreateDeferredContext(&deferred);
    for (auto _ : state)
    {
        f.Record(*deferred);
        std::unique_ptr<CommandList> list;
        deferred->FinishCommandList(&list);
        deferred->RecycleCommandList(std::move(list));
    }
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerRecordOnly)->Unit(benchmark::kMillisecond)->MinWarmUpTime(WarmUpSeconds);

void BM_LayerReplayOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    std::unique_ptr<DeviceContext> deferred;
    f.device->CreateDeferredContext(&deferred);
    // Recorded once, outside the timing; each iteration then executes this same list, which must
    // therefore outlive the loop.
    f.Record(*deferred);
    std::unique_ptr<CommandList> list;
    deferred->FinishCommandList(&list);
    LayerCheck check(*f.device);
    for (auto _ : state)
    {
        f.device->ImmediateContext().ExecuteCommandList(*list, false);
        glFinish();
    }
    LayerFrameReadBack(state, f, *deferred);
    check.Finish(state, uint64_t(state.iterations() + 1) * DrawCount);
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerReplayOnly)->Unit(benchmark::kMillisecond)->MinWarmUpTime(WarmUpSeconds);

// The same Record call without a command list between, to set against the recorded path.
void BM_LayerImmediate(benchmark::State& state)
{
    Fixture& f = Shared();
    DeviceContext& immediate = f.device->ImmediateContext();
    immediate.ClearState();  // raw GL may have run before: the layer makes its bindings anew
    LayerCheck check(*f.device);
    for (auto _ : state)
    {
        f.Record(immediate);
        glFinish();
    }
    LayerFrameReadBack(state, f, immediate);
    check.Finish(state, uint64_t(state.iterations() + 1) * DrawCount);
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerImmediate)->Unit(benchmark::kMillisecond)->MinWarmUpTime(WarmUpSeconds);

void BM_RawGl(benchmark::State& state)
{
    Fixture& f = Shared();  // for the GL context, and its error count
    LayerCheck check(*f.device);
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    // Same size and format as the fixture's texture, so the checksums can be compared.
    glTextureStorage2D(texture, 1, GL_RGBA8, TargetSize, TargetSize);
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, texture, 0);
    const GLuint vs = glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &Vs);
    const GLuint ps = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &Ps);
    GLuint pipeline = 0;
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
    GLuint ubo = 0;
    glCreateBuffers(1, &ubo);
    glNamedBufferData(ubo, 32, nullptr, GL_STREAM_DRAW);
    GLuint vao = 0;
    // The core profile needs a vertex array bound to draw, even with no attributes.
    glCreateVertexArrays(1, &vao);
    // Sets its state on each call, as Record does, so that work is timed on both sides and nothing
    // the layer left enabled affects the draws.
    auto frame = [&]
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glViewport(0, 0, TargetSize, TargetSize);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBindProgramPipeline(pipeline);
        glBindVertexArray(vao);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
        for (int i = 0; i < DrawCount; ++i)
        {
            float data[8];
            DrawData(i, data);
            // Respecifying the whole store is the counterpart of the discard map: draws already
            // issued keep their data, and the buffer's name and binding stay the same.
            glNamedBufferData(ubo, sizeof(data), data, GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
    };
    for (auto _ : state)
    {
        frame();
        glFinish();
    }
    const float clear[4] = {0, 0, 0, 0};
    glClearNamedFramebufferfv(fbo, GL_COLOR, 0, clear);
    frame();
    std::vector<uint8_t> pixels(size_t(TargetSize) * TargetSize * 4);
    glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
    ReportPixels(state, pixels);
    if (glGetError() != GL_NO_ERROR)
    {
        state.SkipWithError("GL error");
    }
    // These draws bypass the layer, so its own count must not have moved.
    check.Finish(state, 0);
    state.SetItemsProcessed(state.iterations() * DrawCount);
    // The context outlives this function, which runs again for the warm-up and each measurement,
    // so the objects are deleted by hand.
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &ubo);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteProgram(vs);
    glDeleteProgram(ps);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
}
BENCHMARK(BM_RawGl)->Unit(benchmark::kMillisecond)->MinWarmUpTime(WarmUpSeconds);

}  // namespace
