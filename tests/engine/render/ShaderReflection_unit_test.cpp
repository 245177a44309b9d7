// Reflection of compiled shaders into the engine's ShaderInfo (flattened variables with tight offsets,
// defaults, textures, samplers, kinds) and the texture slots materials take from it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "ShaderTestTree.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/ShaderInfo.h"
#include "engine/render/ShaderInfoFromReflection.h"
#include "platform/gpu/Gpu.h"

using Kiv::GpuShader::HlslStage;

namespace
{

// Runs the bytes through a device that is only constructed, never initialized. The info is
// returned by value, so it outlives that local device. An empty container is passed on as size 0,
// which the test with invalid bytes relies on.
ShaderInfo Reflect(const std::vector<std::uint8_t>& container)
{
    RHIDevice device;  // reflection needs no GPU
    return device.ReflectShader(container.data(), container.size());
}

// Goes through variableIndex to a position in variables, and gives null for an unknown name so
// that a test can assert before it dereferences. The pointer refers into the buffer passed in, so
// the ShaderInfo that holds the buffer must stay alive while it is used.
const ShaderVariableInfo* FindVariable(const ShaderConstantBufferInfo& buffer, const std::string& name)
{
    const auto found = buffer.variableIndex.find(name);
    return found == buffer.variableIndex.end() ? nullptr : &buffer.variables[found->second];
}

// Copies the values' memory as it stands, in the byte order of the machine, so T must be trivially
// copyable. Callers name T explicitly: BytesOf<float>({1, 2, 3, 4}) turns the integers into floats
// and gives 16 bytes.
template <typename T>
std::vector<std::uint8_t> BytesOf(std::initializer_list<T> values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(ReflectShader, VariablesAreFlattenedWithTightOffsets)
{
    // The shader body reads from all three buffers, because a compiler may drop a buffer that
    // nothing uses, and the count of three below would then fail.
    const ShaderInfo info = Reflect(RenderTest::CompileHlsl(R"(
cbuffer Tight : register(b3) { float3 A; float B; float4 C; };
cbuffer Gap : register(b4) { float D; float4 E; };
struct Pair { float First; float2 Second; };
cbuffer Nested : register(b5) { float __Pad; Pair Pairs; row_major float4x4 M; float4 Arr[3]; float After; };
float4 main() : SV_Target
{
    return float4(A, B) + C + D + E + Pairs.First + Pairs.Second.xyxy + M[1] + Arr[2] + After;
}
)",
                                                            HlslStage::Pixel));
    struct Expected
    {
        const char* buffer;
        const char* variable;
        const char* type;
        std::uint64_t offset;
        std::uint64_t size;
    };
    // Within a buffer each offset is the previous offset plus the previous size. In Nested, First
    // takes 0 to 4, Second 4 to 12 and M 12 to 76; Arr counts as a single float4 despite its three
    // elements, so After lands at 76 + 16 = 92.
    const Expected expected[] = {
        {"Tight", "A", "float3", 0, 12},
        {"Tight", "B", "float", 12, 4},
        {"Tight", "C", "float4", 16, 16},
        // The compiler puts E at 16 (its own register); the engine's rule packs it right after D.
        {"Gap", "D", "float", 0, 4},
        {"Gap", "E", "float4", 4, 16},
        // "__" leaves take no room; struct members are "variable.member"; array lengths are ignored.
        {"Nested", "Pairs.First", "float", 0, 4},
        {"Nested", "Pairs.Second", "float2", 4, 8},
        {"Nested", "M", "float4x4", 12, 64},
        {"Nested", "Arr", "float4", 76, 16},
        {"Nested", "After", "float", 92, 4},
    };
    // A fatal assertion, since looking up a buffer that is not there would throw instead of giving
    // a readable failure.
    ASSERT_EQ(info.constantBuffers.size(), 3u);
    for (const Expected& e : expected)
    {
        ASSERT_TRUE(info.HasConstantBuffer(e.buffer)) << e.buffer;
        const ShaderVariableInfo* variable = FindVariable(info.GetConstantBuffer(e.buffer), e.variable);
        ASSERT_NE(variable, nullptr) << e.variable;
        EXPECT_EQ(variable->typeName, e.type) << e.variable;
        EXPECT_EQ(variable->offset, e.offset) << e.variable;
        EXPECT_EQ(variable->size, e.size) << e.variable;
    }
    const ShaderConstantBufferInfo& nested = info.GetConstantBuffer("Nested");
    // Pairs contributes two entries, and M, Arr and After one each.
    EXPECT_EQ(nested.variables.size(), 5u) << "the \"__\" leaf has no entry";
    EXPECT_EQ(nested.variables.front().name, "Pairs.First") << "entries keep declaration order";
    EXPECT_EQ(info.GetConstantBuffer("Tight").bindPoint, 3u);
    EXPECT_EQ(info.GetConstantBuffer("Gap").bindPoint, 4u);
    // The buffer size still follows the HLSL register layout: D and E take two 16-byte registers,
    // 32 bytes, although the tight offsets end at 4 + 16 = 20. The size can therefore not be
    // derived from the variable list.
    EXPECT_EQ(info.GetConstantBuffer("Gap").size, 32u);
}

TEST(ReflectShader, TopLevelDefaultsAreCopied)
{
    const ShaderInfo info = Reflect(RenderTest::CompileHlsl(R"(
cbuffer MaterialBuffer : register(b3)
{
    float4 Tint = {1, 2, 3, 4};
    float Roughness = 0.5;
    dword Mask = 7;
    float4x4 Basis = 2;
    float4 Plain;
};
float4 main() : SV_Target { return Tint * Roughness + Mask + Basis[0] + Plain; }
)",
                                                            HlslStage::Pixel));
    ASSERT_TRUE(info.HasConstantBuffer("MaterialBuffer"));
    const ShaderConstantBufferInfo& buffer = info.GetConstantBuffer("MaterialBuffer");
    // The single 2 in "Basis = 2" fills all sixteen elements of the matrix, which makes 64 bytes.
    std::vector<float> basis(16, 2.0f);
    struct Expected
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Expected expected[] = {
        {"Tint", BytesOf<float>({1, 2, 3, 4})},
        {"Roughness", BytesOf<float>({0.5f})},
        {"Mask", BytesOf<std::uint32_t>({7})},
        {"Basis", std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(basis.data()),
                                            reinterpret_cast<const std::uint8_t*>(basis.data()) + 64)},
        {"Plain", {}},
    };
    for (const Expected& e : expected)
    {
        const ShaderVariableInfo* variable = FindVariable(buffer, e.name);
        ASSERT_NE(variable, nullptr) << e.name;
        // Expected bytes are padded with zeros to 64, so the comparison also covers what follows a
        // short default: Roughness must be its 4 bytes and then 60 zeros. No expected value may be
        // longer than 64 bytes, or the copy would run past the end.
        std::vector<std::uint8_t> value(64, 0);
        std::copy(e.bytes.begin(), e.bytes.end(), value.begin());
        EXPECT_TRUE(std::equal(value.begin(), value.end(), variable->defaultValue.begin())) << e.name;
    }
}

