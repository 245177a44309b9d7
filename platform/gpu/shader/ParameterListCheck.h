#pragma once
// Refuses, in preprocessed HLSL text, function parameter lists on which the HLSL front end crashes
// instead of reporting them:
// - a parameter whose array size is anything but one integer literal or name directly followed by ']'
//   ("float4 a[2 3]", "a[2)", "a[2, bool f]");
// - a parameter without a name ("float4 : SV_Position", "in float4", "Texture2D<float4>", a lone "void"
//   beside others) in a function named like the entry point: the front end maps every such function's
//   parameters to stage inputs and outputs by their names, overloads and prototypes included. Other
//   functions may leave parameters unnamed.
// Only the parameter lists of functions and methods are looked at; function bodies, initial values and
// default parameter values are left to the front end. Before that, every bracket must be closed by its own
// kind: a declaration whose array size is never closed crashes the front end too.
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class ParameterListCheck
{
public:
    // False with a message naming the function and the parameter when a parameter's array size is not
    // closed directly or a parameter of a function named entryPoint has no name, or naming the bracket
    // that does not pair.
    static bool Check(std::string_view text, std::string_view entryPoint, std::string* error);
};

}  // namespace Kiv::GpuShader
