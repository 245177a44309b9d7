/*
 * Finds constant buffers by name through an index that maps each name to a position in the buffer
 * list, so the two must be filled in step.
 */
#include "engine/render/ShaderInfo.h"

#include <stdexcept>

const ShaderConstantBufferInfo& ShaderInfo::GetConstantBuffer(std::string_view name) const
{
    const auto found = constantBufferIndex.find(std::string(name));
    if (found == constantBufferIndex.end())
    {
        throw std::invalid_argument("That Constant Buffer does not exist in this Shader Info!");
    }
    return constantBuffers[found->second];
}

bool ShaderInfo::HasConstantBuffer(std::string_view name) const
{
    return constantBufferIndex.contains(std::string(name));
}
