#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"

class RHIDevice;

// DDS textures by resolved path: each file is read and uploaded once, and every later request for the same
// path gets the same object. Failures are not remembered, so a later request tries again. No lock: loads
// from the loading thread must not overlap loads on the main thread.
class TextureCache
{
public:
    // Null when the file cannot be read or the reader refuses it.
    std::shared_ptr<Texture> Load(RHIDevice& device, const std::filesystem::path& resolvedPath);
    std::size_t Size() const { return textures.size(); }
    void Clear() { textures.clear(); }

private:
    std::unordered_map<std::wstring, std::shared_ptr<Texture>> textures;
};
