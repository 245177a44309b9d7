#pragma once
// Calls inlined and loops unrolled where a sampler or texture array is read other than at constant indices,
// as Direct3D's compiler does: a loop of constant bounds that reads "s[i]" or "t[i]", or a function handed
// the array that reads its elements, then reads each element at a constant index, which the split for GLSL
// needs (SamplerArraySplit.h). Only such modules change: every other module is returned as the front end made
// it, so its code and its compile time stay as they were.
#include <cstdint>
#include <optional>
#include <vector>

namespace Kiv::GpuShader
{

class SamplerArrayUnroll
{
public:
    // The module with its calls inlined, its values in SSA form and the loops around its sampler arrays'
    // reads unrolled (LoopUnrollMarks.h), when that brings every such read to a constant index and leaves
    // a valid module; otherwise nothing, and the module stays as it is (the translation then refuses a read
    // that is left at a variable index, saying so).
    static std::optional<std::vector<uint32_t>> Apply(const std::vector<uint32_t>& spirv);
};

}  // namespace Kiv::GpuShader
