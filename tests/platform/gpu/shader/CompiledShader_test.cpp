/*
 * Checks the byte form of a compiled shader by writing a small sample with Serialize and reading
 * it back with Parse. One test expects an equal copy; the others cut, alter or extend the bytes
 * and expect Parse to return nothing. Every test starts from a fresh Sample, so no damage carries
 * over.
 */
#include "platform/gpu/shader/CompiledShader.h"

#include <gtest/gtest.h>

namespace Kiv::GpuShader
{
namespace
{

CompiledShader Sample()
{
    CompiledShader shader;
    shader.stage = HlslStage::Geometry;
    shader.spirv = {0x07230203u, 0x00010000u, 1u, 2u, 0u, 0xDEADBEEFu};
    shader.defaults.push_back({"MaterialBuffer", "Tint", {1, 2, 3, 4, 5, 6, 7, 8}});
    shader.defaults.push_back({"MaterialBuffer", "Roughness", {0, 0, 0, 0x3f}});
    return shader;
}

TEST(CompiledShader, RoundTripKeepsStageCodeAndDefaults)
{
    const CompiledShader shader = Sample();
    const std::vector<uint8_t> bytes = shader.Serialize();
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KCSO");
    EXPECT_EQ(bytes[4], CompiledShader::Version);

    std::string error;
    const auto parsed = CompiledShader::Parse(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->stage, HlslStage::Geometry);
    EXPECT_EQ(parsed->spirv, shader.spirv);
    EXPECT_EQ(parsed->defaults, shader.defaults);
    ASSERT_NE(parsed->FindDefault("MaterialBuffer", "Roughness"), nullptr);
    EXPECT_EQ(parsed->FindDefault("MaterialBuffer", "Roughness")->bytes[3], 0x3f);
    EXPECT_EQ(parsed->FindDefault("OtherBuffer", "Roughness"), nullptr);
}

TEST(CompiledShader, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = Sample().Serialize();
    // The bound leaves out the full length, the one prefix that must parse. Each shorter size must
    // also give a message.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        std::string error;
        EXPECT_FALSE(CompiledShader::Parse(bytes.data(), size, &error)) << "size " << size;
        EXPECT_FALSE(error.empty());
    }
}

TEST(CompiledShader, BadHeadersAreRefused)
{
    struct Case
    {
        size_t byte;
        uint8_t value;
        const char* what;
    };
    // Each row changes one byte. The last turns the word count at offset 12 from 6 into 255, which
    // asks for 1020 bytes of code.
    const Case cases[] = {
        {0, 'X', "format tag"},
        {4, 2, "version"},
        {8, 9, "stage"},
        {12, 0xff, "SPIR-V length beyond the data"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = Sample().Serialize();
        bytes[c.byte] = c.value;
        EXPECT_FALSE(CompiledShader::Parse(bytes.data(), bytes.size())) << c.what;
    }
    std::vector<uint8_t> trailing = Sample().Serialize();
    // One byte too many is refused as well, so the data must be used up exactly.
    trailing.push_back(0);
    EXPECT_FALSE(CompiledShader::Parse(trailing.data(), trailing.size()));
    EXPECT_FALSE(CompiledShader::Parse(nullptr, 0));
}

TEST(CompiledShader, HugeDefaultLengthDoesNotOverrun)
{
    CompiledShader shader = Sample();
    shader.defaults.resize(1);
    std::vector<uint8_t> bytes = shader.Serialize();
    // the cbuffer name length of the first default: after tag, version, stage, count, words, default count
    const size_t at = 16 + shader.spirv.size() * 4 + 4;
    // With 6 words, at is 16 + 24 + 4 = 44, and byte 47 is the length's highest, so 14 becomes
    // 0x7F00000E.
    bytes[at + 3] = 0x7f;
    EXPECT_FALSE(CompiledShader::Parse(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace Kiv::GpuShader
