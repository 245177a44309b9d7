/*
 * Computes the sizes and byte offsets of texture subresources, which are laid out tightly, all
 * mips of one slice before the next slice.
 */
#include "platform/gpu/Resources.h"

#include "platform/gpu/FormatTable.h"

namespace Kiv::Gpu
{

Buffer::Buffer(std::shared_ptr<DeviceCore> core, const BufferDesc& desc)
    : Resource(ObjectKind::Buffer, std::move(core)), desc_(desc)
{
}

Texture::Texture(std::shared_ptr<DeviceCore> core, const TextureDesc& desc)
    : Resource(ObjectKind::Texture, std::move(core)), desc_(desc), storageFormat_(desc.format)
{
    if ((desc.bindFlags & BindFlags::DepthStencil) != 0)
    {
        storageFormat_ = DepthStorageFormat(desc.format);
    }
}

uint32_t Texture::MipWidth(uint32_t mip) const
{
    // Width halves per level and stops at 1, so 5 gives 5, 2, 1, 1. The mip must stay below 32 for
    // the shift to be defined.
    const uint32_t w = desc_.width >> mip;
    return w > 0 ? w : 1;
}

uint32_t Texture::MipHeight(uint32_t mip) const
{
    if (desc_.dimension == TextureDimension::Texture1D)
    {
        return 1;
    }
    const uint32_t h = desc_.height >> mip;
    return h > 0 ? h : 1;
}

uint32_t Texture::MipDepth(uint32_t mip) const
{
    if (desc_.dimension != TextureDimension::Texture3D)
    {
        return 1;
    }
    const uint32_t d = desc_.depth >> mip;
    return d > 0 ? d : 1;
}

uint32_t Texture::SubresourceBytes(uint32_t subresource) const
{
    const uint32_t mip = subresource % desc_.mipLevels;
    return RowPitchOf(desc_.format, MipWidth(mip)) * RowCountOf(desc_.format, MipHeight(mip)) * MipDepth(mip);
}

uint32_t Texture::SubresourceOffset(uint32_t subresource) const
{
    uint32_t offset = 0;
    // With mips of 64, 16 and 4 bytes, subresource 3 (slice 1, mip 0) starts at 84. Passing
    // SubresourceCount() gives the total size.
    for (uint32_t i = 0; i < subresource; ++i)
    {
        offset += SubresourceBytes(i);
    }
    return offset;
}

}  // namespace Kiv::Gpu
