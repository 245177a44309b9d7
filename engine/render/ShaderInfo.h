#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Shader.h"

// One leaf variable of a constant buffer: struct members are flattened to "variable.member". Offsets are
// tight (each leaf starts where the previous one ended, array lengths ignored); the shader compiler
// refuses buffers whose real layout differs where that matters.
struct ShaderVariableInfo
{
    std::string name;
    std::string typeName;    // "float", "float4", "float4x4", "int2", "dword", "bool"...
    std::uint64_t size = 0;  // rows x columns x 4
    std::uint64_t offset = 0;
    std::array<std::uint8_t, 64> defaultValue{};  // the declared initial value, zero when none
};

struct ShaderConstantBufferInfo
{
    std::string name;
    std::uint32_t size = 0;       // bytes, as the compiler gives it
    std::uint32_t bindPoint = 0;  // b#
    std::vector<ShaderVariableInfo> variables;
    // Full variable name -> position; the first of equal names keeps the entry.
    std::unordered_map<std::string, std::size_t> variableIndex;
};

struct ShaderTextureBinding
{
    std::string name;
    std::uint32_t bindPoint = 0;  // t#
    std::uint32_t dimension = 0;  // 1, 2 or 3 for 1D, 2D and 3D textures; 0 for cubes, arrays and buffers
};

struct ShaderSamplerBinding
{
    std::string name;
    std::uint32_t bindPoint = 0;  // s#
};

// What reflection tells about compiled shader bytes.
class ShaderInfo
{
public:
    // Throws std::invalid_argument "That Constant Buffer does not exist in this Shader Info!" for a name
    // it does not hold: test with HasConstantBuffer first.
    const ShaderConstantBufferInfo& GetConstantBuffer(std::string_view name) const;
    bool HasConstantBuffer(std::string_view name) const;

    ShaderKind kind = ShaderKind::None;
    std::uint32_t instructionCount = 0;
    std::vector<ShaderConstantBufferInfo> constantBuffers;  // declaration order
    std::unordered_map<std::string, std::size_t> constantBufferIndex;
    std::vector<ShaderTextureBinding> textures;  // ascending bind point
    std::vector<ShaderSamplerBinding> samplers;  // ascending bind point
};
