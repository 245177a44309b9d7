#pragma once
// Refuses, in preprocessed HLSL text, a declaration that makes an input or output outside a parameter
// list: its qualifiers take "in", "out", "inout" or a geometry primitive ("point", "line", "triangle",
// "lineadj", "triangleadj"), or its type is a stream output type ("TriangleStream<V>"), at file level, in a
// namespace, in a function body or in an annotation. The HLSL language allows them on parameters only, and
// the front end reports such a declaration with the text of the token after its type, which only a name
// that is not a keyword has: on anything else ("in float;", "inout Texture2D float4", "TriangleStream<V>"
// at the end of the text) it crashes.
// Parameter lists and the members of structs and cbuffers, which the front end takes with these words, are
// left alone.
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class InOutDeclarationCheck
{
public:
    // False with a message quoting the declaration's start when one makes an input or output outside a
    // parameter list.
    static bool Check(std::string_view text, std::string* error);
};

}  // namespace Kiv::GpuShader
