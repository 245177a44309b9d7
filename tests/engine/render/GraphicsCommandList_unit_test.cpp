// Command lists and pipeline states recorded on the null backend: what each call binds, in which order,
// and what a finished list refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TestShaderSources.h"
#include "engine/render/AnnotationText.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineState.h"
#include "engine/render/Sampler.h"
#include "engine/render/ShaderStageFlags.h"

namespace
{

using Kiv::Gpu::CommandType;
using Kiv::GpuShader::HlslStage;
using RenderTest::CommandTypes;
using RenderTest::FindCommand;
using RenderTest::Markers;

// The stage enumerators as plain integers, so they compare directly with the stage stored in a
// command and can go into the std::vector<int> lists of stages the tests build.
constexpr int Vs = static_cast<int>(Kiv::Gpu::ShaderStage::Vertex);
constexpr int Ps = static_cast<int>(Kiv::Gpu::ShaderStage::Pixel);
constexpr int Gs = static_cast<int>(Kiv::Gpu::ShaderStage::Geometry);
constexpr int Cs = static_cast<int>(Kiv::Gpu::ShaderStage::Compute);

// Shared set-up for the tests below. GoogleTest builds a new fixture object for each test, so each
// one starts with its own device and an open, empty list, while the compiled shader bytes are
// static and shared. The usual path is Desc, CreatePipelineState, calls on the list, then Finish
// to read back the commands. ReleaseRecorded has to come between two recordings in the same test.
class CommandListTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the four shaders are compiled a single time
    // instead of once per test.
    static void SetUpTestSuite()
    {
        vs = new std::vector<std::uint8_t>(RenderTest::CompileHlsl(RenderTest::ColourVs, HlslStage::Vertex));
        ps = new std::vector<std::uint8_t>(RenderTest::CompileHlsl(RenderTest::ColourPs, HlslStage::Pixel));
        gs = new std::vector<std::uint8_t>(RenderTest::CompileHlsl(RenderTest::PassGs, HlslStage::Geometry));
        cs = new std::vector<std::uint8_t>(RenderTest::CompileHlsl(RenderTest::FillCs, HlslStage::Compute));
    }
    // Runs after the last test. The bytes must live that long because the descriptions made by
    // Desc point into these vectors.
    static void TearDownTestSuite()
    {
        delete vs;
        delete ps;
        delete gs;
        delete cs;
    }

    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a device or
    // list that did not open. InitCommandList leaves the list recording, which is why tests can
    // issue commands straight away.
    void SetUp() override
    {
        ASSERT_TRUE(gpu.initialized);
        ASSERT_TRUE(gpu.device.InitCommandList("TestList", list));
    }

    // Builds a description with vertex and pixel shaders, plus geometry and compute shaders on
    // request. Each stage entry holds a pointer and a size taken from the static vectors, so
    // nothing is compiled here. Callers change single fields or stages afterwards to get their
    // variant.
    static CompiledPipelineDesc Desc(const std::string& name, bool withGeometry, bool withCompute = false)
    {
        CompiledPipelineDesc desc;
        desc.name = name;
        desc.stages[CompiledPipelineDesc::VertexStage] = {vs->data(), vs->size(), "ColourVs"};
        desc.stages[CompiledPipelineDesc::PixelStage] = {ps->data(), ps->size(), "ColourPs"};
        // A stage that is not asked for keeps its default entry, which the tests use as "this
        // description has no shader for that stage".
        if (withGeometry)
        {
            desc.stages[CompiledPipelineDesc::GeometryStage] = {gs->data(), gs->size(), "PassGs"};
        }
        if (withCompute)
        {
            desc.stages[CompiledPipelineDesc::ComputeStage] = {cs->data(), cs->size(), "FillCs"};
        }
        // These elements have to match the inputs of the vertex shader. ColourVs accepts them;
        // pairing them with ForeignInputVs is how a later test makes the input layout fail.
        desc.inputElements.assign(MeshInputLayout.begin(), MeshInputLayout.end());
        desc.topology = 4;
        return desc;
    }

    // Closes the recording and returns it for inspection. It uses EXPECT_NE because the ASSERT
    // macros need a function returning void. The reference is to the list's own recording, so read
    // it before the next ReleaseRecorded.
    const Kiv::Gpu::CommandList& Finish()
    {
        list.Finish();
        EXPECT_NE(list.GetRecorded(), nullptr);
        return *list.GetRecorded();
    }

    // Static because a fixture object lives for one test only, while these bytes must serve the
    // whole suite.
    static std::vector<std::uint8_t>* vs;
    static std::vector<std::uint8_t>* ps;
    static std::vector<std::uint8_t>* gs;
    static std::vector<std::uint8_t>* cs;
    // Declared before the list, so the list is destroyed first and the device outlives it.
    RenderTest::HeadlessDevice gpu{Kiv::Gpu::BackendKind::Null};
    GraphicsCommandList list;
};
std::vector<std::uint8_t>* CommandListTest::vs = nullptr;
std::vector<std::uint8_t>* CommandListTest::ps = nullptr;
std::vector<std::uint8_t>* CommandListTest::gs = nullptr;
std::vector<std::uint8_t>* CommandListTest::cs = nullptr;

