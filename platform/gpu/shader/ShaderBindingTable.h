#pragma once
// How a generated GLSL program is bound: which GL uniform block and texture unit each HLSL register
// ended up at, per stage.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/shader/SrvDimension.h"

namespace Kiv::GpuShader
{

constexpr uint32_t NoSamplerRegister = ~0u;

struct UniformBlockBinding
{
    std::string blockName;  // the cbuffer's name, as the GLSL block is called
    uint32_t reg = 0;       // b#; the block's GLSL binding is this register
};

// One GL sampler uniform: a texture combined with the sampler it is read with. A texture read with two
// samplers takes two units; one read only with Load/operator[] has no sampler register.
struct TextureUnitBinding
{
    std::string uniformName;
    uint32_t textureReg = 0;                  // t#
    uint32_t samplerReg = NoSamplerRegister;  // s#
    uint32_t unit = 0;                        // the uniform's GLSL binding, counted from 0 per stage
    SrvDimension dimension = SrvDimension::Texture2D;
    bool shadow = false;           // read with a comparison sampler
    bool integer = false;          // int or uint texels
    bool unsignedInteger = false;  // uint texels
};

struct ImageBinding
{
    std::string uniformName;
    uint32_t reg = 0;  // u#; the image unit
    SrvDimension dimension = SrvDimension::Texture2D;
};

struct VertexInputBinding
{
    std::string semanticName;  // upper case, without the index: "TEXCOORD"
    uint32_t semanticIndex = 0;
    uint32_t location = 0;
    uint32_t components = 4;
    bool integer = false;
};

struct ShaderBindingTable
{
    std::vector<UniformBlockBinding> uniformBlocks;  // ascending register
    std::vector<TextureUnitBinding> textures;        // ascending unit
    std::vector<ImageBinding> images;
    std::vector<VertexInputBinding> inputs;  // vertex shaders only, ascending location
};

}  // namespace Kiv::GpuShader
