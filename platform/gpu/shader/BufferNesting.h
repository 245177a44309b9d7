#pragma once
// Structured and byte-address buffers the front end was given in a shape it cannot compile, seen in the
// compiled code: an array of such buffers, or such a buffer inside a struct. The source check before the
// front end (BufferArrayCheck.h) refuses every spelling of them it knows; code that still holds one came
// from a spelling it missed or from elsewhere, and may have lost what the source does with the buffers
// (the front end drops an append buffer array's appends and reports success). Such code is refused by the
// compile and by every reader of a container, as the source check refuses it.
#include <optional>
#include <string>

#include "platform/gpu/shader/SpirvModuleScan.h"

namespace Kiv::GpuShader
{

class BufferNesting
{
public:
    // Null when no variable holds such a buffer in an array or a struct; otherwise the refusal naming it.
    static std::optional<std::string> Check(const SpirvModuleScan& scan);
};

}  // namespace Kiv::GpuShader
