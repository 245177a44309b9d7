#pragma once
// Bad (and borderline good) input for creation and context calls, with the answer both backends give.
#include <functional>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace Kiv::Gpu::Test
{

struct ValidationCase
{
    const char* name;
    Result expected;
    std::function<Result(Device&)> run;
};

std::vector<ValidationCase> ValidationCases();

}  // namespace Kiv::Gpu::Test
