#pragma once
// The initial value an HLSL source gives a constant-buffer variable ("float Roughness = 0.5;"). The
// SPIR-V front end drops these, so the compiler reads them from the source and the container keeps them.
#include <cstdint>
#include <string>
#include <vector>

namespace Kiv::GpuShader
{

struct CbufferDefault
{
    std::string cbuffer;         // constant buffer name
    std::string variable;        // top-level variable name
    std::vector<uint8_t> bytes;  // the value as the buffer holds it (4 bytes per component)

    bool operator==(const CbufferDefault&) const = default;
};

}  // namespace Kiv::GpuShader
