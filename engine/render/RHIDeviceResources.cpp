/*
 * Creates the renderer's textures, shadow maps, G-buffer targets, vertex and index buffers and
 * samplers, and keeps the list of targets that follow the window size. The creation methods share
 * one pattern: check the arguments and the device, fill a GPU description, create the object, name
 * it, then store it in the caller's record. CreateScreenTexture builds on CreateTexture and adds
 * an entry to the screen texture list, while RegisterGBuffer notes a single G-buffer with its
 * scales. RescaleScreenTextures changes only those stored scales, so no GPU object takes a new
 * size until a later resize.
 */
#include "engine/render/RHIDevice.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/render/DdsReader.h"
#include "engine/render/DebugNames.h"
#include "engine/render/GBuffer.h"
#include "engine/render/RenderPrecondition.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureOpacity.h"
#include "platform/gpu/Device.h"

using Kiv::Gpu::AddressMode;
using Kiv::Gpu::Buffer;
using Kiv::Gpu::BufferDesc;
using Kiv::Gpu::ComparisonFunc;
using Kiv::Gpu::DepthStencilView;
using Kiv::Gpu::Device;
using Kiv::Gpu::Filter;
using Kiv::Gpu::Format;
using Kiv::Gpu::Result;
using Kiv::Gpu::ShaderResourceView;
using Kiv::Gpu::SubresourceData;
using Kiv::Gpu::TextureDesc;
using Kiv::Gpu::Usage;
using Kiv::Gpu::ViewDesc;
using Kiv::Gpu::ViewDimension;

