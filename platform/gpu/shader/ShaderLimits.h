#pragma once
// What a Direct3D 11 device cannot run, checked on a compiled shader's SPIR-V: the compiler refuses such a
// shader, and so does every reader of a container, before a driver is handed code it would choke on (a
// driver given a constant buffer or a temporary array of millions of registers spends minutes and
// gigabytes on it, or fails only when a pipeline is made).
//
// Measured from the types alone, as the GL layer lays buffers out (std140, which the shader tool requires
// to match Direct3D's packing), so a container whose decorations claim a smaller layout is measured as the
// driver would allocate it. Counts are 64-bit and saturate; nothing wraps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kiv::GpuShader
{

class ShaderLimits
{
public:
    // 16-byte constants one constant buffer holds (64 KiB).
    static constexpr uint64_t ConstantBufferRegisters = 4096;
    // 16-byte registers the temporary arrays of one shader hold together (static and local arrays, which
    // Direct3D keeps as indexable temporaries); each element takes at least one, a float4x4 four.
    static constexpr uint64_t TemporaryArrayRegisters = 4096;

    // Null when the module stays within both limits. Otherwise the refusal, naming the constant buffer and
    // the member that takes it past its limit ("cbuffer B member a: ...") or the array that takes the
    // temporaries past theirs ("array a: ..."), with the count and the limit.
    static std::optional<std::string> Check(const std::vector<uint32_t>& spirv);
};

}  // namespace Kiv::GpuShader
