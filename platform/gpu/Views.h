#pragma once
// Views of a resource. Each view keeps its resource alive. The description is complete (no Unknown
// format or dimension, no open-ended ranges) once the device has accepted it.
#include <memory>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Object.h"
#include "platform/gpu/Resources.h"

namespace Kiv::Gpu
{

class ResourceView : public Object
{
public:
    ResourceView(ObjectKind kind, std::shared_ptr<DeviceCore> core, std::shared_ptr<Resource> resource,
                 const ViewDesc& desc);
    const ViewDesc& Desc() const { return desc_; }
    Resource* GetResource() const { return resource_.get(); }
    // Null when the view is over a buffer.
    Texture* GetTexture() const;

private:
    std::shared_ptr<Resource> resource_;
    ViewDesc desc_;
};

class ShaderResourceView final : public ResourceView
{
public:
    ShaderResourceView(std::shared_ptr<DeviceCore> core, std::shared_ptr<Resource> resource,
                       const ViewDesc& d)
        : ResourceView(ObjectKind::ShaderResourceView, std::move(core), std::move(resource), d)
    {
    }
};

class RenderTargetView final : public ResourceView
{
public:
    RenderTargetView(std::shared_ptr<DeviceCore> core, std::shared_ptr<Resource> resource, const ViewDesc& d)
        : ResourceView(ObjectKind::RenderTargetView, std::move(core), std::move(resource), d)
    {
    }
};

class DepthStencilView final : public ResourceView
{
public:
    DepthStencilView(std::shared_ptr<DeviceCore> core, std::shared_ptr<Resource> resource, const ViewDesc& d)
        : ResourceView(ObjectKind::DepthStencilView, std::move(core), std::move(resource), d)
    {
    }
};

class UnorderedAccessView final : public ResourceView
{
public:
    UnorderedAccessView(std::shared_ptr<DeviceCore> core, std::shared_ptr<Resource> resource,
                        const ViewDesc& d)
        : ResourceView(ObjectKind::UnorderedAccessView, std::move(core), std::move(resource), d)
    {
    }
};

}  // namespace Kiv::Gpu
