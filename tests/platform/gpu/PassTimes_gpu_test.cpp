// The per-pass profile: each draw and clear is timed under the innermost annotation and the pipeline set
// before it (the "Set PSO: " marker), and counts its operations and the vertices it draws.
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"
#include "platform/gpu/PassTimes.h"

namespace Kiv::Gpu::Test
{
namespace
{

TEST(GpuPassTimes, OperationsAreKeyedByAnnotationAndPipelineAndCountTheirVertices)
{
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    DeviceContext& ctx = device->ImmediateContext();
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    auto ps = MakeShader(*device, ShaderStage::Pixel, RedPs);
    Target target = MakeTarget(*device, 8, 8);
    BindTarget(ctx, target);
    ctx.SetShader(ShaderStage::Vertex, vs.get());
    ctx.SetShader(ShaderStage::Pixel, ps.get());
    ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);

    PassTimes times;
    device->SetPassTimes(&times);
    ctx.BeginEvent("Render Things");
    const float black[4] = {0, 0, 0, 0};
    ctx.ClearRenderTargetView(target.rtv.get(), black);
    ctx.SetMarker("Set PSO: Things_PSO");
    ctx.SetMarker("Set Blend State");  // a part of the pipeline: the key keeps the pipeline's name
    ctx.Draw(3, 0);
    ctx.DrawInstanced(3, 4, 0, 0);
    ctx.EndEvent();
    ctx.SetMarker("Loose marker");
    ctx.Draw(6, 0);
    device->SetPassTimes(nullptr);
    ctx.Draw(3, 0);  // not timed any more

    struct Expected
    {
        const char* key;
        uint64_t operations;
        uint64_t vertices;
    };
    const Expected expected[] = {
        {"Render Things / clear", 1, 0},
        {"Render Things / Things_PSO", 2, 3 + 3 * 4},
        {"(frame) / Loose marker", 1, 6},
    };
    EXPECT_EQ(times.size(), std::size(expected));
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.key);
        const auto found = times.find(e.key);
        ASSERT_NE(found, times.end());
        EXPECT_EQ(found->second.operations, e.operations);
        EXPECT_EQ(found->second.vertices, e.vertices);
        EXPECT_GT(found->second.milliseconds, 0.0);
    }
}

}  // namespace
}  // namespace Kiv::Gpu::Test
