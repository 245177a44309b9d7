// The post-processing passes on the null GPU backend at 1280 x 720: the full-screen passes of the
// ambient-occlusion and bloom chains with their pipelines, inputs, targets, stages and override flags per
// render mode, the fog path's dispatch and anti-aliasing buffer, the plain path of the debug views, and
// the full-screen pass itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FrameTestScene.h"
#include "RenderTestSupport.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GBuffer.h"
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
    void TearDown() override
    {
        graphics.SetFullscreenPassLog(nullptr);
        graphics.SetFrameFolds(FrameFold::All);
    }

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

    // The ambient-occlusion chain into "halfTex": the occlusion at half size, blurred at a quarter.
    std::vector<Row> AmbientOcclusionRows() const
    {
        using P = BuiltInPipeline;
        using T = ScreenTarget;
        const auto state = [this](P pipeline) { return &graphics.GetPipelineState(pipeline); };
        return {
            {state(P::Ssao), graphics.GetBlueNoiseTexture(), 96, T::Half, GS | PS, 32},
            {state(P::Resampler), Target(T::Half), 0, T::QuarterA, PS, 32},
            {state(P::GaussianBlur), Target(T::QuarterA), 0, T::QuarterB, VS | PS, 32},
            {state(P::GaussianBlur), Target(T::QuarterB), 0, T::QuarterA, VS | PS, 32},
            {state(P::Resampler), Target(T::QuarterA), 0, T::Half, PS, 34},
        };
    }

    // The bloom's blur of the bright part in "halfTex", at a quarter of the size and back into "halfTex".
    std::vector<Row> BloomBlurRows() const
    {
        using P = BuiltInPipeline;
        using T = ScreenTarget;
        const auto state = [this](P pipeline) { return &graphics.GetPipelineState(pipeline); };
        return {
            {state(P::Resampler), Target(T::Half), 0, T::QuarterA, PS, 32},
            {state(P::GaussianBlur), Target(T::QuarterA), 0, T::QuarterB, PS, 48},
            {state(P::GaussianBlur), Target(T::QuarterB), 0, T::QuarterA, PS, 48},
            {state(P::Resampler), Target(T::QuarterA), 0, T::Half, PS, 32},
        };
    }

    // The normal view draws the ambient occlusion and the bloom, the debug views the ambient occlusion alone.
    void ExpectChainsPerRenderMode(const std::vector<Row>& ambientOcclusion, const std::vector<Row>& bloom)
    {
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

    Texture* Target(ScreenTarget target) const { return graphics.GetScreenTarget(target); }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(PostProcess, ChainsByRenderMode)
{
    // The ambient occlusion ends in "halfTex", where the lighting reads it. The bright part goes straight
    // into "halfTex", and the blur ends there, where the tone mapping reads it.
    std::vector<Row> bloom = {
        {&graphics.GetPipelineState(PipelineVariant::BrightDownsample), Target(ScreenTarget::Hdr), 0,
         ScreenTarget::Half, PS, 32},
    };
    const std::vector<Row> blur = BloomBlurRows();
    bloom.insert(bloom.end(), blur.begin(), blur.end());
    ExpectChainsPerRenderMode(AmbientOcclusionRows(), bloom);
}

// Every step in passes of its own: the ambient occlusion ends with its copy to "LuminanceTex", and the bloom
// takes eight passes, the last adding the blur onto the lit scene.
TEST_F(PostProcess, SeparatePassesByRenderMode)
{
    using P = BuiltInPipeline;
    using T = ScreenTarget;
    const auto state = [this](P pipeline) { return &graphics.GetPipelineState(pipeline); };
    std::vector<Row> ambientOcclusion = AmbientOcclusionRows();
    ambientOcclusion.push_back({state(P::Resampler), Target(T::Half), 0, T::Luminance, PS, 32});
    std::vector<Row> bloom = {
        {state(P::Luminance), Target(T::Hdr), 0, T::Luminance, PS, 32},
        {state(P::Resampler), Target(T::Luminance), 0, T::Half, PS, 32},
    };
    const std::vector<Row> blur = BloomBlurRows();
    bloom.insert(bloom.end(), blur.begin(), blur.end());
    bloom.push_back({state(P::Resampler), Target(T::Half), 0, T::Luminance, PS, 32});
    bloom.push_back({state(P::Combine), Target(T::Luminance), 0, T::Hdr, PS, 96});
    graphics.SetFrameFolds(FrameFold::None);
    ExpectChainsPerRenderMode(ambientOcclusion, bloom);
}

// Every step in passes of its own: the fog is dispatched into its half-size target, one group per 32 x 32
// pixels and one more each way, scaled up to the frame's size by the resampler, and the tone mapping reads
// that with no bloom of its own to add (the chain has added it to the lit scene).
TEST_F(PostProcess, SeparatePassesDispatchTheFogAndScaleItUp)
{
    graphics.SetFrameFolds(FrameFold::None);
    GraphicsCommandList commands;
    std::vector<FullscreenPassCall> passes;
    const Kiv::Gpu::CommandList& list = Record(commands, passes);
    const auto& all = list.Commands();
    const Kiv::Gpu::Command* dispatch = RenderTest::FindCommand(list, CommandType::Dispatch);
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(dispatch->a, 1280u / 32u + 1u);
    EXPECT_EQ(dispatch->b, 720u / 32u + 1u);
    EXPECT_EQ(dispatch->c, 1u);
    const auto at = static_cast<std::size_t>(dispatch - all.data());
    // The half-size target is the unordered view of the dispatch, and free again after it.
    const Texture* fog = Target(ScreenTarget::HalfResVolumetric);
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 1, all.size());
    std::size_t uav = at;
    while (uav > 0 && all[uav].type != CommandType::SetUnorderedAccessViews)
    {
        --uav;
    }
    ASSERT_EQ(all[uav].type, CommandType::SetUnorderedAccessViews);
    EXPECT_EQ(static_cast<Kiv::Gpu::UnorderedAccessView* const*>(all[uav].data)[0],
              fog->unorderedAccessView.get());
    EXPECT_EQ(all[at + 1].type, CommandType::SetUnorderedAccessViews);
    EXPECT_EQ(static_cast<Kiv::Gpu::UnorderedAccessView* const*>(all[at + 1].data)[0], nullptr);
    // The next draw scales it up into "UpsampledVolumetricTex" with the resampler, reading it at register 0.
    const PipelineState& resampler = graphics.GetPipelineState(BuiltInPipeline::Resampler);
    const Texture* upsampled = Target(ScreenTarget::UpsampledVolumetric);
    const Kiv::Gpu::Object* target = nullptr;
    const Kiv::Gpu::Object* pixelShader = nullptr;
    const Kiv::Gpu::Object* input = nullptr;
    std::size_t draw = at + 1;
    for (; draw < all.size() && all[draw].type != CommandType::Draw; ++draw)
    {
        const Kiv::Gpu::Command& c = all[draw];
        if (c.type == CommandType::SetRenderTargets && c.count == 1)
        {
            target = static_cast<Kiv::Gpu::RenderTargetView* const*>(c.data)[0];
        }
        if (c.type == CommandType::SetShader &&
            c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
        {
            pixelShader = c.object;
        }
        if (c.type == CommandType::SetShaderResources && c.start == 0 && c.count == 1 &&
            c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
        {
            input = static_cast<Kiv::Gpu::ShaderResourceView* const*>(c.data)[0];
        }
    }
    ASSERT_LT(draw, all.size());
    EXPECT_EQ(target, upsampled->renderTargetView.get());
    EXPECT_EQ(pixelShader, resampler.pixelShader.get());
    EXPECT_EQ(input, fog->shaderResourceView.get());
    // The tone mapping reads the scaled-up fog and no bloom.
    const Kiv::Gpu::Command* toneMappingInputs = nullptr;
    for (std::size_t i = draw; i < all.size(); ++i)
    {
        if (all[i].type == CommandType::SetShaderResources && all[i].start == 0 && all[i].count == 5)
        {
            toneMappingInputs = &all[i];
        }
    }
    ASSERT_NE(toneMappingInputs, nullptr);
    const auto* views = static_cast<Kiv::Gpu::ShaderResourceView* const*>(toneMappingInputs->data);
    EXPECT_EQ(views[0], Target(ScreenTarget::Hdr)->shaderResourceView.get());
    EXPECT_EQ(views[2], upsampled->shaderResourceView.get());
    EXPECT_EQ(views[4], nullptr);
}

// The frame's colour clears in order: every step in passes of its own clears eleven targets (the G-buffer's
// seven among them) at its start, "HDRTex" again before the lights and the flip-flop target before the tone
// mapping; the folded frame clears only the G-buffer's world position and object ids (the sun first, the
// sky and the sun's pass write all of "HDRTex").
TEST_F(PostProcess, ColourClearsByFolds)
{
    const GBuffer& gbuffer = *graphics.GetGBuffer();
    const auto view = [this](ScreenTarget target) -> const Kiv::Gpu::Object*
    { return Target(target)->renderTargetView.get(); };
    using T = ScreenTarget;
    std::vector<const Kiv::Gpu::Object*> separate = {
        view(T::Hdr),       view(T::HdrDebug),   graphics.GetBackBuffer().renderTargetView.get(),
        view(T::Luminance), view(T::SceneDepth), view(T::Uav)};
    for (const GBuffer::Target& target : gbuffer.targets)
    {
        separate.push_back(target.renderTargetView.get());
    }
    separate.insert(separate.end(), {view(T::PlayerSilhouette), view(T::ObjectId), view(T::SubObjectId),
                                     view(T::Hdr), view(T::FlipFlopBackBuffer)});
    const std::vector<const Kiv::Gpu::Object*> folded = {gbuffer.targets[5].renderTargetView.get(),
                                                         gbuffer.targets[6].renderTargetView.get()};
    for (const auto& [folds, expected] :
         {std::pair(FrameFold::None, separate), std::pair(FrameFold::All, folded)})
    {
        SCOPED_TRACE(folds);
        graphics.SetFrameFolds(folds);
        std::vector<const Kiv::Gpu::Object*> cleared;
        // The second frame: the first after a start also clears the targets no pass draws.
        for (int frame = 0; frame < 2; ++frame)
        {
            GraphicsCommandList commands;
            std::vector<FullscreenPassCall> passes;
            cleared.clear();
            for (const Kiv::Gpu::Command& c : Record(commands, passes).Commands())
            {
                if (c.type == CommandType::ClearRenderTargetView)
                {
                    cleared.push_back(c.object);
                }
            }
        }
        EXPECT_EQ(cleared, expected);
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
