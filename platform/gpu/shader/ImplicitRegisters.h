#pragma once
// Registers for the resources a shader declares without one ("Texture2D t;"), given as Direct3D's compiler
// gives them: only to what the entry point's code reaches, in the order declared, each the lowest free
// slot of its class (a contiguous run for an array) past the registers the source gives explicitly; a
// pixel shader's unordered-access views after its render targets. A resource the code does not reach
// keeps register 0 and takes no slot.
//
// The worker marks each such resource with a binding of ImplicitMark plus its place in the declaration
// order (no explicit register reaches that far); Assign turns the marks into registers.
#include <cstdint>
#include <vector>

namespace Kiv::GpuShader
{

class ImplicitRegisters
{
public:
    static constexpr uint32_t ImplicitMark = 0x10000;

    // Rewrites the marked bindings of the module in place. A module that cannot be read is left as it is
    // (the limit check refuses it).
    static void Assign(std::vector<uint32_t>* spirv);
};

}  // namespace Kiv::GpuShader
