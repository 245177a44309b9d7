// 10,000 draws, each after a map-discard write of a small constant buffer: recorded into a command list
// and replayed through the layer, against the same sequence issued as raw GL calls. Both end with
// glFinish, so the driver's own work is in both figures.
#include <benchmark/benchmark.h>
#include <glad/gl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gpu/Gpu.h"

namespace
{

using namespace Kiv::Gpu;

constexpr int DrawCount = 10000;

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
const char* const Ps = R"(#version 450 core
layout(location = 0) out vec4 outColor;
layout(std140, binding = 0) uniform Draw { vec4 color; vec4 offset; };
void main() { outColor = color; }
)";

struct Fixture
{
    std::unique_ptr<Device> device;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<RenderTargetView> rtv;
    std::shared_ptr<Shader> vs;
    std::shared_ptr<Shader> ps;
    std::shared_ptr<Buffer> cb;

    Fixture()
    {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        Device::Create(DeviceDesc{}, &device);
        TextureDesc td;
        td.width = td.height = 16;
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
        bd.byteWidth = 32;
        bd.usage = Usage::Dynamic;
        bd.bindFlags = BindFlags::ConstantBuffer;
        bd.cpuAccessFlags = CpuAccess::Write;
        device->CreateBuffer(bd, nullptr, &cb);
    }

    void Record(DeviceContext& ctx)
    {
        RenderTargetView* rtvs[] = {rtv.get()};
        ctx.SetRenderTargets(1, rtvs, nullptr);
        Viewport vp;
        vp.width = vp.height = 16;
        ctx.SetViewports(1, &vp);
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Pixel, ps.get());
        Buffer* cbs[] = {cb.get()};
        ctx.SetConstantBuffers(ShaderStage::Vertex, 0, 1, cbs);
        ctx.SetConstantBuffers(ShaderStage::Pixel, 0, 1, cbs);
        ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        for (int i = 0; i < DrawCount; ++i)
        {
            MappedSubresource mapped;
            ctx.Map(cb.get(), 0, MapType::WriteDiscard, &mapped);
            const float data[8] = {float(i % 7) / 7.0f,   0.5f, 0.25f, 1.0f,
                                   float(i % 16) / 16.0f, 0.0f, 0.0f,  0.0f};
            std::memcpy(mapped.data, data, sizeof(data));
            ctx.Unmap(cb.get(), 0);
            ctx.Draw(3, 0);
        }
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_LayerRecordAndReplay(benchmark::State& state)
{
    Fixture& f = Shared();
    std::unique_ptr<DeviceContext> deferred;
    f.device->CreateDeferredContext(&deferred);
    for (auto _ : state)
    {
        f.Record(*deferred);
        std::unique_ptr<CommandList> list;
        deferred->FinishCommandList(&list);
        f.device->ImmediateContext().ExecuteCommandList(*list, false);
        glFinish();
        deferred->RecycleCommandList(std::move(list));  // one list per frame, as a renderer records
    }
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerRecordAndReplay)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_LayerRecordOnly)->Unit(benchmark::kMillisecond);

void BM_LayerReplayOnly(benchmark::State& state)
{
    Fixture& f = Shared();
    std::unique_ptr<DeviceContext> deferred;
    f.device->CreateDeferredContext(&deferred);
    f.Record(*deferred);
    std::unique_ptr<CommandList> list;
    deferred->FinishCommandList(&list);
    for (auto _ : state)
    {
        f.device->ImmediateContext().ExecuteCommandList(*list, false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerReplayOnly)->Unit(benchmark::kMillisecond);

void BM_LayerImmediate(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        f.Record(f.device->ImmediateContext());
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * DrawCount);
}
BENCHMARK(BM_LayerImmediate)->Unit(benchmark::kMillisecond);

void BM_RawGl(benchmark::State& state)
{
    Shared();  // only for the GL context
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, 16, 16);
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
    glCreateVertexArrays(1, &vao);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glViewport(0, 0, 16, 16);
        glBindProgramPipeline(pipeline);
        glBindVertexArray(vao);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);

        for (int i = 0; i < DrawCount; ++i)
        {
            const float data[8] = {float(i % 7) / 7.0f,   0.5f, 0.25f, 1.0f,
                                   float(i % 16) / 16.0f, 0.0f, 0.0f,  0.0f};
            glNamedBufferData(ubo, sizeof(data), data, GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * DrawCount);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &ubo);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteProgram(vs);
    glDeleteProgram(ps);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
}
BENCHMARK(BM_RawGl)->Unit(benchmark::kMillisecond);

}  // namespace
