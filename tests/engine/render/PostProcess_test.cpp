// The post-processing passes on the null GPU backend at 1280 x 720: the full-screen passes of the
// ambient-occlusion and bloom chains with their pipelines, inputs, targets, stages and override flags per
// render mode, the fog path's dispatch and anti-aliasing buffer, the plain path of the debug views, and
// the full-screen pass itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FrameTestScene.h"
#include "RenderTestSupport.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

namespace
{

using Kiv::Gpu::CommandType;
using Matrix = CommonUtilities::Matrix4x4<float>;

constexpr std::uint32_t VS = ShaderStageFlags::Vertex;
constexpr std::uint32_t GS = ShaderStageFlags::Geometry;
constexpr std::uint32_t PS = ShaderStageFlags::Pixel;

class PostProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::UseStagedAssets());
        GraphicsEngine::GetInstance().Shutdown();
        ASSERT_TRUE(
            GraphicsEngine::GetInstance().InitializeHeadless(Kiv::Gpu::BackendKind::Null, 1280, 720, false))
            << Kiv::Gpu::LastErrorMessage();
    }
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(graphics.IsInitialized());
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    }
    void TearDown() override { graphics.SetFullscreenPassLog(nullptr); }

    // Records one frame of the test scene, keeping the full-screen passes it asked for.
    const Kiv::Gpu::CommandList& Record(GraphicsCommandList& commands,
                                        std::vector<FullscreenPassCall>& passes)
    {
        RenderTest::FrameScene scene(graphics, 1280, 720);
        graphics.SetFullscreenPassLog(&passes);
        EXPECT_TRUE(graphics.InitCommandList("Post test", commands));
        graphics.RenderFrame(commands, scene.camera, scene.projection, scene.inverseProjection,
                             scene.renderList, {0, 0, 0, 1}, 57.3f);
        commands.Finish();
        graphics.SetFullscreenPassLog(nullptr);
        return *commands.GetRecorded();
    }

    struct Row
    {
        const PipelineState* pipeline;
        const Texture* input;
        std::int32_t inputRegister;
        ScreenTarget target;
        std::uint32_t stages;
        std::uint32_t overrideFlags;
    };

    void ExpectPasses(const std::vector<FullscreenPassCall>& passes, const std::vector<Row>& rows)
    {
        ASSERT_EQ(passes.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const FullscreenPassCall& pass = passes[i];
            const Row& row = rows[i];
            EXPECT_EQ(pass.pipelineState, row.pipeline)
                << "pass " << i << " uses " << pass.pipelineState->name;
            EXPECT_EQ(pass.target, graphics.GetScreenTarget(row.target)) << "pass " << i;
            EXPECT_EQ(pass.input, row.input) << "pass " << i;
            EXPECT_EQ(pass.inputRegister, row.inputRegister) << "pass " << i;
            EXPECT_EQ(pass.stages, row.stages) << "pass " << i;
            EXPECT_EQ(pass.overrideFlags, row.overrideFlags) << "pass " << i;
            EXPECT_FALSE(pass.clearTarget) << "pass " << i;
        }
    }

    Texture* Target(ScreenTarget target) const { return graphics.GetScreenTarget(target); }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(PostProcess, ChainsByRenderMode)
{
    using P = BuiltInPipeline;
    using T = ScreenTarget;
    const auto state = [this](auto pipeline) { return &graphics.GetPipelineState(pipeline); };
    // The ambient occlusion ends in "halfTex", where the lighting reads it.
    const std::vector<Row> ambientOcclusion = {
        {state(P::Ssao), graphics.GetBlueNoiseTexture(), 96, T::Half, GS | PS, 32},
        {state(P::Resampler), Target(T::Half), 0, T::QuarterA, PS, 32},
        {state(P::GaussianBlur), Target(T::QuarterA), 0, T::QuarterB, VS | PS, 32},
        {state(P::GaussianBlur), Target(T::QuarterB), 0, T::QuarterA, VS | PS, 32},
        {state(P::Resampler), Target(T::QuarterA), 0, T::Half, PS, 34},
    };
    // The bright part straight into "halfTex", and the blur ends there, where the tone mapping reads it.
    const std::vector<Row> bloom = {
        {state(PipelineVariant::BrightDownsample), Target(T::Hdr), 0, T::Half, PS, 32},
        {state(P::Resampler), Target(T::Half), 0, T::QuarterA, PS, 32},
        {state(P::GaussianBlur), Target(T::QuarterA), 0, T::QuarterB, PS, 48},
        {state(P::GaussianBlur), Target(T::QuarterB), 0, T::QuarterA, PS, 48},
        {state(P::Resampler), Target(T::QuarterA), 0, T::Half, PS, 32},
    };
    std::vector<Row> normal = ambientOcclusion;
    normal.insert(normal.end(), bloom.begin(), bloom.end());

    for (const std::int32_t mode : {0, 1, 4, 9, 10})
    {
        graphics.CycleDebugRenderMode(mode - graphics.GetDebugRenderMode());
        GraphicsCommandList commands;
        std::vector<FullscreenPassCall> passes;
        Record(commands, passes);
        SCOPED_TRACE(mode);
        ExpectPasses(passes, mode == 0 ? normal : ambientOcclusion);
    }
}

