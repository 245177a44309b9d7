#pragma once
// The global objects of one stage of a linked program, as the front end's tree lists them: uniforms,
// buffers, textures, samplers and constants, in the order the source declares them.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include <functional>

class TIntermNode;
namespace glslang
{
class TIntermSymbol;
}

namespace Kiv::GpuShader
{

class LinkerObjects
{
public:
    // The stage's tree, or null when the program has none for it.
    static TIntermNode* Tree(const glslang::TProgram& program, EShLanguage language);
    // Each global object of the tree, in declaration order.
    static void ForEach(TIntermNode* tree, const std::function<void(const glslang::TIntermSymbol&)>& visit);
};

}  // namespace Kiv::GpuShader
