#pragma once
// What a shader uses, by Direct3D register: the table the layer resolves bindings from at draw time.
// For GLSL sources it is read from the declarations (see GlslScanner.h); shaders that come from the
// compiled shader container fill it from SPIR-V reflection instead.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace Kiv::Gpu
{

constexpr uint32_t NoSamplerRegister = ~0u;

struct ShaderConstantBufferUse
{
    std::string blockName;  // GL uniform block name
    uint32_t reg = 0;       // b#
};

struct ShaderTextureUse
{
    std::string uniformName;  // GL sampler uniform (a texture combined with at most one sampler)
    uint32_t textureReg = 0;  // t#
    uint32_t samplerReg = NoSamplerRegister;  // s#; none reads with the default sampler state
    ViewDimension dimension = ViewDimension::Texture2D;
    bool shadow = false;   // comparison sampling
    bool integer = false;  // isampler / usampler
    bool unsignedInteger = false;
    uint32_t unit = 0;  // GL texture unit, assigned by the layer per stage
};

struct ShaderImageUse
{
    std::string uniformName;
    uint32_t reg = 0;  // u#
};

struct ShaderInputUse
{
    std::string semanticName;  // upper case
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    uint32_t components = 4;
    bool integer = false;
};

struct ShaderReflection
{
    std::vector<ShaderConstantBufferUse> constantBuffers;
    std::vector<ShaderTextureUse> textures;
    std::vector<ShaderImageUse> images;
    std::vector<ShaderInputUse> inputs;  // vertex shaders
};

// GL binding points used for a stage's registers. Each stage gets its own range so that the same
// register in two stages can hold two different resources, as in Direct3D.
constexpr uint32_t UniformBlockBase(ShaderStage stage)
{
    return static_cast<uint32_t>(stage) * 16;
}
constexpr uint32_t TextureUnitBase(ShaderStage stage)
{
    return static_cast<uint32_t>(stage) * 32;
}
constexpr uint32_t TextureUnitsPerStage = 32;

}  // namespace Kiv::Gpu
