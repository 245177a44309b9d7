#pragma once
// Reads the initial values of constant-buffer variables from preprocessed HLSL text (comments removed,
// includes and macros expanded): "cbuffer MaterialBuffer : register(b3) { float4 Tint = {1, 0, 0, 1}; }".
//
// Accepted initialisers: a number (a leading zero makes an integer octal, as in C), "true"/"false", a
// braced list or a constructor such as float3(1, 2, 3), with unary minus; one value for a vector or matrix
// fills every component. Types may be written as templates ("vector<float, 4>", "matrix<float, 2, 2>"),
// and array sizes and template arguments as integer constant expressions ("(2 + 2)", as a macro leaves
// one), which may name the integer static consts of the global scope declared before. Anything else in a
// value (arithmetic, names) is refused with a message, so a value that would silently not reach the GPU is
// caught.
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/shader/CbufferDefault.h"

namespace Kiv::GpuShader
{

class CbufferDefaultParser
{
public:
    // Appends the defaults of every cbuffer in the text to out. Returns false with a message naming the
    // cbuffer and variable when an initialiser cannot be read.
    static bool Parse(std::string_view text, std::vector<CbufferDefault>* out, std::string* error);
};

}  // namespace Kiv::GpuShader