TEST(ReflectShader, TexturesAndSamplersByAscendingRegister)
{
    // The declarations are deliberately out of register order, and t4 is left free, so neither
    // declaration order nor a list without gaps could pass by chance.
    const ShaderInfo info = Reflect(RenderTest::CompileHlsl(R"(
Texture1D Line : register(t5);
Texture2D Plane : register(t1);
Texture3D Volume : register(t3);
TextureCube Sky : register(t0);
Texture2DArray Layers : register(t2);
SamplerState Wrap : register(s4);
SamplerState Clamp : register(s0);
float4 main(float4 p : SV_Position) : SV_Target
{
    return Line.Sample(Wrap, p.x) + Plane.Sample(Clamp, p.xy) + Volume.Sample(Wrap, p.xyz) + Sky.Sample(Clamp, p.xyz)
         + Layers.Sample(Wrap, p.xyz);
}
)",
                                                            HlslStage::Pixel));
    struct Texture
    {
        std::string name;
        std::uint32_t bindPoint;
        std::uint32_t dimension;
    };
    std::vector<Texture> textures;
    for (const ShaderTextureBinding& t : info.textures)
    {
        textures.push_back({t.name, t.bindPoint, t.dimension});
    }
    // The last number is the dimension: 1, 2 and 3 for the plain texture types, while the cube and
    // the 2D array both give 0 and cannot be told apart by it. Line sits at position 4 but has
    // register 5, so a position in the list is not a bind point.
    const std::vector<Texture> expected = {
        {"Sky", 0, 0}, {"Plane", 1, 2}, {"Layers", 2, 0}, {"Volume", 3, 3}, {"Line", 5, 1},
    };
    // Fatal, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(textures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(textures[i].name, expected[i].name) << i;
        EXPECT_EQ(textures[i].bindPoint, expected[i].bindPoint) << i;
        EXPECT_EQ(textures[i].dimension, expected[i].dimension) << i;
    }
    // Samplers have their own list and registers: s0 and t0 are both in use here without a clash.
    ASSERT_EQ(info.samplers.size(), 2u);
    EXPECT_EQ(info.samplers[0].name, "Clamp");
    EXPECT_EQ(info.samplers[0].bindPoint, 0u);
    EXPECT_EQ(info.samplers[1].name, "Wrap");
    EXPECT_EQ(info.samplers[1].bindPoint, 4u);
}

