#include "engine/render/TextureCache.h"

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/DdsReader.h"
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
    if (!MayOpenContentFile(resolvedPath) || !std::filesystem::is_regular_file(resolvedPath, error))
    {
        return nullptr;
    }
    // A file that is there but cannot be used is named; what callers do without the texture is theirs.
    const auto refuse = [&resolvedPath](const std::string& why)
    {
        Kiv::RefusedFiles::Report("Texture", resolvedPath, why);
        return nullptr;
    };
    std::ifstream file(resolvedPath, std::ios::binary | std::ios::ate);
    if (!file)
    {
        return refuse("it cannot be opened");
    }
    const std::streamoff end = file.tellg();
    if (end < 0)
    {
        return refuse("its size cannot be read");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
    file.seekg(0);
    if (!bytes.empty() &&
        !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    {
        return refuse("it cannot be read");
    }
    if (bytes.empty())
    {
        return refuse("it is empty");
    }
    auto texture = std::make_shared<Texture>();
    HRESULT read = HResult::Ok;
    if (!device.CreateTextureFromDDS(resolvedPath.stem().string(), bytes.data(), bytes.size(), *texture,
                                     &read))
    {
        return Failed(read) ? refuse(DdsReader::Describe(read)) : nullptr;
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
