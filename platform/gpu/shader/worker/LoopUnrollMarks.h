#pragma once
// Which loops a compile unrolls so that the reads of a sampler or texture array inside them come to constant
// indices (SamplerArrayUnroll.h): the loops around each such read, and no other. A loop's mark is its merge
// instruction's Unroll control, which the optimiser's full unrolling follows.
#include <cstdint>
#include <vector>

namespace Kiv::GpuShader
{

class LoopUnrollMarks
{
public:
    // For a module whose calls are inlined and whose local variables are in SSA form. Marks the loops around
    // each read of a sampler or texture array's element at an index that is no constant, and takes the mark
    // off every other loop (the source's [unroll] elsewhere is left to the driver). False, with the module
    // unchanged, when such a read lies in no loop, or in one that asks not to be unrolled ([loop]), whose
    // runs cannot be counted (a bound that is no constant, a step other than adding or taking a constant), or
    // that runs with the loops around it more than SamplerArraySplit::MaxUnrolledIterations times.
    static bool Apply(std::vector<uint32_t>* spirv);
};

}  // namespace Kiv::GpuShader
