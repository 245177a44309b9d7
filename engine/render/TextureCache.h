#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"

class RHIDevice;

// DDS textures by resolved path: each file is read and uploaded once, and every later request for the same
// path gets the same object. Failures are not remembered, so a later request tries again. The table is
// locked, so that the level-loading thread and the main thread may load at the same time (two threads
// loading one new path at once both read it; the first one entered is kept and handed to both).
class TextureCache
{
public:
    // Null when the file cannot be read or the reader refuses it.
    std::shared_ptr<Texture> Load(RHIDevice& device, const std::filesystem::path& resolvedPath);
    std::size_t Size() const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::unordered_map<std::wstring, std::shared_ptr<Texture>> textures;
};
