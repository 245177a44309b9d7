#pragma once
// The SPIR-V validator run on every module before SPIRV-Cross reads it: SPIRV-Cross trusts its input, so a
// damaged module would crash it or make it allocate without bound instead of failing.
#include <cstdint>
#include <string>
#include <vector>

namespace Kiv::GpuShader
{

class SpirvValidator
{
public:
    // True when the module is valid SPIR-V for Vulkan 1.0 (the target of our HLSL compiler; block layouts
    // are checked by the shader tool and the translator, not here), its id bound stays in proportion to its
    // size and every member name and decoration names an existing member. Otherwise false with the reason.
    static bool Validate(const std::vector<uint32_t>& words, std::string* error);
};

}  // namespace Kiv::GpuShader
