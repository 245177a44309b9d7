#include "platform/gpu/shader/SpirvValidator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TestShaders.h"

namespace Kiv::GpuShader
{
namespace
{

const char* const Named = R"(
Texture2D<float4> Albedo : register(t0);
SamplerState Linear : register(s0);
cbuffer Tint : register(b1) { float4 TintColor; };
float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target
{
    return Albedo.Sample(Linear, uv) * TintColor;
}
)";

// A module that passed is remembered, so the second look is free; what is remembered must never let a
// damaged module through, however often it is asked about and whatever passed or was refused before it,
// and its refusal keeps the validator's message with the ids' debug names.
TEST(SpirvValidator, AValidModuleIsRememberedAndADamagedOneRefusedEveryTime)
{
    const std::vector<uint32_t> original = ShaderTest::Compile(Named, HlslStage::Pixel).spirv;
    ASSERT_GT(original.size(), 5u);
    std::string error;
    EXPECT_TRUE(SpirvValidator::Validate(original, &error)) << error;
    EXPECT_TRUE(SpirvValidator::Validate(original, &error)) << error;

    std::set<std::string> messages;
    std::vector<uint32_t> firstRefused;
    std::string firstReason;
    std::size_t refused = 0;
    for (std::size_t i = 5; i < original.size(); i += 3)
    {
        std::vector<uint32_t> damaged = original;
        damaged[i] = original[3];  // the id bound: an id the module does not have
        std::string first;
        const bool valid = SpirvValidator::Validate(damaged, &first);
        if (valid)
        {
            continue;  // e.g. a literal that may take any value
        }
        ++refused;
        EXPECT_NE(first.find("not valid"), std::string::npos) << first;
        std::string second;
        EXPECT_FALSE(SpirvValidator::Validate(damaged, &second)) << "word " << i;
        EXPECT_EQ(second, first) << "word " << i;
        EXPECT_FALSE(SpirvValidator::Validate(damaged, nullptr)) << "word " << i;
        messages.insert(first);
        if (firstRefused.empty())
        {
            firstRefused = damaged;
            firstReason = first;
        }
    }
    // Refused again, for the same reason, after others were refused since.
    ASSERT_FALSE(firstRefused.empty());
    std::string again;
    EXPECT_FALSE(SpirvValidator::Validate(firstRefused, &again));
    EXPECT_EQ(again, firstReason);
    EXPECT_GT(refused, (original.size() - 5) / 3 / 2);
    bool named = false;
    for (const std::string& message : messages)
    {
        named = named || message.find("[%TintColor]") != std::string::npos ||
                message.find("[%Albedo]") != std::string::npos ||
                message.find("[%main]") != std::string::npos;
    }
    EXPECT_TRUE(named) << "no refusal names an id by its debug name";

    EXPECT_TRUE(SpirvValidator::Validate(original, nullptr));
    EXPECT_FALSE(SpirvValidator::Validate({}, &error));
}

}  // namespace
}  // namespace Kiv::GpuShader
