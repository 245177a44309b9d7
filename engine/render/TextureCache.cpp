#include "engine/render/TextureCache.h"

#include <string>
#include <utility>

#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/DdsReader.h"
#include "engine/render/RHIDevice.h"

std::shared_ptr<Texture> TextureCache::Load(RHIDevice& device, const std::filesystem::path& resolvedPath)
{
    const std::wstring key = resolvedPath.wstring();
    Refusal before;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = textures.find(key); found != textures.end())
        {
            return found->second;
        }
        if (const auto found = refused.find(key); found != refused.end())
        {
            before = found->second;
        }
    }
    if (!before.what.empty())
    {
        // Each material naming it asked again: the file is not read again, only named again when this load
        // has not named it yet.
        Kiv::RefusedFiles::Report(before.what, resolvedPath, before.reason, before.consequence);
        return nullptr;
    }
    std::string bytes;
    std::string why;
    switch (Kiv::ContentFile::Read(resolvedPath, Kiv::ContentBounds::Texture, bytes, &why))
    {
        case Kiv::ContentFile::Outcome::Missing:
            return nullptr;
        case Kiv::ContentFile::Outcome::Refused:
            // Named by the content reader already.
            Remember(key, {"Asset", std::move(why), "it is left out"});
            return nullptr;
        case Kiv::ContentFile::Outcome::Read:
            break;
    }
    // A file that is there but cannot be used is named; what callers do without the texture is theirs.
    if (bytes.empty())
    {
        Refuse(key, resolvedPath, {"Texture", "it is empty", {}});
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
            Refuse(key, resolvedPath, {"Texture", DdsReader::Describe(read), {}});
        }
        return nullptr;
    }
    const std::lock_guard lock(mutex);
    return textures.emplace(key, texture).first->second;
}

void TextureCache::Refuse(const std::wstring& key, const std::filesystem::path& file, Refusal refusal)
{
    Kiv::RefusedFiles::Report(refusal.what, file, refusal.reason, refusal.consequence);
    Remember(key, std::move(refusal));
}

void TextureCache::Remember(const std::wstring& key, Refusal refusal)
{
    const std::lock_guard lock(mutex);
    refused.insert_or_assign(key, std::move(refusal));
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
