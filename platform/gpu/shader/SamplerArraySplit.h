#pragma once
// Arrays of samplers and of textures made single ones, for the translation to GLSL: GLSL combines each
// texture with the sampler it is read with, SPIRV-Cross cannot combine an element of an array of samplers
// chosen at run time, and the GL layer binds each combination at a unit of its own. Shader model 5 chooses
// an element of such an array by a constant index only, so each element the code reads becomes a sampler or
// a texture of its own, bound at the array's register plus its place in the array ("SamplerState s[16] :
// register(s0)" read as s[15] reads the sampler at s15, "Texture2D t[2] : register(t3)" read as t[1] the
// texture at t4), as Direct3D binds it. A compile inlines calls and unrolls loops first where such an array
// is read otherwise, as Direct3D's compiler does (worker/SamplerArrayUnroll.h). Arrays of views written
// (RWTexture2D) keep their place: their image units are their registers.
#include <cstdint>
#include <string>
#include <vector>

namespace Kiv::GpuShader
{

class SamplerArraySplit
{
public:
    // A loop around a read at an index that is no constant is unrolled by the compile when it runs at most
    // this many times (the nested loops around one read together); a longer one is refused.
    static constexpr uint64_t MaxUnrolledIterations = 1024;

    // What Apply would answer, without the split: true when every array of samplers or textures is read
    // only at constant indices within it (or there is none); false with the reason otherwise.
    static bool Check(const std::vector<uint32_t>& spirv, std::string* error);

    // For a module that has passed the validator. True with `split` empty when no array of samplers or
    // textures is read; true with the module whose arrays are split into `split`; false, with the reason,
    // when an array is read at an index that is no constant, or used other than by reading an element.
    static bool Apply(const std::vector<uint32_t>& spirv, std::vector<uint32_t>* split, std::string* error);
};

}  // namespace Kiv::GpuShader