TEST(ReflectShader, KindComesFromTheStage)
{
    struct Case
    {
        HlslStage stage;
        const char* source;
        ShaderKind kind;
    };
    // One minimal shader per stage, with the attributes that HLSL demands of it: maxvertexcount
    // for geometry and numthreads for compute.
    const Case cases[] = {
        {HlslStage::Pixel, "float4 main() : SV_Target { return 1; }", ShaderKind::Pixel},
        {HlslStage::Vertex, "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }",
         ShaderKind::Vertex},
        {HlslStage::Geometry,
         "struct V { float4 p : SV_Position; };\n"
         "[maxvertexcount(3)] void main(triangle V i[3], inout TriangleStream<V> s)\n"
         "{ for (int k = 0; k < 3; ++k) s.Append(i[k]); }",
         ShaderKind::Geometry},
        {HlslStage::Compute,
         "RWTexture2D<float4> o : register(u0);\n"
         "[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { o[id.xy] = 1; }",
         ShaderKind::Compute},
    };
    for (const Case& c : cases)
    {
        const ShaderInfo info = Reflect(RenderTest::CompileHlsl(c.source, c.stage));
        EXPECT_EQ(info.kind, c.kind) << c.source;
        // The exact count depends on the compiler, so only a count above zero is required.
        EXPECT_GT(info.instructionCount, 0u) << c.source;
    }
}

