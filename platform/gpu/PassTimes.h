#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace Kiv::Gpu
{

// Wall time spent on the GPU by the draws, dispatches and clears of one kind, summed while pass timing is on.
struct PassTime
{
    double milliseconds = 0.0;
    uint64_t operations = 0;
    uint64_t vertices = 0;  // drawn vertices (indices for indexed draws), times the instances
};
// Keyed by the innermost annotation and the pipeline last set before the operation ("Start Lighting Pass /
// DeferredPointLight"), clears by "clear" and the annotation.
using PassTimes = std::map<std::string, PassTime>;

}  // namespace Kiv::Gpu
