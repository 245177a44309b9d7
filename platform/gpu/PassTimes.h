#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace Kiv::Gpu
{

// Wall time spent on the GPU by the operations of one kind, summed while pass timing is on: draws,
// dispatches, clears, uploads, copies and the present.
struct PassTime
{
    double milliseconds = 0.0;
    // The processor time of all the program's threads meanwhile: the rasteriser's work, which other
    // programs' load moves far less than the wall time.
    double processorMilliseconds = 0.0;
    uint64_t operations = 0;
    uint64_t vertices = 0;  // drawn vertices (indices for indexed draws), times the instances
};
// Keyed by the innermost annotation open at the operation ("(frame)" outside any) and, after " / ", the
// name of the pipeline set last for a draw or a dispatch ("Start Lighting Pass / DeferredPointLightPSO"), or
// "clear", "buffer upload", "texture upload", "copy", "mip generation" or "present".
using PassTimes = std::map<std::string, PassTime>;

}  // namespace Kiv::Gpu
