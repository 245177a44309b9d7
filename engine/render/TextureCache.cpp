#include "engine/render/TextureCache.h"

#include <string>

#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/DdsReader.h"
#include "engine/render/RHIDevice.h"

std::shared_ptr<Texture> TextureCache::Load(RHIDevice& device, const std::filesystem::path& resolvedPath)
{
    const std::wstring key = resolvedPath.wstring();
    bool refusedBefore = false;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = textures.find(key); found != textures.end())
        {
            return found->second;
        }
        refusedBefore = refused.contains(key);
    }
    if (refusedBefore)
    {
        // Each material naming it asked again: the file is not read again, only named again when this load
        // has not named it yet.
        Kiv::RefusedFiles::NameAgain(resolvedPath);
        return nullptr;
    }
    std::string bytes;
    switch (Kiv::ContentFile::Read(resolvedPath, Kiv::ContentBounds::Texture, bytes))
    {
        case Kiv::ContentFile::Outcome::Missing:
            return nullptr;
        case Kiv::ContentFile::Outcome::Refused:
            // Named by the content reader already.
            Remember(key);
            return nullptr;
        case Kiv::ContentFile::Outcome::Read:
            break;
    }
    // A file that is there but cannot be used is named; what callers do without the texture is theirs.
    if (bytes.empty())
    {
        Refuse(key, resolvedPath, "Texture", "it is empty");
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    HRESULT read = HResult::Ok;
    if (!device.CreateTextureFromDDS(resolvedPath.stem().string(),
                                     reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                     *texture, &read))
    {
        if (Failed(read))
        {
            Refuse(key, resolvedPath, "Texture", DdsReader::Describe(read));
        }
        return nullptr;
    }
    const std::lock_guard lock(mutex);
    return textures.emplace(key, texture).first->second;
}

void TextureCache::Refuse(const std::wstring& key, const std::filesystem::path& file, std::string_view what,
                          std::string_view reason)
{
    Kiv::RefusedFiles::Report(what, file, reason);
    Remember(key);
}

void TextureCache::Remember(const std::wstring& key)
{
    const std::lock_guard lock(mutex);
    refused.insert(key);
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
    refused.clear();
}
