#pragma once
// A class of the slots one shader stage binds resources in, as Direct3D 11 numbers them (b, t, s, u), and
// how a refusal names its slots: "t3", "a shader stage has 128 shader-resource slots (t0 to t127)".
#include <cstdint>
#include <string>

#include "platform/gpu/shader/ShaderLimits.h"

namespace Kiv::GpuShader
{

struct SlotClass
{
    char letter;
    uint64_t slots;
    const char* noun;
    const char* plural;  // of what takes them

    std::string Slot(uint64_t slot) const { return letter + std::to_string(slot); }

    std::string Stage() const
    {
        return "a shader stage has " + std::to_string(slots) + " " + noun + " slots (" + Slot(0) + " to " +
               Slot(slots - 1) + ")";
    }
};

namespace SlotClasses
{

inline constexpr SlotClass ConstantBuffers{'b', ShaderLimits::ConstantBufferSlots, "constant-buffer",
                                           "constant buffers"};
inline constexpr SlotClass ShaderResources{'t', ShaderLimits::ShaderResourceSlots, "shader-resource",
                                           "shader resources"};
inline constexpr SlotClass Samplers{'s', ShaderLimits::SamplerSlots, "sampler", "samplers"};
inline constexpr SlotClass UnorderedAccessViews{'u', ShaderLimits::UnorderedAccessSlots, "unordered-access",
                                                "unordered-access views"};

}  // namespace SlotClasses

}  // namespace Kiv::GpuShader
