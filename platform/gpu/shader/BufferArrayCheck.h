#pragma once
// Arrays of structured and byte-address buffers ("RWStructuredBuffer<float4> B[4] : register(u0)"), found
// in preprocessed HLSL text before the front end parses it: Direct3D 11 binds such an array as that many
// views, but the HLSL front end crashes on an element past the first, cannot read one at all, or (for an
// append buffer) silently drops the code that writes it. A shader declaring one is refused with a message
// that says so and what to write instead, rather than as a crash or as wrong code.
// Arrays of typed buffers (Buffer<T>, RWBuffer<T>) compile, and are not looked at.
#include <optional>
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class BufferArrayCheck
{
public:
    // Null when the text declares no such array (as a global, a parameter or a local); otherwise the
    // refusal naming the first one.
    static std::optional<std::string> Find(std::string_view preprocessed);
};

}  // namespace Kiv::GpuShader
