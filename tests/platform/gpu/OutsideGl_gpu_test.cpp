// GL code of the application's own runs between layer calls, binds a framebuffer, a program pipeline and
// a vertex array of its own, and deletes them: GL falls back to name 0 behind the bindings the layer
// remembers. The layer's next draw is drawn, or at least reported; it is never dropped silently.
#include <glad/gl.h>
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

void OutsideGlBindsAndDeletes()
{
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, 4, 4);
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    GLuint pipeline = 0;
    glCreateProgramPipelines(1, &pipeline);
    GLuint vertexArray = 0;
    glCreateVertexArrays(1, &vertexArray);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBindProgramPipeline(pipeline);
    glBindVertexArray(vertexArray);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

enum class Path
{
    Replay,                     // a command list: rebinds everything
    ImmediateAfterClearState,   // the owner tells the layer with ClearState
    ImmediateWithoutClearState  // nobody tells the layer
};

TEST(GpuOutsideGl, ADrawAfterOutsideGlDeletedItsBindingsIsDrawnOrReported)
{
    for (const Path path : {Path::Replay, Path::ImmediateAfterClearState, Path::ImmediateWithoutClearState})
    {
        SCOPED_TRACE(static_cast<int>(path));
        auto device = MakeDevice();
        ASSERT_NE(device, nullptr);
        DeviceContext& immediate = device->ImmediateContext();
        Target target = MakeTarget(*device, 8, 8);
        auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
        auto ps = MakeShader(*device, ShaderStage::Pixel, RedPs);
        std::unique_ptr<DeviceContext> deferred;
        ASSERT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
        auto record = [&](DeviceContext& context)
        {
            BindTarget(context, target);
            context.SetShader(ShaderStage::Vertex, vs.get());
            context.SetShader(ShaderStage::Pixel, ps.get());
            context.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
            context.Draw(3, 0);
        };
        record(*deferred);
        std::unique_ptr<CommandList> list;
        ASSERT_EQ(deferred->FinishCommandList(&list), Result::Ok);
        auto draw = [&]
        {
            if (path == Path::Replay)
            {
                ASSERT_EQ(immediate.ExecuteCommandList(*list, false), Result::Ok);
            }
            else
            {
                record(immediate);
            }
        };

        draw();  // the layer now remembers its bindings
        const float black[4] = {0, 0, 0, 0};
        immediate.ClearRenderTargetView(target.rtv.get(), black);
        const std::uint64_t errorsBefore = device->Stats().glErrors;
        const std::uint64_t drawsBefore = device->Stats().draws;
        OutsideGlBindsAndDeletes();
        if (path == Path::ImmediateAfterClearState)
        {
            immediate.ClearState();
        }
        draw();

        EXPECT_EQ(device->Stats().draws, drawsBefore + 1);
        const bool drawn = MatchesImage(ReadPixels(*device, *target.texture), 8, 8,
                                        [](uint32_t, uint32_t) {
                                            return Rgba{255, 0, 0, 255};
                                        });
        const bool reported = device->Stats().glErrors > errorsBefore;
        EXPECT_TRUE(drawn || reported) << "the draw was dropped silently";
        if (path != Path::ImmediateWithoutClearState)
        {
            EXPECT_TRUE(drawn);
            EXPECT_EQ(device->Stats().glErrors, errorsBefore) << device->LastGlError();
        }
    }
}

}  // namespace
}  // namespace Kiv::Gpu::Test
