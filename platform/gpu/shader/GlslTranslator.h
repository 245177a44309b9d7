#pragma once
// SPIR-V from the HLSL front end to GLSL 450 core for the GL layer, with SPIRV-Cross:
// - separate shader objects (gl_PerVertex redeclared), so stages can be mixed in program pipelines;
// - each cbuffer a std140 uniform block whose binding is its b register; a cbuffer std140 cannot
//   express is refused with the buffer and member named;
// - each (texture, sampler) pair read by the code one combined sampler uniform, bound to a texture unit
//   counted from 0 in ascending (t, s) order; the table says which registers feed which unit, under the
//   names the GLSL declares (each its own); each element of a sampler or texture array read is one of its
//   own, at its own register (SamplerArraySplit.h);
// - varyings placed by semantic (VaryingLayout.h).
#include <cstddef>
#include <string>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/ShaderBindingTable.h"

namespace Kiv::GpuShader
{

struct GlslResult
{
    bool ok = false;
    HlslStage stage = HlslStage::Pixel;
    std::string glsl;
    ShaderBindingTable bindings;
    std::string error;
};

class GlslTranslator
{
public:
    // The GLSL of a container's code. Translations that succeeded are remembered by the code's words
    // (the GLSL depends on nothing else), up to a budget, so that a container translated ahead on another
    // thread (ContainerPrecheck) or shared by several materials is translated once.
    static GlslResult Translate(const CompiledShader& shader);
    // How many translations have run rather than been remembered, since the program started (for tests).
    static size_t TranslationsRun();

    // The location a varying of this semantic takes when no varying declared before it took it
    // (VaryingLayout::PreferredLocation).
    static int VaryingLocation(const std::string& semantic);

private:
    static GlslResult TranslateOnce(const CompiledShader& shader);
};

}  // namespace Kiv::GpuShader