TEST(ReflectShader, BytesThatAreNoCompiledShaderGiveAnEmptyInfo)
{
    // Bytes that cannot be reflected do not raise an exception; the result has kind None and empty
    // lists, so kind is what a caller can test. The damaged copies below start from a container
    // that does reflect, so each one fails for its own damage.
    const std::vector<std::uint8_t> valid = PixelContainer();
    std::vector<std::uint8_t> wrongTag = valid;
    wrongTag[0] = 'X';
    std::vector<std::uint8_t> badCode = valid;
    for (std::size_t i = 20; i < 40; ++i)
    {
        badCode[i] = 0xEE;  // the SPIR-V header and first instructions
    }
    std::vector<std::uint8_t> noise(400);
    // With a fixed seed std::mt19937 yields the same sequence on every platform, so a failure on
    // these bytes can be repeated.
    std::mt19937 random(7);
    for (std::uint8_t& byte : noise)
    {
        byte = static_cast<std::uint8_t>(random());
    }
    // The number printed on failure is the position here: 0 empty, 1 cut in half, 2 wrong first
    // byte, 3 overwritten code, 4 noise.
    const std::vector<std::vector<std::uint8_t>> cases = {
        {},    std::vector<std::uint8_t>(valid.begin(), valid.begin() + valid.size() / 2), wrongTag, badCode,
        noise,
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const ShaderInfo info = Reflect(cases[i]);
        EXPECT_EQ(info.kind, ShaderKind::None) << i;
        EXPECT_TRUE(info.constantBuffers.empty() && info.textures.empty() && info.samplers.empty()) << i;
    }
}

// Rules that valid HLSL cannot reach: equal names, long or nested defaults, anonymous structs.
TEST(ShaderInfoFromReflection, FlatteningRulesOnReflectedData)
{
    using Kiv::GpuShader::ReflectedVariable;
    // Builds a float variable whose default bytes are all 0xAB, a value that cannot be confused
    // with the zeros of a default that was not kept.
    auto leaf = [](const char* name, std::uint32_t rows, std::uint32_t columns, std::size_t defaultBytes)
    {
        ReflectedVariable v;
        v.name = name;
        v.typeName = "float";
        v.rows = rows;
        v.columns = columns;
        v.defaultValue.assign(defaultBytes, 0xAB);
        return v;
    };
    // The name stays empty, which makes this the nameless struct. InnerA carries a 4-byte default
    // on purpose, to show that a member's default is dropped even when it is short enough to keep.
    ReflectedVariable anonymous;
    anonymous.isStruct = true;
    anonymous.members = {leaf("InnerA", 1, 1, 4), leaf("InnerB", 1, 2, 0)};
    ReflectedVariable named = anonymous;
    named.name = "S";

    Kiv::GpuShader::HlslReflection reflection;
    reflection.kind = HlslStage::Vertex;
    Kiv::GpuShader::ReflectedConstantBuffer buffer;
    buffer.name = "B";
    // The order matters, since the expected offsets add up along it. X appears twice with
    // different shapes, 1x1 and 1x4, so the two entries can be told apart by size.
    buffer.variables = {leaf("X", 1, 1, 64), leaf("Y", 3, 4, 65), leaf("X", 1, 4, 0), anonymous, named};
    reflection.constantBuffers = {buffer, buffer};
    // Only the bind point separates the two buffers named "B"; it shows which of them a look-up by
    // name returns.
    reflection.constantBuffers[1].bindPoint = 9;

    const ShaderInfo info = ShaderInfoFromReflection(reflection);
    EXPECT_EQ(info.kind, ShaderKind::Vertex);
    ASSERT_EQ(info.constantBuffers.size(), 2u);
    EXPECT_EQ(info.GetConstantBuffer("B").bindPoint, 0u) << "the first of equal buffer names keeps the index";
    const ShaderConstantBufferInfo& b = info.constantBuffers[0];
    struct Expected
    {
        const char* name;
        std::uint64_t offset;
        std::uint64_t size;
        bool hasDefault;
    };
    // Sizes are rows * columns * 4 bytes. Y is 3 * 4 * 4 = 48 and ends at 52, the second X ends at
    // 68, the nameless members end at 80 and those of S at 92. The second X takes up room although
    // the index does not lead to it.
    const Expected expected[] = {
        {"X", 0, 4, true},     // a 64-byte default is kept
        {"Y", 4, 48, false},   // a 65-byte one is not
        {"X", 52, 16, false},  // a second "X": listed, not indexed
        // Members of a nameless variable go by their own names; no member keeps a default.
        {"InnerA", 68, 4, false},
        {"InnerB", 72, 8, false},
        {"S.InnerA", 80, 4, false},
        {"S.InnerB", 84, 8, false},
    };
    // Fatal, because the loop reads b.variables up to the number of expected entries.
    ASSERT_EQ(b.variables.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        const ShaderVariableInfo& v = b.variables[i];
        EXPECT_EQ(v.name, expected[i].name) << i;
        EXPECT_EQ(v.offset, expected[i].offset) << i;
        EXPECT_EQ(v.size, expected[i].size) << i;
        // The first and last of the 64 bytes are enough to tell a full copy from none: X fills the
        // whole array, and the others must leave it zero.
        EXPECT_EQ(v.defaultValue[0], expected[i].hasDefault ? 0xAB : 0) << i;
        EXPECT_EQ(v.defaultValue[63], expected[i].hasDefault ? 0xAB : 0) << i;
    }
    EXPECT_EQ(b.variableIndex.at("X"), 0u);
    // Seven entries but six different names, since the second X adds no key.
    EXPECT_EQ(b.variableIndex.size(), 6u);
}

