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
};
// Keyed by the innermost annotation and the last marker before the operation ("Start Lighting Pass /
// DeferredPointLight"), clears by "clear" and the annotation.
using PassTimes = std::map<std::string, PassTime>;

}  // namespace Kiv::Gpu
