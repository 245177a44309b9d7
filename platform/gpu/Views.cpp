/*
 * Stores the shared resource with its description, and narrows the resource to a texture by its
 * kind tag.
 */
#include "platform/gpu/Views.h"

namespace Kiv::Gpu
{

ResourceView::ResourceView(ObjectKind kind, std::shared_ptr<DeviceCore> core,
                           std::shared_ptr<Resource> resource, const ViewDesc& desc)
    : Object(kind, std::move(core)), resource_(std::move(resource)), desc_(desc)
{
}

Texture* ResourceView::GetTexture() const
{
    // static_cast checks nothing, so the tag must match the object's real type.
    return resource_->Kind() == ObjectKind::Texture ? static_cast<Texture*>(resource_.get()) : nullptr;
}

}  // namespace Kiv::Gpu
