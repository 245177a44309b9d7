#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/render/Texture.h"

class RHIDevice;

// DDS textures by resolved path: each file is read and uploaded once, and every later request for the same
// path gets the same object. A file that is there but refused (by the content reader or the DDS reader) is
// remembered for the session: later requests get none at once, without reading it again, and the refusal is
// named again in each level load that meets it. A missing file is looked for again at the next request. The
// table is locked, so that the level-loading thread and the main thread may load at the same time (two
// threads loading one new path at once both read it; the first one entered is kept and handed to both).
class TextureCache
{
public:
    // Null when the file is missing or cannot be used.
    std::shared_ptr<Texture> Load(RHIDevice& device, const std::filesystem::path& resolvedPath);
    // The textures loaded.
    std::size_t Size() const;
    // Forgets the textures and the refusals.
    void Clear();

private:
    // Names the refusal, and remembers the file.
    void Refuse(const std::wstring& key, const std::filesystem::path& file, std::string_view what,
                std::string_view reason);
    void Remember(const std::wstring& key);

    mutable std::mutex mutex;
    std::unordered_map<std::wstring, std::shared_ptr<Texture>> textures;
    std::unordered_set<std::wstring> refused;
};