TEST(RegisterTextureSlots, TexturesBelowSixteenByLowerCaseNameFirstRegisterWins)
{
    // SampleLevel with an explicit level is used because a plain Sample needs the derivatives of a
    // pixel shader. The texture shares its name with one in the pixel shader below except for
    // letter case, and has another register, 7 against 3.
    const ShaderInfo vertex = Reflect(RenderTest::CompileHlsl(R"(
Texture2D AlbedoTex : register(t7);
SamplerState Wrap : register(s0);
float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1) + AlbedoTex.SampleLevel(Wrap, p.xy, 0); }
)",
                                                              HlslStage::Vertex));
    // t15 is the last register that gets a slot and t16 the first that does not; t20 lies well
    // beyond the limit.
    const ShaderInfo pixel = Reflect(RenderTest::CompileHlsl(R"(
Texture2D ALBEDOtex : register(t3);
Texture2D NormalTex : register(t15);
Texture2D EdgeTex : register(t16);
Texture2D FarTex : register(t20);
SamplerState Wrap : register(s0);
float4 main(float4 p : SV_Position) : SV_Target
{
    return ALBEDOtex.Sample(Wrap, p.xy) + NormalTex.Sample(Wrap, p.xy) + EdgeTex.Sample(Wrap, p.xy)
         + FarTex.Sample(Wrap, p.xy);
}
)",
                                                             HlslStage::Pixel));
    // Reflection itself lists all four textures, so EdgeTex and FarTex are left out by
    // RegisterTextureSlots and not earlier.
    ASSERT_EQ(pixel.textures.size(), 4u);

    struct Case
    {
        const char* what;
        TextureSlotMap before;
        // Shaders in the order they are registered, which decides who wins a shared name. The
        // pointers refer to the two local infos above, which outlive the table.
        std::vector<const ShaderInfo*> shaders;
        TextureSlotMap after;
    };
    // In the second case the vertex shader has put albedotex at 7, so the pixel shader's 3 is
    // ignored, while normaltex is new and is added. In the third, the 9 that was there before any
    // shader stays, although the pixel shader has register 15.
    const Case cases[] = {
        {"pixel shader alone", {}, {&pixel}, {{"albedotex", 3}, {"normaltex", 15}}},
        {"vertex shader first", {}, {&vertex, &pixel}, {{"albedotex", 7}, {"normaltex", 15}}},
        {"existing entries kept", {{"normaltex", 9}}, {&pixel}, {{"albedotex", 3}, {"normaltex", 9}}},
    };
    for (const Case& c : cases)
    {
        // A copy, since the calls add to the map in place and the results of one shader must be
        // visible to the next.
        TextureSlotMap slots = c.before;
        for (const ShaderInfo* shader : c.shaders)
        {
            GraphicsEngine::RegisterTextureSlots(*shader, slots);
        }
        EXPECT_EQ(slots, c.after) << c.what;
    }
}

}  // namespace