TEST_F(PostProcess, BloomBufferPerBlurAndTheirParameters)
{
    GraphicsCommandList commands;
    std::vector<FullscreenPassCall> passes;
    const Kiv::Gpu::CommandList& list = Record(commands, passes);
    const Kiv::Gpu::Object* bloom = graphics.GetConstantBuffer(ConstantBufferSlot::Bloom)->buffer.get();
    std::vector<BloomRecord> uploads;
    for (const Kiv::Gpu::Command& c : list.Commands())
    {
        if (c.type == CommandType::UpdateBuffer && c.object == bloom)
        {
            ASSERT_EQ(c.b, sizeof(BloomRecord));
            BloomRecord record;
            std::memcpy(&record, c.data, sizeof(record));
            uploads.push_back(record);
        }
    }
    // Two blurs of the ambient occlusion, then the bloom chain's record and its two blurs.
    ASSERT_EQ(uploads.size(), 5u);
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float bloomParameters[3] = {0.15f, 1.0f, 1.1f};
    const std::int32_t steps[5] = {0, 1, 0, 0, 1};
    for (std::size_t i = 0; i < uploads.size(); ++i)
    {
        EXPECT_EQ(uploads[i].blurStep, steps[i]) << i;
        const float* expected = i < 2 ? none : bloomParameters;
        for (int p = 0; p < 3; ++p)
        {
            EXPECT_FLOAT_EQ(uploads[i].parameters[p], expected[p]) << i;
        }
    }
}

