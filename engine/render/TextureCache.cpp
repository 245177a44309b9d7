#include "engine/render/TextureCache.h"

#include <fstream>
#include <vector>

#include "engine/render/DdsReader.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Views.h"

bool TextureCache::CreateTextureFromDds(Kiv::Gpu::Device& device, const std::string& name,
                                        const std::uint8_t* bytes, std::size_t size, Texture& texture)
{
    std::shared_ptr<Kiv::Gpu::Texture> resource;
    std::shared_ptr<Kiv::Gpu::ShaderResourceView> view;
    if (Failed(DdsReader::LoadFromMemory(&device, bytes, size, &resource, &view)))
    {
        return false;
    }
    resource->SetDebugName(name);
    view->SetDebugName(name + "_SRV");
    texture.shaderResourceView = std::move(view);
    // The view keeps the resource alive.
    return true;
}

std::shared_ptr<Texture> TextureCache::Load(Kiv::Gpu::Device& device,
                                            const std::filesystem::path& resolvedPath)
{
    const std::wstring key = resolvedPath.wstring();
    const auto found = textures.find(key);
    if (found != textures.end())
    {
        return found->second;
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
        !CreateTextureFromDds(device, resolvedPath.stem().string(), bytes.data(), bytes.size(), *texture))
    {
        return nullptr;
    }
    textures.emplace(key, texture);
    return texture;
}
