// Shaders made from the same source share one GL program; it lives as long as any of them.
#include <glad/gl.h>
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

const char* const GreenPs = R"(#version 450 core
layout(location = 0) out vec4 color;
void main() { color = vec4(0.0, 1.0, 0.0, 1.0); }
)";

// Draws the full-screen triangle with the pixel shader into an 4x4 target and returns its first pixel.
Rgba DrawWith(Device& device, Shader& vs, Shader& ps)
{
    DeviceContext& ctx = device.ImmediateContext();
    Target target = MakeTarget(device, 4, 4);
    BindTarget(ctx, target);
    ctx.SetShader(ShaderStage::Vertex, &vs);
    ctx.SetShader(ShaderStage::Pixel, &ps);
    ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    ctx.Draw(3, 0);
    const Rgba pixel = PixelAt(ReadPixels(device, *target.texture), 4, 0, 0);
    ctx.ClearState();  // the context holds what is bound
    return pixel;
}

// GL deletes a program still set in a pipeline only once it leaves it, so the check is whether it is flagged.
bool FlaggedForDeletion(uint32_t program)
{
    GLint deleted = GL_FALSE;
    glGetProgramiv(program, GL_DELETE_STATUS, &deleted);
    return glIsProgram(program) == GL_FALSE || deleted == GL_TRUE;
}

TEST(GpuProgramSharing, OneProgramPerSourceKeptUntilItsLastShaderIsReleased)
{
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    auto red = MakeShader(*device, ShaderStage::Pixel, RedPs);
    auto redAgain = MakeShader(*device, ShaderStage::Pixel, RedPs);
    auto green = MakeShader(*device, ShaderStage::Pixel, GreenPs);
    ASSERT_TRUE(vs && red && redAgain && green);
    const uint32_t program = red->backendName;
    ASSERT_NE(program, 0u);
    EXPECT_EQ(redAgain->backendName, program);
    EXPECT_NE(green->backendName, program);
    EXPECT_NE(vs->backendName, program);

    // Drawing with one twin, then the other, then the other source: each draw shows its own shader.
    EXPECT_EQ(DrawWith(*device, *vs, *red), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(DrawWith(*device, *vs, *green), (Rgba{0, 255, 0, 255}));

    // The first shader gone, its twin still draws with the program.
    red.reset();
    EXPECT_FALSE(FlaggedForDeletion(program));
    EXPECT_EQ(DrawWith(*device, *vs, *redAgain), (Rgba{255, 0, 0, 255}));

    // The last one gone, the program is deleted; a new shader of that source links a working one again.
    redAgain.reset();
    EXPECT_TRUE(FlaggedForDeletion(program));
    auto redNew = MakeShader(*device, ShaderStage::Pixel, RedPs);
    ASSERT_TRUE(redNew);
    EXPECT_NE(redNew->backendName, 0u);
    EXPECT_EQ(DrawWith(*device, *vs, *redNew), (Rgba{255, 0, 0, 255}));
}

TEST(GpuProgramSharing, TheSameSourceInAnotherStageOrWithOtherBindingsIsNotShared)
{
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // One declaration valid in both stages: a uniform block only.
    const char* const blockOnly = R"(#version 450 core
layout(std140, binding = 0) uniform Tint { vec4 tint; };
void main() {}
)";
    auto asVertex = MakeShader(*device, ShaderStage::Vertex, blockOnly);
    auto asCompute = MakeShader(*device, ShaderStage::Compute, R"(#version 450 core
layout(local_size_x = 1) in;
layout(std140, binding = 0) uniform Tint { vec4 tint; };
void main() {}
)");
    ASSERT_TRUE(asVertex && asCompute);
    EXPECT_NE(asVertex->backendName, asCompute->backendName);

    // The same GLSL with its register table given by a loader: another register is another program set-up.
    ShaderSource first;
    first.glsl = RedPs;
    first.hasReflection = true;
    first.reflection.constantBuffers.push_back({"Tint", 0});
    ShaderSource second = first;
    second.reflection.constantBuffers[0].reg = 3;
    std::shared_ptr<Shader> a;
    std::shared_ptr<Shader> b;
    std::shared_ptr<Shader> c;
    ASSERT_EQ(device->CreateShader(ShaderStage::Pixel, first, &a), Result::Ok) << LastErrorMessage();
    ASSERT_EQ(device->CreateShader(ShaderStage::Pixel, second, &b), Result::Ok) << LastErrorMessage();
    ASSERT_EQ(device->CreateShader(ShaderStage::Pixel, first, &c), Result::Ok) << LastErrorMessage();
    EXPECT_NE(a->backendName, b->backendName);
    EXPECT_EQ(a->backendName, c->backendName);
}

}  // namespace
}  // namespace Kiv::Gpu::Test
