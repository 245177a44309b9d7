#pragma once
// Buffers and textures.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Object.h"

namespace Kiv::Gpu
{

class Resource : public Object
{
public:
    using Object::Object;

    // CPU bytes: the storage of staging resources, or the initial data of a resource whose GL object is
    // not made yet. Owning thread only after creation.
    std::vector<uint8_t> cpuData;
};

class Buffer final : public Resource
{
public:
    Buffer(std::shared_ptr<DeviceCore> core, const BufferDesc& desc);
    const BufferDesc& Desc() const { return desc_; }

private:
    BufferDesc desc_;
};

class Texture final : public Resource
{
public:
    Texture(std::shared_ptr<DeviceCore> core, const TextureDesc& desc);
    const TextureDesc& Desc() const { return desc_; }

    uint32_t SubresourceCount() const { return desc_.mipLevels * desc_.arraySize; }
    uint32_t MipWidth(uint32_t mip) const;
    uint32_t MipHeight(uint32_t mip) const;
    uint32_t MipDepth(uint32_t mip) const;
    bool IsCube() const { return (desc_.miscFlags & MiscFlags::TextureCube) != 0; }
    // Tightly packed bytes of one subresource (all depth slices of a 3D mip).
    uint32_t SubresourceBytes(uint32_t subresource) const;
    // Byte offset of a subresource inside cpuData (subresources stored one after another).
    uint32_t SubresourceOffset(uint32_t subresource) const;
    // The format the GL storage uses (a typeless depth family bound as depth becomes its depth format).
    Format StorageFormat() const { return storageFormat_; }

private:
    TextureDesc desc_;
    Format storageFormat_;
};

}  // namespace Kiv::Gpu
