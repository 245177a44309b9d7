/*
 * Turns reflected shader data into the engine's lookup form. Each constant buffer starts its own
 * running offset at zero, and a recursive walk over its variables advances it leaf by leaf, so the
 * visiting order decides the offsets. A name is indexed just before its entry is appended, so that
 * the list's size is already the entry's position.
 */
#include "engine/render/ShaderInfoFromReflection.h"

#include <algorithm>
#include <string>

using Kiv::GpuShader::HlslReflection;
using Kiv::GpuShader::ReflectedConstantBuffer;
using Kiv::GpuShader::ReflectedVariable;

namespace
{

void Flatten(const std::string& name, const ReflectedVariable& variable, bool topLevel,
             std::uint64_t& runningOffset, ShaderConstantBufferInfo& buffer)
{
    if (!variable.members.empty())
    {
        for (const ReflectedVariable& member : variable.members)
        {
            Flatten(name.empty() ? member.name : name + "." + member.name, member, false, runningOffset,
                    buffer);
        }
        return;
    }
    // Returning before the offset moves means a skipped leaf takes no space. The test sees the
    // full flattened name.
    if (name.starts_with("__"))
    {
        return;
    }
    ShaderVariableInfo leaf;
    leaf.name = name;
    leaf.typeName = variable.typeName;
    // Widened first so that the product is computed in 64 bits. A 4 x 4 variable takes 64 bytes,
    // so a leaf after one at offset 16 starts at 80.
    leaf.size = std::uint64_t{variable.rows} * variable.columns * 4;
    leaf.offset = runningOffset;
    runningOffset += leaf.size;
    // The size test keeps the copy inside the 64-byte array; a larger default leaves the zeros in
    // place.
    if (topLevel && !variable.defaultValue.empty() &&
        variable.defaultValue.size() <= leaf.defaultValue.size())
    {
        std::copy(variable.defaultValue.begin(), variable.defaultValue.end(), leaf.defaultValue.begin());
    }
    // This must come before the move below, which takes the name out of the leaf.
    buffer.variableIndex.emplace(leaf.name, buffer.variables.size());
    buffer.variables.push_back(std::move(leaf));
}

ShaderConstantBufferInfo FlattenBuffer(const ReflectedConstantBuffer& reflected)
{
    ShaderConstantBufferInfo buffer;
    buffer.name = reflected.name;
    buffer.size = reflected.size;
    buffer.bindPoint = reflected.bindPoint;
    std::uint64_t runningOffset = 0;
    for (const ReflectedVariable& variable : reflected.variables)
    {
        Flatten(variable.name, variable, true, runningOffset, buffer);
    }
    return buffer;
}

}  // namespace

ShaderInfo ShaderInfoFromReflection(const HlslReflection& reflection)
{
    ShaderInfo info;
    info.kind = static_cast<ShaderKind>(reflection.kind);
    info.instructionCount = reflection.instructionCount;
    for (const ReflectedConstantBuffer& reflected : reflection.constantBuffers)
    {
        // With equal buffer names the first keeps the index entry; later ones are still appended
        // to the list.
        info.constantBufferIndex.emplace(reflected.name, info.constantBuffers.size());
        info.constantBuffers.push_back(FlattenBuffer(reflected));
    }
    for (const auto& texture : reflection.textures)
    {
        info.textures.push_back({texture.name, texture.bindPoint, texture.dimension});
    }
    for (const auto& sampler : reflection.samplers)
    {
        info.samplers.push_back({sampler.name, sampler.bindPoint});
    }
    return info;
}
