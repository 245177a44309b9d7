/*
 * Counts the users of each linked GL program so that equal shaders can share one. A caller builds
 * a key with KeyOf and tries Acquire; after a 0 it links the program itself and hands it to Add.
 * Release later tells it whether to delete the program, as no GL call is made here.
 */
#include "platform/gpu/GlProgramCache.h"

#include "platform/gpu/Shader.h"

namespace Kiv::Gpu
{

std::string GlProgramCache::KeyOf(const Shader& shader)
{
    const ShaderReflection& r = shader.Reflection();
    std::string key;
    key.reserve(shader.Glsl().size() + 256);
    key += std::to_string(static_cast<uint32_t>(shader.Stage()));
    key += '\n';
    // Names cannot hold a newline or a space, so the fields cannot run into each other.
    for (const ShaderConstantBufferUse& cb : r.constantBuffers)
    {
        key += "b " + cb.blockName + ' ' + std::to_string(cb.reg) + '\n';
    }
    for (const ShaderTextureUse& t : r.textures)
    {
        key += "t " + t.uniformName + ' ' + std::to_string(t.unit) + '\n';
    }
    for (const ShaderImageUse& image : r.images)
    {
        key += "u " + image.uniformName + ' ' + std::to_string(image.reg) + '\n';
    }
    key += '\n';
    key += shader.Glsl();
    return key;
}

uint32_t GlProgramCache::Acquire(const std::string& key)
{
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
    {
        return 0;
    }
    ++found->second.users;
    return found->second.program;
}

void GlProgramCache::Add(std::string key, uint32_t program)
{
    if (program == 0 || programs_.contains(program))
    {
        return;
    }
    // If the key is taken, the new program stays unrecorded and its Release returns true, so its
    // holder deletes it.
    const auto [entry, added] = byKey_.try_emplace(std::move(key), Entry{program, 1});
    if (added)
    {
        programs_.emplace(program, &entry->first);
    }
}

bool GlProgramCache::Release(uint32_t program)
{
    const auto found = programs_.find(program);
    if (found == programs_.end())
    {
        return true;
    }
    const auto entry = byKey_.find(*found->second);
    if (--entry->second.users > 0)
    {
        return false;
    }
    // The pointer into byKey_ goes before the key it points to.
    programs_.erase(found);
    byKey_.erase(entry);
    return true;
}

}  // namespace Kiv::Gpu
