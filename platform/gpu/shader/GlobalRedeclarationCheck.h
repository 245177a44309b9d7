#pragma once
// Refuses, in preprocessed HLSL text, a file-level variable whose name was declared at file level before
// with another declaration (another type, storage or array size; a struct or a sampler-state block of that
// name): "Texture2D S; float S;", "float S; float4 S;", "groupshared float S; float4 S;", "struct S {...};
// float S;". The HLSL front end adds such a variable to its block of global constants and crashes on the
// name it holds already, instead of reporting the redefinition; it does so even when the declaration goes
// on with words it cannot read ("float S" at the end of the text). The same declaration again is taken.
// Names inside functions, structs, cbuffers and namespaces, and cbuffer and namespace names, are left to
// the front end.
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class GlobalRedeclarationCheck
{
public:
    // False with a message naming the variable when a file-level name is declared again differently.
    static bool Check(std::string_view text, std::string* error);
};

}  // namespace Kiv::GpuShader