TEST_F(PostProcess, FogPathDrawsTheFogAtHalfSizeAndAntiAliasesIntoTheBackBuffer)
{
    GraphicsCommandList commands;
    std::vector<FullscreenPassCall> passes;
    const Kiv::Gpu::CommandList& list = Record(commands, passes);
    // The fog target is half of 1280 x 720 each way, 640 x 360, drawn whole by one full-screen pixel pass
    // (the rasteriser shades it faster than a compute dispatch of the same shading), with the scene at
    // register 0 and the fog noise at 1, both unbound after it.
    const Texture* fog = Target(ScreenTarget::HalfResVolumetric);
    EXPECT_EQ(fog->viewport.width, 640.0f);
    EXPECT_EQ(fog->viewport.height, 360.0f);
    EXPECT_EQ(RenderTest::FindCommand(list, CommandType::Dispatch), nullptr);
    const auto& all = list.Commands();
    std::size_t fogTarget = all.size();
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (all[i].type == CommandType::SetRenderTargets && all[i].count == 1 &&
            static_cast<Kiv::Gpu::RenderTargetView* const*>(all[i].data)[0] == fog->renderTargetView.get())
        {
            fogTarget = i;
        }
    }
    ASSERT_LT(fogTarget, all.size());
    std::size_t draw = fogTarget;
    std::vector<const Kiv::Gpu::Command*> shaders;
    std::vector<const Kiv::Gpu::Command*> binds;
    while (draw < all.size() && all[draw].type != CommandType::Draw)
    {
        if (all[draw].type == CommandType::SetShader)
        {
            shaders.push_back(&all[draw]);
        }
        if (all[draw].type == CommandType::SetShaderResources)
        {
            binds.push_back(&all[draw]);
        }
        ++draw;
    }
    ASSERT_LT(draw, all.size());
    EXPECT_EQ(all[draw].a, 4u);
    // The test scene has no fog volume: the fog without the volume loop.
    const PipelineState& fogState = graphics.GetPipelineState(PipelineVariant::VolumetricFogNoVolumes);
    ASSERT_NE(fogState.pixelShader, graphics.GetPipelineState(BuiltInPipeline::VolumetricFog).pixelShader);
    bool pixelShaderSet = false;
    for (const Kiv::Gpu::Command* c : shaders)
    {
        if (c->stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
        {
            pixelShaderSet = true;
            EXPECT_EQ(c->object, fogState.pixelShader.get());
        }
    }
    EXPECT_TRUE(pixelShaderSet);
    ASSERT_EQ(binds.size(), 2u);
    const auto* scene = static_cast<Kiv::Gpu::ShaderResourceView* const*>(binds[0]->data);
    const auto* noise = static_cast<Kiv::Gpu::ShaderResourceView* const*>(binds[1]->data);
    EXPECT_EQ(binds[0]->start, 0u);
    EXPECT_EQ(scene[0], Target(ScreenTarget::Hdr)->shaderResourceView.get());
    EXPECT_EQ(binds[1]->start, 1u);
    EXPECT_NE(noise[0], nullptr);
    ASSERT_LT(draw + 1, all.size());
    EXPECT_EQ(all[draw + 1].type, CommandType::SetShaderResources);
    EXPECT_EQ(all[draw + 1].start, 0u);
    EXPECT_EQ(all[draw + 1].count, 2u);

    const Kiv::Gpu::Object* fxaa = graphics.GetConstantBuffer(ConstantBufferSlot::Fxaa)->buffer.get();
    const Kiv::Gpu::Command* upload = nullptr;
    for (const Kiv::Gpu::Command& c : list.Commands())
    {
        upload = c.type == CommandType::UpdateBuffer && c.object == fxaa ? &c : upload;
    }
    ASSERT_NE(upload, nullptr);
    ASSERT_EQ(upload->b, sizeof(FxaaRecord));
    float values[4];
    std::memcpy(values, upload->data, sizeof(values));
    EXPECT_FLOAT_EQ(values[0], 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(values[1], 1.0f / 720.0f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 0.0f);

    // The tone mapping reads the scene, the (not yet set) grading table, the fog at its own size, the speed
    // lines and the bloom's blur in "halfTex" (unbound after it); its target is the flip-flop buffer, which
    // the anti-aliasing reads into the back buffer.
    std::vector<const Kiv::Gpu::Command*> bindsAtZero;
    for (const Kiv::Gpu::Command& c : list.Commands())
    {
        if (c.type == CommandType::SetShaderResources && c.start == 0 && c.count == 5 &&
            c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
        {
            bindsAtZero.push_back(&c);
        }
    }
    ASSERT_EQ(bindsAtZero.size(), 1u);
    const auto* views = static_cast<Kiv::Gpu::ShaderResourceView* const*>(bindsAtZero[0]->data);
    EXPECT_EQ(views[0], Target(ScreenTarget::Hdr)->shaderResourceView.get());
    EXPECT_EQ(views[1], nullptr);
    EXPECT_EQ(views[2], fog->shaderResourceView.get());
    EXPECT_EQ(views[4], Target(ScreenTarget::Half)->shaderResourceView.get());
    const auto bind = static_cast<std::size_t>(bindsAtZero[0] - all.data());
    bool unbound = false;
    for (std::size_t i = bind + 1; i < all.size() && !unbound; ++i)
    {
        unbound = all[i].type == CommandType::SetShaderResources && all[i].start == 4 && all[i].count == 1 &&
                  static_cast<Kiv::Gpu::ShaderResourceView* const*>(all[i].data)[0] == nullptr;
    }
    EXPECT_TRUE(unbound);
}

TEST_F(PostProcess, DebugViewsToneMapStraightIntoTheBackBufferWithAnEmptyFogSlot)
{
    graphics.CycleDebugRenderMode(2);
    GraphicsCommandList commands;
    std::vector<FullscreenPassCall> passes;
    const Kiv::Gpu::CommandList& list = Record(commands, passes);
    EXPECT_EQ(RenderTest::FindCommand(list, CommandType::Dispatch), nullptr);
    const Kiv::Gpu::Command* toneMappingInputs = nullptr;
    for (const Kiv::Gpu::Command& c : list.Commands())
    {
        if (c.type == CommandType::SetShaderResources && c.start == 0 && c.count == 5)
        {
            toneMappingInputs = &c;
        }
    }
    ASSERT_NE(toneMappingInputs, nullptr);
    const auto* views = static_cast<Kiv::Gpu::ShaderResourceView* const*>(toneMappingInputs->data);
    EXPECT_EQ(views[0], Target(ScreenTarget::Hdr)->shaderResourceView.get());
    EXPECT_EQ(views[2], nullptr);
    EXPECT_EQ(views[4], nullptr);  // no bloom: "halfTex" holds the ambient occlusion
}

TEST_F(PostProcess, FullscreenPassClearsOnlyWithoutInputsAndSkipsAMissingTarget)
{
    const PipelineState& state = graphics.GetPipelineState(BuiltInPipeline::Resampler);
    Texture* target = Target(ScreenTarget::Half);
    const Texture* inputTextures[2] = {Target(ScreenTarget::Hdr), Target(ScreenTarget::Luminance)};
    const FullscreenInput groups[3] = {{inputTextures, 2, 4}, {inputTextures, 0, 9}, {inputTextures, -3, 12}};
    struct Case
    {
        const char* name;
        Texture* target;
        const FullscreenInput* inputs;
        std::int32_t count;
        bool clear;
        std::vector<CommandType> expected;
    };
    using C = CommandType;
    const std::vector<Case> cases = {
        {"no target", nullptr, groups, 1, true, {}},
        {"no inputs, clear",
         target,
         nullptr,
         0,
         true,
         {C::SetRenderTargets, C::ClearRenderTargetView, C::SetRenderTargets, C::Draw}},
        {"no inputs", target, nullptr, 0, false, {C::SetRenderTargets, C::Draw}},
        // Groups of zero or fewer textures bind nothing; the others bind and unbind around the draw.
        {"inputs, clear",
         target,
         groups,
         3,
         true,
         {C::SetRenderTargets, C::SetShaderResources, C::Draw, C::SetShaderResources}},
        {"empty groups only", target, groups + 1, 2, true, {C::SetRenderTargets, C::Draw}},
    };
    for (const Case& c : cases)
    {
        GraphicsCommandList commands;
        ASSERT_TRUE(graphics.InitCommandList("Pass test", commands));
        graphics.DrawFullscreenPass(commands, c.name, state, c.target, c.inputs, c.count, PS, 0, c.clear);
        commands.Finish();
        std::vector<CommandType> types;
        for (const CommandType type : RenderTest::CommandTypes(*commands.GetRecorded()))
        {
            if (type == C::SetRenderTargets || type == C::ClearRenderTargetView || type == C::Draw ||
                type == C::SetShaderResources)
            {
                types.push_back(type);
            }
        }
        EXPECT_EQ(types, c.expected) << c.name;
    }
}

}  // namespace
