#include "engine/render/TextureCache.h"

#include <fstream>
#include <vector>

#include "engine/render/RHIDevice.h"

std::shared_ptr<Texture> TextureCache::Load(RHIDevice& device, const std::filesystem::path& resolvedPath)
{
    const std::wstring key = resolvedPath.wstring();
    {
        const std::lock_guard lock(mutex);
        const auto found = textures.find(key);
        if (found != textures.end())
        {
            return found->second;
        }
    }
    // Only a regular file can hold a texture: a folder (an empty name resolves to the asset root) opens as a
    // stream whose size is meaningless.
    std::error_code error;
    if (!std::filesystem::is_regular_file(resolvedPath, error))
    {
        return nullptr;
    }
    std::ifstream file(resolvedPath, std::ios::binary | std::ios::ate);
    if (!file)
    {
        return nullptr;
    }
    const std::streamoff end = file.tellg();
    if (end < 0)
    {
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
    file.seekg(0);
    if (!bytes.empty() &&
        !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    {
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    if (bytes.empty() ||
        !device.CreateTextureFromDDS(resolvedPath.stem().string(), bytes.data(), bytes.size(), *texture))
    {
        return nullptr;
    }
    const std::lock_guard lock(mutex);
    return textures.emplace(key, texture).first->second;
}

std::size_t TextureCache::Size() const
{
    const std::lock_guard lock(mutex);
    return textures.size();
}

void TextureCache::Clear()
{
    const std::lock_guard lock(mutex);
    textures.clear();
}
