#pragma once
// The thread-local text behind LastErrorMessage().
#include <string>

#include "platform/gpu/GpuTypes.h"

namespace Kiv::Gpu
{

Result SetError(Result result, std::string message);

}  // namespace Kiv::Gpu
