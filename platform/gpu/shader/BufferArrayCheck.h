#pragma once
// Arrays of structured and byte-address buffers ("RWStructuredBuffer<float4> B[4] : register(u0)"), found
// in preprocessed HLSL text before the front end parses it: Direct3D 11 binds such an array as that many
// views, but the HLSL front end crashes on an element past the first, cannot read one at all, or (for an
// append buffer) silently drops the code that writes it. It does the same with such a buffer held by a
// struct. A shader declaring either is refused with a message that says so and what to write instead,
// rather than as a crash or as wrong code.
//
// The buffer is known by its type, however it is spelt: macros are expanded already, and a typedef of the
// type (or of such a typedef, or of an array of it) is followed wherever it is declared after. Arrays of
// typed buffers (Buffer<T>, RWBuffer<T>) compile, and are not looked at.
#include <optional>
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class BufferArrayCheck
{
public:
    // Null when the text declares no such array (as a global, a parameter, a local or a struct member) and
    // no struct holding such a buffer; otherwise the refusal naming the first one.
    static std::optional<std::string> Find(std::string_view preprocessed);
};

}  // namespace Kiv::GpuShader
