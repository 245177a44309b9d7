#pragma once
// Refuses, in preprocessed HLSL text, a function parameter whose array size is anything but one integer
// literal or name directly followed by ']' ("float4 a[2 3]", "a[2)", "a[2, bool f]"): the HLSL front
// end crashes on such a declaration instead of reporting it. Only the parameter lists of functions and
// methods are looked at; function bodies, initial values and default parameter values are left to the
// front end. Before that, every bracket must be closed by its own kind: a declaration whose array size is
// never closed crashes the front end too.
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class ParameterArrayCheck
{
public:
    // False with a message naming the function and the parameter when a parameter's array size is not
    // closed directly, or naming the bracket that does not pair.
    static bool Check(std::string_view text, std::string* error);
};

}  // namespace Kiv::GpuShader