namespace
{

// A size given as a float, truncated as a cast would; false for anything that is no pixel count.
bool TruncatedSize(float value, std::uint32_t& out)
{
    // Written as a negated comparison so that NaN is refused along with negative values. The upper
    // bound is 2 to the power 32, the first float too large for the result, and the cast below is
    // undefined outside this range. 1279.9 gives 1279, and 0.5 gives 0, which is accepted here.
    if (!(value >= 0.0f) || value >= 4294967296.0f)
    {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Shared by the vertex and index buffers. The record is written only after the GPU has accepted
// the buffer, so a refusal leaves the old buffer and its sizes matching each other. The stride
// must not be zero, since the size check divides by it.
bool CreateFilledBuffer(Device& device, std::string_view name, const void* data, std::size_t count,
                        std::uint32_t stride, std::uint32_t bindFlags, GpuBufferKind kind, GpuBuffer& out)
{
    // Dividing the limit avoids the overflow that multiplying would cause. With a stride of 4 the
    // largest count is 1073741823; one more would make the 32-bit byte width wrap round to 0.
    if (count == 0 || count > std::numeric_limits<std::uint32_t>::max() / stride)
    {
        return false;
    }
    BufferDesc desc;
    desc.byteWidth = static_cast<std::uint32_t>(count) * stride;
    // The contents are fixed at creation, which is why the data has to be supplied with the create
    // call and an empty list has nothing to offer.
    desc.usage = Usage::Immutable;
    desc.bindFlags = bindFlags;
    const SubresourceData initial{data, 0, 0};
    std::shared_ptr<Buffer> buffer;
    if (device.CreateBuffer(desc, &initial, &buffer) != Result::Ok)
    {
        return false;
    }
    buffer->SetDebugName(name);
    out.kind = kind;
    out.buffer = std::move(buffer);
    out.byteSize = desc.byteWidth;
    out.stride = stride;
    out.name = name;
    return true;
}

}  // namespace

// Makes the texture first and then one view for each requested bind flag, all on that same
// resource. The numeric format and usage are cast straight to the GPU layer's enums, so callers
// must pass those enums' values. The viewport and the resource field are set last, once every
// requested view exists.
bool RHIDevice::CreateTexture(std::string_view name, float width, float height, std::uint32_t format,
                              std::uint32_t bindFlags, Texture& texture, std::uint32_t cpuAccessFlags,
                              std::uint32_t usage)
{
    if (!RenderPrecondition(!name.empty(), "RHIDevice::CreateTexture without a name") || device == nullptr)
    {
        return false;
    }
    TextureDesc desc;
    if (!TruncatedSize(width, desc.width) || !TruncatedSize(height, desc.height))
    {
        return false;
    }
    desc.format = static_cast<Format>(format);
    desc.usage = static_cast<Usage>(usage);
    desc.bindFlags = bindFlags;
    desc.cpuAccessFlags = cpuAccessFlags;
    std::shared_ptr<Kiv::Gpu::Texture> resource;
    if (device->CreateTexture(desc, nullptr, &resource) != Result::Ok)
    {
        return false;
    }
    // The base name gets a different suffix for the texture and for each view, which tells them
    // apart in GPU debugging tools.
    resource->SetDebugName(DebugName(name, "_T2D"));

    // Views of the kinds asked for replace the old ones; the others are kept.
    if ((bindFlags & Kiv::Gpu::BindFlags::RenderTarget) != 0)
    {
        texture.renderTargetView.reset();
        if (device->CreateRenderTargetView(resource, nullptr, &texture.renderTargetView) != Result::Ok)
        {
            return false;
        }
        texture.renderTargetView->SetDebugName(DebugName(name, "_RTV"));
    }
    if ((bindFlags & Kiv::Gpu::BindFlags::ShaderResource) != 0)
    {
        texture.shaderResourceView.reset();
        if (device->CreateShaderResourceView(resource, nullptr, &texture.shaderResourceView) != Result::Ok)
        {
            return false;
        }
        texture.shaderResourceView->SetDebugName(DebugName(name, "_SRV"));
    }
    if ((bindFlags & Kiv::Gpu::BindFlags::DepthStencil) != 0)
    {
        texture.depthStencilView.reset();
        if (device->CreateDepthStencilView(resource, nullptr, &texture.depthStencilView) != Result::Ok)
        {
            return false;
        }
        texture.depthStencilView->SetDebugName(DebugName(name, "_DSV"));
    }
    // One texture can ask for several kinds at once, so these are separate tests and not a chain
    // of alternatives. A target that is drawn to and then sampled passes through the first two
    // blocks.
    if ((bindFlags & Kiv::Gpu::BindFlags::UnorderedAccess) != 0)
    {
        texture.unorderedAccessView.reset();
        ViewDesc viewDesc;
        viewDesc.format = desc.format;
        viewDesc.dimension = ViewDimension::Texture2D;
        viewDesc.mostDetailedMip = 0;
        if (device->CreateUnorderedAccessView(resource, &viewDesc, &texture.unorderedAccessView) !=
            Result::Ok)
        {
            return false;
        }
        texture.unorderedAccessView->SetDebugName(DebugName(name, "_UAV"));
    }
    // The viewport is given the sizes as floats, before truncation. For a width of 640.5 the
    // texture is 640 texels wide while this call receives 640.5.
    texture.viewport = Texture::Viewport::Covering(width, height);
    texture.resource = std::move(resource);
    return true;
}

bool RHIDevice::CreateScreenTexture(std::string_view name, float widthScale, float heightScale,
                                    std::uint32_t format, std::uint32_t bindFlags, Texture* texture,
                                    std::uint32_t cpuAccessFlags, std::uint32_t usage)
{
    if (!RenderPrecondition(!name.empty() && texture != nullptr,
                            "RHIDevice::CreateScreenTexture without a name or a texture"))
    {
        return false;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The size is read at the moment of the call. A client area of 1920 x 1080 with both scales at
    // 0.5 gives a 960 x 540 texture. Without a device the size is 0 x 0, and CreateTexture then
    // returns false.
    GetClientSize(width, height);
    if (!CreateTexture(name, static_cast<float>(width) * widthScale, static_cast<float>(height) * heightScale,
                       format, bindFlags, *texture, cpuAccessFlags, usage))
    {
        return false;
    }
    // Remembered only after the texture exists, so a failed call leaves no entry behind. The entry
    // holds the caller's raw pointer without owning it: the Texture must stay at the same address
    // for as long as the entry is in the list. Calling again for the same texture adds a second
    // entry.
    screenTextures.push_back(
        {std::string(name), texture, widthScale, heightScale, format, bindFlags, cpuAccessFlags, usage});
    return true;
}

bool RHIDevice::CreateTextureFromDDS(std::string_view name, const std::uint8_t* bytes, std::size_t byteCount,
                                     Texture& texture, HRESULT* readerResult)
{
    if (!RenderPrecondition(!name.empty(), "RHIDevice::CreateTextureFromDDS without a name") ||
        device == nullptr)
    {
        return false;
    }
    std::shared_ptr<Kiv::Gpu::Texture> resource;
    std::shared_ptr<ShaderResourceView> view;
    const HRESULT read = DdsReader::LoadFromMemory(device.get(), bytes, byteCount, &resource, &view);
    // The result is handed out for success and failure alike, but not when the call stopped at the
    // checks above. A caller that reads it should give it a starting value.
    if (readerResult != nullptr)
    {
        *readerResult = read;
    }
    if (Failed(read))
    {
        return false;
    }
    resource->SetDebugName(name);
    view->SetDebugName(DebugName(name, "_SRV"));
    texture.shaderResourceView = std::move(view);  // the view keeps the resource
    // The bytes are parsed a second time, now only for their layout, so that the texels can be
    // examined on the CPU. If this parse fails, the texture counts as not opaque and the texel
    // test is skipped; the call still succeeds.
    DdsReader::Layout layout;
    texture.opaque =
        !Failed(DdsReader::CreateTexture(bytes, byteCount, 0, &layout)) && EveryTexelOpaque(layout);
    return true;
}

// Passing one size for both edges meets the rule that a cube's faces are square.
bool RHIDevice::CreateShadowMapTexture(std::string_view name, float size, Texture& texture, bool cube)
{
    return CreateShadowMapTexture(name, size, size, texture, cube);
}

// One depth texture is made with two views: the depth view is for rendering the shadow casters,
// the shader-resource view for sampling the result. The viewport is set last. The texture's
// resource field is not touched; only the views are handed over.
bool RHIDevice::CreateShadowMapTexture(std::string_view name, float width, float height, Texture& texture,
                                       bool cube)
{
    if (!RenderPrecondition(!name.empty(), "RHIDevice::CreateShadowMapTexture without a name") ||
        device == nullptr)
    {
        return false;
    }
    TextureDesc desc;
    if (!TruncatedSize(width, desc.width) || !TruncatedSize(height, desc.height))
    {
        return false;
    }
    // A cube map is stored as an array of six 2D slices, and the cube flag set below is what
    // allows them to be viewed as one cube.
    desc.arraySize = cube ? 6 : 1;
    // Typeless storage is needed because the two views read the same bits differently: as depth
    // with stencil when rendering, and as a plain 24-bit normalised value when sampling. A fixed
    // depth format here would rule out the second view.
    desc.format = Format::R24G8_Typeless;
    desc.bindFlags = Kiv::Gpu::BindFlags::DepthStencil | Kiv::Gpu::BindFlags::ShaderResource;
    desc.miscFlags = cube ? Kiv::Gpu::MiscFlags::TextureCube : 0;
    std::shared_ptr<Kiv::Gpu::Texture> resource;
    if (device->CreateTexture(desc, nullptr, &resource) != Result::Ok)
    {
        return false;
    }
    resource->SetDebugName(DebugName(name, "_SM"));

    // One depth view over every face at once, so a geometry shader can route each face's triangles.
    ViewDesc depthDesc;
    depthDesc.format = Format::D24_Unorm_S8_Uint;
    depthDesc.dimension = cube ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
    depthDesc.firstArraySlice = 0;
    depthDesc.arraySize = cube ? 6 : 1;
    std::shared_ptr<DepthStencilView> depthView;
    if (device->CreateDepthStencilView(resource, &depthDesc, &depthView) != Result::Ok)
    {
        return false;
    }
    depthView->SetDebugName(DebugName(name, "_DSV"));
    // Stored before the sampling view is attempted. If that view is refused, the record keeps this
    // new depth view next to its earlier shader-resource view.
    texture.depthStencilView = std::move(depthView);

    ViewDesc readDesc;
    readDesc.format = Format::R24_Unorm_X8_Typeless;
    // For a cube, sampling uses a direction and so needs a cube view, whereas the depth view above
    // addresses the same six faces as array slices.
    readDesc.dimension = cube ? ViewDimension::TextureCube : ViewDimension::Texture2D;
    readDesc.mostDetailedMip = 0;
    readDesc.mipLevels = 1;
    std::shared_ptr<ShaderResourceView> readView;
    if (device->CreateShaderResourceView(resource, &readDesc, &readView) != Result::Ok)
    {
        return false;
    }
    readView->SetDebugName(DebugName(name, "_SRV"));
    texture.shaderResourceView = std::move(readView);
    texture.viewport = Texture::Viewport::Covering(width, height);
    return true;
}

// Builds the targets in the order of GBuffer::Targets, all at one size, and replaces them one at a
// time. If target 2 is refused, targets 0 and 1 are already new while the later ones, the name,
// the size and the viewport are still the old ones. After a false return the G-buffer should not
// be used as a matching set.
bool RHIDevice::CreateGBuffer(std::string_view name, std::uint32_t width, std::uint32_t height,
                              GBuffer& gbuffer)
{
    if (!RenderPrecondition(!name.empty(), "RHIDevice::CreateGBuffer without a name") || device == nullptr)
    {
        return false;
    }
    for (std::size_t i = 0; i < GBuffer::TargetCount; ++i)
    {
        const GBuffer::TargetFormat& target = GBuffer::Targets[i];
        TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = static_cast<Format>(target.format);
        desc.bindFlags = Kiv::Gpu::BindFlags::RenderTarget | Kiv::Gpu::BindFlags::ShaderResource;
        std::shared_ptr<Kiv::Gpu::Texture> resource;
        if (device->CreateTexture(desc, nullptr, &resource) != Result::Ok)
        {
            return false;
        }
        // The target's own name goes into the base, so every texture and view of the G-buffer can
        // be told apart.
        std::string base = DebugName(name, "_");
        base.append(target.name);
        resource->SetDebugName(DebugName(base, "_T2D"));
        // Both views are collected in a local first, so a target never receives a new render
        // target view without the matching shader-resource view.
        GBuffer::Target views;
        if (device->CreateRenderTargetView(resource, nullptr, &views.renderTargetView) != Result::Ok ||
            device->CreateShaderResourceView(resource, nullptr, &views.shaderResourceView) != Result::Ok)
        {
            return false;
        }
        views.renderTargetView->SetDebugName(DebugName(base, "_RTV"));
        views.shaderResourceView->SetDebugName(DebugName(base, "_SRV"));
        gbuffer.targets[i] = std::move(views);
    }
    gbuffer.name = name;
    gbuffer.width = width;
    gbuffer.height = height;
    gbuffer.viewport = Texture::Viewport::Covering(static_cast<float>(width), static_cast<float>(height));
    return true;
}

// There is room for one G-buffer: a second registration replaces the first. The pointer is not
// owned, so the object must outlive its registration. Nothing is created here, and the scales are
// taken as given.
void RHIDevice::RegisterGBuffer(std::string_view name, GBuffer* registered, float widthScale,
                                float heightScale)
{
    gbufferName = name;
    gbuffer = registered;
    gbufferWidthScale = widthScale;
    gbufferHeightScale = heightScale;
}

void RHIDevice::RescaleScreenTextures(float from, float to)
{
    // The negated tests refuse zero, negative values and NaN. A zero would otherwise leave
    // infinite or zero scales in the list, from which no later call could recover the proportions.
    if (!(from > 0.0f) || !(to > 0.0f))
    {
        return;
    }
    // The division must come first. A half-size target at render scale 0.7 is stored as 0.35; 0.35
    // / 0.7 gives 0.5, and a new render scale of 0.9 makes it 0.45.
    const auto rescale = [from, to](float& scale) { scale = scale / from * to; };
    // All entries are treated as made for the same render scale. A texture added later must
    // already use the current one, or the next call divides it by the wrong number.
    for (ScreenTextureEntry& entry : screenTextures)
    {
        rescale(entry.widthScale);
        rescale(entry.heightScale);
    }
    // These are rescaled even when no G-buffer is registered; a later RegisterGBuffer simply
    // overwrites them.
    rescale(gbufferWidthScale);
    rescale(gbufferHeightScale);
}

bool RHIDevice::CreateVertexBuffer(std::string_view name, const std::vector<MeshVertex>& vertices,
                                   GpuBuffer& buffer)
{
    // The null test must stay on the left, because the device is dereferenced to make the call.
    // The stride follows sizeof(MeshVertex), so a change to that struct must be matched by the
    // input elements of the pipelines that read it.
    return device != nullptr &&
           CreateFilledBuffer(*device, name, vertices.data(), vertices.size(), sizeof(MeshVertex),
                              Kiv::Gpu::BindFlags::VertexBuffer, GpuBufferKind::Vertex, buffer);
}

bool RHIDevice::CreateIndexBuffer(std::string_view name, const std::vector<std::uint32_t>& indices,
                                  GpuBuffer& buffer)
{
    // Indices are 32 bits wide. Six of them give a byteSize of 24 and a stride of 4, from which
    // the count can be recovered as 24 / 4.
    return device != nullptr &&
           CreateFilledBuffer(*device, name, indices.data(), indices.size(), sizeof(std::uint32_t),
                              Kiv::Gpu::BindFlags::IndexBuffer, GpuBufferKind::Index, buffer);
}

bool RHIDevice::CreateDynamicVertexBuffer(std::string_view name, std::uint32_t stride, std::uint32_t count,
                                          GpuBuffer& buffer)
{
    // The zero test has to precede the division. A stride of 64 with 1000 elements gives 64000
    // bytes, while a product beyond 32 bits is refused instead of wrapping round.
    if (device == nullptr || stride == 0 || count > std::numeric_limits<std::uint32_t>::max() / stride)
    {
        return false;
    }
    BufferDesc desc;
    desc.byteWidth = stride * count;
    desc.usage = Usage::Dynamic;
    desc.bindFlags = Kiv::Gpu::BindFlags::VertexBuffer;
    desc.cpuAccessFlags = Kiv::Gpu::CpuAccess::Write;
    std::shared_ptr<Buffer> created;
    // No initial data is passed, so the contents are undefined until the CPU has written them;
    // fill the buffer before drawing from it.
    if (device->CreateBuffer(desc, nullptr, &created) != Result::Ok)
    {
        return false;
    }
    created->SetDebugName(name);
    buffer.kind = GpuBufferKind::Vertex;
    buffer.buffer = std::move(created);
    buffer.byteSize = desc.byteWidth;
    buffer.stride = stride;
    buffer.name = name;
    return true;
}

// Translates the renderer's sampler description into the GPU layer's. Filter, address mode and
// comparison are plain casts, so their numbers must agree with the GPU enums.
bool RHIDevice::CreateSampler(const SamplerDesc& desc, Sampler& sampler)
{
    if (!RenderPrecondition(!desc.name.empty(), "RHIDevice::CreateSampler without a name") ||
        device == nullptr)
    {
        return false;
    }
    Kiv::Gpu::SamplerDesc state;
    state.filter = static_cast<Filter>(desc.filter);
    state.addressU = static_cast<AddressMode>(desc.addressMode);
    // The description has a single address mode, which applies to all three texture axes.
    state.addressV = state.addressU;
    state.addressW = state.addressU;
    state.mipLodBias = 0.0f;
    state.maxAnisotropy = 1;
    state.comparisonFunc = static_cast<ComparisonFunc>(desc.comparisonFunc);
    for (int i = 0; i < 4; ++i)
    {
        state.borderColor[i] = desc.borderColour[i];
    }
    // The widest range a float can hold, so the sampler itself never limits which mip level is
    // chosen.
    state.minLod = std::numeric_limits<float>::lowest();
    state.maxLod = std::numeric_limits<float>::max();
    sampler.state.reset();
    if (device->CreateSampler(state, &sampler.state) != Result::Ok)
    {
        return false;
    }
    sampler.state->SetDebugName(desc.name);
    // The description is copied only after the state exists, so it describes a sampler that was
    // really made.
    sampler.desc = desc;
    return true;
}