TEST_F(CommandListTest, PipelineStateBindsItsPartsInOrderWithTheOverridesParts)
{
    // The material has a geometry shader but no compute shader, so its own value for the compute
    // stage is null.
    PipelineState material;
    ASSERT_TRUE(gpu.device.CreatePipelineState(Desc("Material_PSO", true), material));
    // The override fills all four stages and uses other modes and another topology than the
    // material. A topology of 5 in the recording would show that the override leaked into a part
    // it must not touch.
    CompiledPipelineDesc overrideDesc = Desc("Override_PSO", true, true);
    overrideDesc.rasterizerMode = RasterizerMode::NoCulling;
    overrideDesc.blendMode = BlendMode::Additive;
    overrideDesc.depthStencilMode = DepthStencilMode::Off;
    overrideDesc.topology = 5;
    PipelineState overrider;
    ASSERT_TRUE(gpu.device.CreatePipelineState(overrideDesc, overrider));
    // The checks below tell the two states apart by object address. Both are built from the same
    // bytes, so this makes sure the device did not hand out one shared vertex shader.
    ASSERT_NE(material.vertexShader, overrider.vertexShader);

    struct Case
    {
        // A sum of override bits, as the checks below use them: 2 vertex, 4 geometry, 16
        // rasterizer, 32 pixel, 64 blend, 128 depth, 256 compute. For example 52 = 4 + 16 + 32 and
        // 38 = 2 + 4 + 32.
        std::uint32_t flags;
        // The marker texts expected for these flags. The first one names the material even where
        // parts come from the override.
        std::vector<std::string> markers;
    };
    const std::vector<Case> cases = {
        {0, {"Set PSO: Material_PSO", "Set Blend State", "Set Depth State"}},
        {48, {"Set PSO: Material_PSO", "Set Blend State", "Set Depth State"}},  // rasterizer, pixel shader
        {52, {"Set PSO: Material_PSO", "Set Blend State", "Set Depth State"}},  // and geometry shader
        {38, {"Set PSO: Material_PSO", "Set Blend State", "Set Depth State"}},  // vertex, geometry, pixel
        {64 | 128, {"Set PSO: Material_PSO"}},  // blend and depth from the override: no markers for them
        {256, {"Set PSO: Material_PSO", "Set Blend State", "Set Depth State"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Finish closed the list in the previous pass, and a closed list refuses commands, so it
        // is reopened first. On the first pass nothing has been recorded and the call leaves the
        // list usable.
        list.ReleaseRecorded();
        // Set before SetPipelineState, because the choice between own part and override part shows
        // up in the commands which that call records.
        list.SetPipelineOverride(overrider, c.flags);
        // With flags 0 there is no bit to ask about, so the second half of the condition accepts
        // either answer.
        EXPECT_TRUE(list.IsOverridden(c.flags) || c.flags == 0);
        list.SetPipelineState(material);
        const Kiv::Gpu::CommandList& recorded = Finish();

        // The order is the same for each case, since flags change which object is bound and not
        // whether a command is recorded. The compute shader comes after the rasterizer state,
        // apart from the other three, and its command is there even when the object is null.
        const std::vector<CommandType> expectedOrder = {CommandType::SetShader,
                                                        CommandType::SetShader,
                                                        CommandType::SetShader,
                                                        CommandType::SetRasterizerState,
                                                        CommandType::SetShader,
                                                        CommandType::SetBlendState,
                                                        CommandType::SetDepthStencilState,
                                                        CommandType::SetInputLayout,
                                                        CommandType::SetTopology};
        EXPECT_EQ(CommandTypes(recorded), expectedOrder);
        EXPECT_EQ(Markers(recorded), c.markers);

        // Picks the object a command should hold: the override's if the bit is set, otherwise the
        // material's. With flags 52, bit 4 gives the override's geometry shader, while bit 2 is
        // not in 52 and gives the material's vertex shader. Returning const void* lets one lambda
        // serve shaders and state objects alike.
        auto expect = [&](std::uint32_t bit, const auto& own, const auto& over)
        { return (c.flags & bit) != 0 ? static_cast<const void*>(over.get()) : own.get(); };
        const auto& commands = recorded.Commands();
        // Gathers the SetShader commands in recorded order, so that position, stage and object can
        // be checked together.
        std::vector<const Kiv::Gpu::Command*> shaders;
        for (const auto& command : commands)
        {
            if (command.type == CommandType::SetShader)
            {
                shaders.push_back(&command);
            }
        }
        // Fatal, because the lines below index four entries.
        ASSERT_EQ(shaders.size(), 4u);
        EXPECT_EQ(shaders[0]->stage, Vs);
        EXPECT_EQ(shaders[1]->stage, Ps);
        EXPECT_EQ(shaders[2]->stage, Gs);
        EXPECT_EQ(shaders[3]->stage, Cs);
        EXPECT_EQ(shaders[0]->object, expect(2, material.vertexShader, overrider.vertexShader));
        EXPECT_EQ(shaders[1]->object, expect(32, material.pixelShader, overrider.pixelShader));
        EXPECT_EQ(shaders[2]->object, expect(4, material.geometryShader, overrider.geometryShader));
        // The material has no compute shader, so null is expected here except in the case with bit
        // 256.
        EXPECT_EQ(shaders[3]->object, expect(256, material.computeShader, overrider.computeShader));
        EXPECT_EQ(FindCommand(recorded, CommandType::SetRasterizerState)->object,
                  expect(16, material.rasterizerState, overrider.rasterizerState));
        EXPECT_EQ(FindCommand(recorded, CommandType::SetBlendState)->object,
                  expect(64, material.blendState, overrider.blendState));
        EXPECT_EQ(FindCommand(recorded, CommandType::SetDepthStencilState)->object,
                  expect(128, material.depthStencilState, overrider.depthStencilState));
        // The input layout and the topology are never overridden.
        EXPECT_EQ(FindCommand(recorded, CommandType::SetInputLayout)->object, material.inputLayout.get());
        EXPECT_EQ(FindCommand(recorded, CommandType::SetTopology)->a, 4u);
    }

    // Without a geometry shader of its own the stage is unbound, unless the override supplies one.
    PipelineState flat;
    ASSERT_TRUE(gpu.device.CreatePipelineState(Desc("Flat_PSO", false), flat));
    list.ReleaseRecorded();
    // The last case left the override in place with flags 256. It is removed so that the next
    // binding shows only what the flat state itself holds.
    list.ClearPipelineOverride();
    EXPECT_EQ(list.GetOverrideFlags(), 0u);
    list.SetPipelineState(flat);
    EXPECT_EQ(FindCommand(Finish(), CommandType::SetShader, Gs)->object, nullptr);
    list.ReleaseRecorded();
    // The flat state has no geometry shader, yet the override's is bound: the flag decides,
    // whether or not the state has a part of its own to replace.
    list.SetPipelineOverride(overrider, PipelineOverrideFlags::GeometryShader);
    list.SetPipelineState(flat);
    EXPECT_EQ(FindCommand(Finish(), CommandType::SetShader, Gs)->object, overrider.geometryShader.get());
}

// CreatePipelineState fills the state part by part and returns whether all parts succeeded. The
// steps below start from a complete build, then rebuild into an existing state, then make single
// parts fail.
TEST_F(CommandListTest, PipelineStatesAreBuiltFromDescriptions)
{
    PipelineState state;
    ASSERT_TRUE(gpu.device.CreatePipelineState(Desc("Mesh_PSO", true), state));
    EXPECT_EQ(state.name, "Mesh_PSO");
    // Shaders, rasterizer state and input layout take the description's name plus a suffix for the
    // part.
    EXPECT_EQ(state.vertexShader->DebugName(), "Mesh_PSO_VS");
    EXPECT_EQ(state.pixelShader->DebugName(), "Mesh_PSO_PS");
    EXPECT_EQ(state.geometryShader->DebugName(), "Mesh_PSO_GS");
    EXPECT_EQ(state.computeShader, nullptr);
    EXPECT_EQ(state.rasterizerState->DebugName(), "Mesh_PSO_RS");
    EXPECT_EQ(state.inputLayout->DebugName(), "Mesh_PSO_IL");
    EXPECT_NE(state.blendState, nullptr);
    EXPECT_NE(state.depthStencilState, nullptr);
    EXPECT_EQ(state.topology, 4u);

    // A description without a stage keeps the shader the state already had.
    const auto pixel = state.pixelShader;
    CompiledPipelineDesc noPixel = Desc("Mesh_PSO", false);
    noPixel.stages[CompiledPipelineDesc::PixelStage] = {};
    ASSERT_TRUE(gpu.device.CreatePipelineState(noPixel, state));
    EXPECT_EQ(state.pixelShader, pixel);

    // A failing part marks the build failed; the other parts are still built and the name stays the old one.
    PipelineState broken;
    CompiledPipelineDesc foreign = Desc("Foreign_PSO", false);
    // This shader is valid by itself, so the vertex shader is still created. What fails is the
    // input layout, because the mesh elements do not fit its inputs. The bytes are a local vector
    // and must outlive the CreatePipelineState call that reads them through the description.
    const auto foreignVs = RenderTest::CompileHlsl(RenderTest::ForeignInputVs, HlslStage::Vertex);
    foreign.stages[CompiledPipelineDesc::VertexStage] = {foreignVs.data(), foreignVs.size(), "ForeignVs"};
    EXPECT_FALSE(gpu.device.CreatePipelineState(foreign, broken));
    // The name is taken over only when the build succeeds, and this state had none before.
    // SetPipelineState refuses a state without a name, so a new state whose build failed cannot be
    // bound.
    EXPECT_EQ(broken.name, "");
    EXPECT_NE(broken.vertexShader, nullptr);
    EXPECT_NE(broken.pixelShader, nullptr);
    EXPECT_NE(broken.rasterizerState, nullptr);
    EXPECT_EQ(broken.inputLayout, nullptr);
    EXPECT_EQ(broken.topology, 4u);

    // Bytes of another stage, or no compiled shader at all, in a stage slot.
    CompiledPipelineDesc swapped = Desc("Swapped_PSO", false);
    // These bytes are a valid shader, but of the pixel stage, so the refusal depends on the slot
    // and not on damaged data.
    swapped.stages[CompiledPipelineDesc::VertexStage] = swapped.stages[CompiledPipelineDesc::PixelStage];
    EXPECT_FALSE(gpu.device.CreatePipelineState(swapped, broken));
    const std::uint8_t garbage[16] = {1, 2, 3};
    CompiledPipelineDesc junk = Desc("Junk_PSO", false);
    junk.stages[CompiledPipelineDesc::PixelStage] = {garbage, sizeof(garbage), "Junk"};
    EXPECT_FALSE(gpu.device.CreatePipelineState(junk, broken));

    // All shaders are valid here; the empty name alone makes the build fail.
    CompiledPipelineDesc unnamed = Desc("", false);
    EXPECT_FALSE(gpu.device.CreatePipelineState(unnamed, broken));
}

TEST_F(CommandListTest, StatePresetsGiveTheirRasterizerDepthAndBlendStates)
{
    // One preset and the rasterizer values it must give. The depth mode is an input too, because
    // the wireframe bias depends on it.
    struct RasterCase
    {
        RasterizerMode mode;
        DepthStencilMode depth;
        Kiv::Gpu::CullMode cull;
        Kiv::Gpu::FillMode fill;
        std::int32_t bias;
        float slope;
    };
    using Kiv::Gpu::CullMode;
    using Kiv::Gpu::FillMode;
    // Wireframe appears twice: with OffLessEqual it gets bias 1 and slope 2.5, with Less it gets 0
    // and 0. The value 9 matches no listed preset and must give the same result as Back.
    const std::vector<RasterCase> rasterCases = {
        {RasterizerMode::NoCulling, DepthStencilMode::Less, CullMode::None, FillMode::Solid, 0, 0.0f},
        {RasterizerMode::Back, DepthStencilMode::Less, CullMode::Back, FillMode::Solid, 0, 0.0f},
        {RasterizerMode::FrontSlopeBias, DepthStencilMode::Less, CullMode::Front, FillMode::Solid, 0, 0.5f},
        {RasterizerMode::Wireframe, DepthStencilMode::OffLessEqual, CullMode::Back, FillMode::Wireframe, 1,
         2.5f},
        {RasterizerMode::Wireframe, DepthStencilMode::Less, CullMode::Back, FillMode::Wireframe, 0, 0.0f},
        {RasterizerMode::DepthBias, DepthStencilMode::Less, CullMode::Back, FillMode::Solid, 2, 5.0f},
        {static_cast<RasterizerMode>(9), DepthStencilMode::Less, CullMode::Back, FillMode::Solid, 0, 0.0f},
    };
    for (const RasterCase& c : rasterCases)
    {
        CompiledPipelineDesc desc = Desc("Preset_PSO", false);
        desc.rasterizerMode = c.mode;
        desc.depthStencilMode = c.depth;
        PipelineState state;
        ASSERT_TRUE(gpu.device.CreatePipelineState(desc, state));
        const Kiv::Gpu::RasterizerDesc& r = state.rasterizerState->GetDesc();
        // The trace prints the mode's number, which is the same for both wireframe rows; the bias
        // in the failure message tells them apart.
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(r.cullMode, c.cull);
        EXPECT_EQ(r.fillMode, c.fill);
        EXPECT_EQ(r.depthBias, c.bias);
        // Exact comparison works because 0, 0.5, 2.5 and 5 are all exactly representable as
        // floats.
        EXPECT_EQ(r.slopeScaledDepthBias, c.slope);
        EXPECT_FALSE(r.frontCounterClockwise);
        EXPECT_TRUE(r.depthClipEnable);
    }

    struct DepthCase
    {
        DepthStencilMode mode;
        bool test;
        bool write;
        Kiv::Gpu::ComparisonFunc func;
        bool stencil;
    };
    using Kiv::Gpu::ComparisonFunc;
    // Off and OffLessEqual both disable test and write and differ only in the comparison function
    // that is stored. The value 42 matches no listed preset and must behave like Less, with test
    // and write on.
    const std::vector<DepthCase> depthCases = {
        {DepthStencilMode::Off, false, false, ComparisonFunc::Always, false},
        {DepthStencilMode::Less, true, true, ComparisonFunc::Less, false},
        {DepthStencilMode::LessNoWrite, true, false, ComparisonFunc::Less, false},
        {DepthStencilMode::LessAlso, true, true, ComparisonFunc::Less, false},
        {DepthStencilMode::EqualStencil, true, false, ComparisonFunc::Equal, true},
        {DepthStencilMode::OffLessEqual, false, false, ComparisonFunc::LessEqual, false},
        {static_cast<DepthStencilMode>(42), true, true, ComparisonFunc::Less, false},
    };
    for (const DepthCase& c : depthCases)
    {
        CompiledPipelineDesc desc = Desc("Preset_PSO", false);
        desc.depthStencilMode = c.mode;
        PipelineState state;
        ASSERT_TRUE(gpu.device.CreatePipelineState(desc, state));
        const Kiv::Gpu::DepthStencilDesc& d = state.depthStencilState->GetDesc();
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(d.depthEnable, c.test);
        EXPECT_EQ(d.depthWriteEnable, c.write);
        EXPECT_EQ(d.depthFunc, c.func);
        EXPECT_EQ(d.stencilEnable, c.stencil);
        // Holds for EqualStencil as well, where the stencil is enabled.
        EXPECT_EQ(d.frontFace.stencilFunc, ComparisonFunc::Always);
    }

    struct BlendCase
    {
        BlendMode mode;
        bool enabled;
        Kiv::Gpu::Blend src, dest, srcAlpha, destAlpha;
    };
    using Kiv::Gpu::Blend;
    // Alpha weights the source colour by its alpha and the destination by the rest, so alpha 0.25
    // gives 0.25 and 0.75. Premultiplied keeps the source at full weight and only scales the
    // destination. The value 7 matches no listed mode and must come out like Opaque, with blending
    // off.
    const std::vector<BlendCase> blendCases = {
        {BlendMode::Opaque, false, Blend::One, Blend::Zero, Blend::One, Blend::Zero},
        {BlendMode::Alpha, true, Blend::SrcAlpha, Blend::InvSrcAlpha, Blend::One, Blend::Zero},
        {BlendMode::Premultiplied, true, Blend::One, Blend::InvSrcAlpha, Blend::One, Blend::InvSrcAlpha},
        {BlendMode::Additive, true, Blend::SrcAlpha, Blend::One, Blend::One, Blend::One},
        {static_cast<BlendMode>(7), false, Blend::One, Blend::Zero, Blend::One, Blend::Zero},
    };
    for (const BlendCase& c : blendCases)
    {
        CompiledPipelineDesc desc = Desc("Preset_PSO", false);
        desc.blendMode = c.mode;
        PipelineState state;
        ASSERT_TRUE(gpu.device.CreatePipelineState(desc, state));
        const Kiv::Gpu::BlendDesc& b = state.blendState->GetDesc();
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(b.renderTarget[0].blendEnable, c.enabled);
        EXPECT_EQ(b.renderTarget[0].srcBlend, c.src);
        EXPECT_EQ(b.renderTarget[0].destBlend, c.dest);
        EXPECT_EQ(b.renderTarget[0].srcBlendAlpha, c.srcAlpha);
        EXPECT_EQ(b.renderTarget[0].destBlendAlpha, c.destAlpha);
        EXPECT_FALSE(b.renderTarget[1].blendEnable);  // only target 0 changes
        EXPECT_FALSE(b.alphaToCoverageEnable);
    }
}

// Covers the size limit, the refusal of unsuitable writes, and that a recorded write keeps its own
// copy of the data.
TEST_F(CommandListTest, ConstantBuffersAreSizedAndWrittenWhole)
{
    GpuBuffer largest;
    // 65536 bytes is the largest size accepted and one byte more is refused. The stride of a
    // constant buffer equals its full size.
    EXPECT_TRUE(gpu.device.CreateConstantBuffer("Largest", 65536, largest));
    EXPECT_EQ(largest.kind, GpuBufferKind::Constant);
    EXPECT_EQ(largest.byteSize, 65536u);
    EXPECT_EQ(largest.stride, 65536u);
    EXPECT_EQ(largest.buffer->DebugName(), "Largest");
    GpuBuffer tooLarge;
    EXPECT_FALSE(gpu.device.CreateConstantBuffer("TooLarge", 65537, tooLarge));
    // After a refusal the output still has no buffer and the kind None, so callers can recognise
    // it as empty.
    EXPECT_EQ(tooLarge.buffer, nullptr);
    EXPECT_EQ(tooLarge.kind, GpuBufferKind::None);

    GpuBuffer object;
    ASSERT_TRUE(gpu.device.CreateConstantBuffer("Object Buffer", 144, object));
    // As long as the oversized write below claims, so the source really holds 200 bytes when that
    // call is made.
    std::vector<std::uint8_t> bytes(200, 7);
    EXPECT_FALSE(list.UpdateConstantBuffer(object, bytes.data(), 200));      // larger than the buffer
    EXPECT_FALSE(list.UpdateConstantBuffer(GpuBuffer(), bytes.data(), 16));  // no buffer
    // A refused update returns false and also leaves no command behind.
    EXPECT_TRUE(CommandTypes(Finish()).empty());

    // Two whole writes of one buffer in one list both replay, in order.
    list.ReleaseRecorded();
    // Shrinks the source to the buffer's exact size of 144 bytes, as the next two updates write
    // the whole buffer.
    bytes.assign(144, 1);
    EXPECT_TRUE(list.UpdateConstantBuffer(object, bytes.data(), 144));
    list.SetConstantBuffer(object, 1, ShaderStageFlags::Vertex | ShaderStageFlags::Pixel);
    // Overwrites the source after the first update was recorded. The vector reuses its storage, so
    // if the list kept only the pointer, both updates would replay the value 2.
    bytes.assign(144, 2);
    EXPECT_TRUE(list.UpdateBuffer(object, bytes.data(), 144));
    const auto& recorded = Finish();
    std::vector<std::uint8_t> firstBytes;
    std::vector<CommandType> types = CommandTypes(recorded);
    // One SetConstantBuffers call with two stage flags gives two commands, one per stage, and they
    // stay between the two updates. UpdateBuffer records the same command type as
    // UpdateConstantBuffer.
    EXPECT_EQ(types, (std::vector<CommandType>{CommandType::UpdateBuffer, CommandType::SetConstantBuffers,
                                               CommandType::SetConstantBuffers, CommandType::UpdateBuffer}));
    std::vector<int> values;
    for (const auto& command : recorded.Commands())
    {
        if (command.type == CommandType::UpdateBuffer)
        {
            // Index 143 is the last of the 144 bytes, so the value also shows that the copy
            // reaches the end of the buffer.
            values.push_back(static_cast<const std::uint8_t*>(command.data)[143]);
        }
    }
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(FindCommand(recorded, CommandType::SetConstantBuffers, Vs)->start, 1u);
    EXPECT_NE(FindCommand(recorded, CommandType::SetConstantBuffers, Ps), nullptr);
    EXPECT_EQ(FindCommand(recorded, CommandType::SetConstantBuffers, Gs), nullptr);
}

TEST_F(CommandListTest, BindingsGoToTheStagesTheFlagsName)
{
    Sampler sampler;
    SamplerDesc desc;
    desc.name = "TrilinearWrap";
    ASSERT_TRUE(gpu.device.CreateSampler(desc, sampler));
    const Sampler* samplers[] = {&sampler};

    // Leaves no command at all. It uses slot 0 while the next call uses slot 2, so a stray command
    // would fail the check on the start slot below.
    list.SetSamplers(samplers, 1, 0, ShaderStageFlags::Geometry);  // geometry shaders take no samplers
    list.SetSamplers(samplers, 1, 2,
                     ShaderStageFlags::Vertex | ShaderStageFlags::Pixel | ShaderStageFlags::Geometry |
                         ShaderStageFlags::Compute);
    Texture colour;
    ASSERT_TRUE(gpu.device.CreateTexture("Colour", 8, 8, 28, 0x28, colour));
    // The null entry must stay in place as an empty view in slot 6, not shorten the range that
    // starts at slot 5.
    const Texture* textures[] = {&colour, nullptr};
    list.SetShaderResources(textures, 2, 5, ShaderStageFlags::Pixel | ShaderStageFlags::Compute);
    list.UnbindShaderResources(9, 3, ShaderStageFlags::Geometry);
    const auto& recorded = Finish();

    std::vector<int> samplerStages;
    std::vector<std::pair<int, std::uint32_t>> viewStages;
    for (const auto& command : recorded.Commands())
    {
        if (command.type == CommandType::SetSamplers)
        {
            samplerStages.push_back(command.stage);
            EXPECT_EQ(command.start, 2u);
            EXPECT_EQ(static_cast<Kiv::Gpu::Sampler* const*>(command.data)[0], sampler.state.get());
        }
        if (command.type == CommandType::SetShaderResources)
        {
            viewStages.emplace_back(command.stage, command.start);
            const auto* views = static_cast<Kiv::Gpu::ShaderResourceView* const*>(command.data);
            // The start slot tells the two calls apart: 5 comes from SetShaderResources with two
            // textures, 9 from UnbindShaderResources with three empty views.
            if (command.start == 5)
            {
                ASSERT_EQ(command.count, 2u);
                EXPECT_EQ(views[0], colour.shaderResourceView.get());
                EXPECT_EQ(views[1], nullptr);
            }
            else
            {
                ASSERT_EQ(command.count, 3u);
                EXPECT_EQ(views[0], nullptr);
            }
        }
    }
    EXPECT_EQ(samplerStages, (std::vector<int>{Vs, Ps, Cs}));
    // Calls keep their order, and within one call the pixel stage comes before the compute stage.
    EXPECT_EQ(viewStages, (std::vector<std::pair<int, std::uint32_t>>{{Ps, 5}, {Cs, 5}, {Gs, 9}}));
}

TEST_F(CommandListTest, VertexBuffersTargetsAndViewports)
{
    GpuBuffer vertices;
    ASSERT_TRUE(gpu.device.CreateVertexBuffer("Quad_VX", std::vector<MeshVertex>(4), vertices));
    GpuBuffer instances;
    // The size is stride times count: 64 * 1024 = 65536 bytes.
    ASSERT_TRUE(gpu.device.CreateDynamicVertexBuffer("InstanceDrawBuffer", 64, 1024, instances));
    EXPECT_EQ(instances.byteSize, 65536u);

    struct Case
    {
        const GpuBuffer* vertices;
        const GpuBuffer* instances;
        std::uint32_t strides[2];
        bool bound[2];
    };
    // The mesh stride is 104 bytes and the instance stride 64. In the last row the instances are
    // given without vertices, and both slots must come out empty.
    const std::vector<Case> cases = {
        {&vertices, nullptr, {104, 0}, {true, false}},
        {&vertices, &instances, {104, 64}, {true, true}},
        {nullptr, &instances, {0, 0}, {false, false}},
    };
    for (const Case& c : cases)
    {
        list.ReleaseRecorded();
        list.SetVertexBuffers(c.vertices, c.instances);
        const Kiv::Gpu::Command* command = FindCommand(Finish(), CommandType::SetVertexBuffers);
        ASSERT_NE(command, nullptr);
        // Both slots are written in each case, so a slot without a buffer is cleared and does not
        // keep an earlier binding.
        ASSERT_EQ(command->count, 2u);
        const auto* slots = static_cast<const Kiv::Gpu::VertexBufferBinding*>(command->data);
        for (int slot = 0; slot < 2; ++slot)
        {
            EXPECT_EQ(slots[slot].stride, c.strides[slot]) << slot;
            EXPECT_EQ(slots[slot].buffer != nullptr, c.bound[slot]) << slot;
            EXPECT_EQ(slots[slot].offset, 0u);
        }
    }

    // Depth only: the depth texture's viewport. Neither: no targets and an empty viewport.
    Texture depth;
    ASSERT_TRUE(gpu.device.CreateTexture("Depth", 32, 16, 40, 0x40, depth));
    Texture colour;
    ASSERT_TRUE(gpu.device.CreateTexture("Colour", 8, 4, 28, 0x28, colour));
    // Returns the first viewport by value, so the result stays usable after ReleaseRecorded drops
    // the command it came from.
    auto viewportOf = [](const Kiv::Gpu::Command* command)
    { return static_cast<const Kiv::Gpu::Viewport*>(command->data)[0]; };
    list.ReleaseRecorded();
    list.SetRenderTarget(nullptr, &depth);
    Kiv::Gpu::Viewport v = viewportOf(FindCommand(Finish(), CommandType::SetViewports));
    EXPECT_EQ(v.width, 32.0f);
    EXPECT_EQ(v.height, 16.0f);
    list.ReleaseRecorded();
    list.SetRenderTarget(&colour, &depth);
    // With both textures given the colour target decides: the width is 8, not the depth texture's
    // 32.
    EXPECT_EQ(viewportOf(FindCommand(Finish(), CommandType::SetViewports)).width, 8.0f);
    list.ReleaseRecorded();
    list.SetRenderTarget(nullptr, nullptr);
    const auto& none = Finish();
    const Kiv::Gpu::Command* targets = FindCommand(none, CommandType::SetRenderTargets);
    ASSERT_NE(targets, nullptr);
    // Binding nothing still records a command, with a null colour view and a null depth object, so
    // the earlier targets are really removed.
    EXPECT_EQ(static_cast<Kiv::Gpu::RenderTargetView* const*>(targets->data)[0], nullptr);
    EXPECT_EQ(targets->object, nullptr);
    v = viewportOf(FindCommand(none, CommandType::SetViewports));
    EXPECT_EQ(v.width, 0.0f);
    // Only the extent becomes zero; the depth range still ends at 1.
    EXPECT_EQ(v.maxDepth, 1.0f);

    // The G-buffer: seven targets in order and its viewport; unbinding clears targets and seven views.
    GBuffer gbuffer;
    ASSERT_TRUE(gpu.device.CreateGBuffer("GBuffer", 16, 8, gbuffer));
    list.ReleaseRecorded();
    list.SetGBufferTargets(&gbuffer, &depth);
    list.UnbindGBuffer(&gbuffer, 0, ShaderStageFlags::Pixel | ShaderStageFlags::Compute);
    const auto& gbufferList = Finish();
    const Kiv::Gpu::Command* bound = FindCommand(gbufferList, CommandType::SetRenderTargets);
    ASSERT_EQ(bound->count, 7u);
    // Index 6 is the last of the seven targets. A match with a real view also shows that this is
    // the command from SetGBufferTargets and not the clearing one recorded after it.
    EXPECT_EQ(static_cast<Kiv::Gpu::RenderTargetView* const*>(bound->data)[6],
              gbuffer.targets[6].renderTargetView.get());
    // The width comes from the G-buffer (16), although the depth texture passed with it is 32
    // wide.
    EXPECT_EQ(viewportOf(FindCommand(gbufferList, CommandType::SetViewports)).width, 16.0f);
    std::vector<int> unboundStages;
    for (const auto& command : gbufferList.Commands())
    {
        if (command.type == CommandType::SetShaderResources)
        {
            unboundStages.push_back(command.stage);
            EXPECT_EQ(command.count, 7u);
        }
    }
    EXPECT_EQ(unboundStages, (std::vector<int>{Ps}));  // the compute bit is not a G-buffer stage
}

// Follows one list through its states: open, finished, released and open again. Commands are
// accepted only while it is open; a finished list ignores them, or returns false where the call
// has a result.
TEST_F(CommandListTest, AFinishedListRefusesRecordingUntilReleased)
{
    EXPECT_EQ(list.GetName(), "TestList");
    EXPECT_EQ(list.GetContext()->DebugName(), "TestList_CTX");
    EXPECT_FALSE(gpu.device.InitCommandList("Again", list));  // opened once
    gpu.device.ExecuteCommandList(list);                      // nothing recorded yet: refused

    list.Draw(3);
    const Kiv::Gpu::CommandList* first = &Finish();
    EXPECT_EQ(first->DebugName(), "TestList_CMD");
    EXPECT_EQ(CommandTypes(*first), (std::vector<CommandType>{CommandType::Draw}));

    // Recording on the finished list is refused: nothing reaches the next recording.
    list.Draw(6);
    list.BeginEvent("ignored");
    list.SetScissorRect(0, 0, 4, 4);
    list.SetPipelineState(PipelineState());
    GpuBuffer buffer;
    ASSERT_TRUE(gpu.device.CreateConstantBuffer("B", 16, buffer));
    // Exactly as large as the buffer, so the refusal of the update below comes from the finished
    // list and not from the size.
    const std::uint8_t bytes[16] = {};
    EXPECT_FALSE(list.UpdateBuffer(buffer, bytes, 16));
    gpu.device.ExecuteCommandList(list);
    list.ReleaseRecorded();
    EXPECT_FALSE(list.HasRecorded());
    list.Dispatch(1, 2, 3);
    // Only the Dispatch is present, so none of the calls refused above was stored and carried over
    // into the new recording.
    EXPECT_EQ(CommandTypes(Finish()), (std::vector<CommandType>{CommandType::Dispatch}));

    // A state without a name is refused too.
    list.ReleaseRecorded();
    PipelineState unnamed;
    list.SetPipelineState(unnamed);
    EXPECT_TRUE(Finish().Commands().empty());
}

TEST_F(CommandListTest, AnnotationTextsAreReadToTheirEndAndMarkersFitIn255Units)
{
    PipelineState state;
    ASSERT_TRUE(gpu.device.CreatePipelineState(Desc("P", false), state));
    // The prefix "Set PSO: " takes 9 units, which leaves 246 for the longest name that still fits.
    const std::string longName(246, 'x');  // "Set PSO: " + 246 = 255 units: kept
    // The name is changed on the finished state, because only the marker text matters here and it
    // is read when the state is bound.
    state.name = longName;
    // The explicit length is needed: 7 letters, the zero character and 6 more letters make 14.
    // Without it the view would end at the zero, and the check that the marker stops there would
    // prove nothing.
    list.BeginEvent(std::string_view("Shadows\0hidden", 14));
    list.SetPipelineState(state);
    state.name = longName + "y";  // 256 units: an empty marker
    list.SetPipelineState(state);
    list.EndEvent();
    const std::vector<std::string> markers = Markers(Finish());
    // One marker from BeginEvent and three from each of the two SetPipelineState calls; EndEvent
    // adds none. The second call's name marker is therefore at index 4, and it is recorded even
    // though its text is empty.
    ASSERT_EQ(markers.size(), 7u);
    EXPECT_EQ(markers[0], "Shadows");
    EXPECT_EQ(markers[1], "Set PSO: " + longName);
    EXPECT_EQ(markers[4], "");

    // A UTF-8 text and the number of UTF-16 units it takes, which is the measure the 255 limit
    // uses.
    struct Case
    {
        std::string text;
        std::size_t units;
    };
    // The letter after the invalid byte is written as \x41 because a plain A is a hex digit and
    // would be read as part of the escape before it. It counts as a unit of its own: one
    // replacement plus one letter gives 2.
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},  // two-byte sequences are one unit
        {"\xE2\x82\xAC", 1},       // three bytes, one unit
        {"\xF0\x9F\x98\x80", 2},   // outside the basic plane: a surrogate pair
        {"\xFF\x41", 2},           // an invalid byte becomes one replacement character
        {"\xE2\x82", 2},           // a cut sequence: each byte replaced
        {"\xED\xA0\x80", 3},       // an encoded surrogate is invalid
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
    }
}

}  // namespace
