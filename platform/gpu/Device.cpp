/*
 * Checks requests for GPU objects against rules modelled on Direct3D 11 and fills in what a
 * description leaves open, so that the backend gets complete descriptions. An accepted object is
 * built around the shared core, passed to its Materialise and then handed to the caller; a refusal
 * goes through SetError and leaves the caller's pointer as it was. Views share one resolver, and
 * shader containers are translated through a cache before they join the path of plain shader
 * source. Create must come first, since it sets up the core, the backend and the immediate context
 * that the other methods use.
 */
#include "platform/gpu/Device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/ErrorState.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GlBackend.h"
#include "platform/gpu/GlContext.h"
#include "platform/gpu/GlslScanner.h"
#include "platform/gpu/NullBackend.h"
#include "platform/gpu/ShaderContainer.h"
#include "platform/gpu/SwapChain.h"

namespace Kiv::Gpu
{

namespace
{

// A negative value means no override, so zero can stand for a machine without adapters. It is
// atomic because the setter and the enumeration may run on different threads.
std::atomic<int> adapterCountOverride{-1};

// Upper limits for one side of a texture and for its slice count. The 3D limit applies to width,
// height and depth alike; the larger one serves 1D and 2D textures.
constexpr uint32_t MaxTextureSize = 16384;
constexpr uint32_t MaxTexture3DSize = 2048;
constexpr uint32_t MaxArraySize = 2048;

// Counts the levels down to 1 x 1 x 1 by halving the largest side, rounding down. 256 x 64 x 1
// takes eight halvings and gives 9; a largest side of 5 goes 5, 2, 1 and gives 3.
uint32_t FullMipCount(uint32_t w, uint32_t h, uint32_t d)
{
    uint32_t largest = std::max({w, h, d});
    uint32_t count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

// The table lookup gives an entry for whatever value it is asked about, so a value counts as known
// only if the entry found carries that same value.
bool KnownFormat(Format format)
{
    return format != Format::Unknown && GetFormatInfo(format).format == format;
}

// Descriptions may hold integers cast to the enum, so the number itself is checked. Zero fails,
// which catches a description that was merely zero-filled.
bool ValidComparison(ComparisonFunc f)
{
    const auto v = static_cast<uint32_t>(f);
    return v >= 1 && v <= 8;
}

// The accepted numbers have a gap: 1 to 11, then 14 and 15. A plain range test up to 15 would let
// 12 and 13 through.
bool ValidBlend(Blend b)
{
    const auto v = static_cast<uint32_t>(b);
    return (v >= 1 && v <= 11) || v == 14 || v == 15;
}

bool ValidBlendOp(BlendOp op)
{
    const auto v = static_cast<uint32_t>(op);
    return v >= 1 && v <= 5;
}

bool ValidStencilOp(StencilOp op)
{
    const auto v = static_cast<uint32_t>(op);
    return v >= 1 && v <= 8;
}

// All four members must be valid whether or not stencil testing is wanted, because nothing here
// looks at an enable flag.
bool ValidStencilFace(const StencilOpDesc& d)
{
    return ValidStencilOp(d.stencilFailOp) && ValidStencilOp(d.stencilDepthFailOp) &&
           ValidStencilOp(d.stencilPassOp) && ValidComparison(d.stencilFunc);
}

// Compares semantic names, which Direct3D treats without regard to case: "Position" equals
// "POSITION". The second argument must be a null-terminated string, not null.
bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
    {
        return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char above 127 can become.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

// The format a view takes when its description leaves the format open.
Format DefaultViewFormat(ObjectKind kind, const Texture& texture)
{
    // Starts from the format the texture was created with. Depth views get the depth reading of a
    // typeless format, and the other view kinds get the colour reading of the same bits.
    const Format f = texture.Desc().format;
    switch (f)
    {
        case Format::R32_Typeless:
            return kind == ObjectKind::DepthStencilView ? Format::D32_Float : Format::R32_Float;
        case Format::R24G8_Typeless:
            return kind == ObjectKind::DepthStencilView ? Format::D24_Unorm_S8_Uint
                                                        : Format::R24_Unorm_X8_Typeless;
        case Format::R32G8X24_Typeless:
            return kind == ObjectKind::DepthStencilView ? Format::D32_Float_S8X24_Uint
                                                        : Format::R32_Float_X8X24_Typeless;
        case Format::R16_Typeless:
            return kind == ObjectKind::DepthStencilView ? Format::D16_Unorm : Format::R16_Unorm;
        default:
            break;
    }
    // A texture created with a true depth format can still be sampled: D32_Float is read as
    // R32_Float. Depth views skip this step and keep the depth format.
    if (kind == ObjectKind::ShaderResourceView)
    {
        switch (f)
        {
            case Format::D32_Float:
                return Format::R32_Float;
            case Format::D24_Unorm_S8_Uint:
                return Format::R24_Unorm_X8_Typeless;
            case Format::D32_Float_S8X24_Uint:
                return Format::R32_Float_X8X24_Typeless;
            case Format::D16_Unorm:
                return Format::R16_Unorm;
            default:
                break;
        }
    }
    // Formats without a mapping come back unchanged. If that format is itself typeless,
    // ViewFormatFits turns it down afterwards, so the caller must then name a view format.
    return f;
}

// Whether a view format can read or write a texture's storage: same size per pixel, and for depth
// storage only the matching depth or "read depth" formats.
bool ViewFormatFits(ObjectKind kind, Format view, const Texture& texture)
{
    const Format storage = texture.StorageFormat();
    const FormatInfo& s = GetFormatInfo(storage);
    const FormatInfo& v = GetFormatInfo(view);
    // A view has to say how the bits are read, which a typeless format leaves open.
    if (v.typeless)
    {
        return false;
    }
    // Equal pixel size is not enough for depth storage. Each storage format has one partner for
    // depth views and one for the other kinds: R32_Typeless storage takes D32_Float or R32_Float,
    // and R32_Float is refused for a depth view.
    if (s.IsDepth())
    {
        switch (storage)
        {
            case Format::D32_Float:
            case Format::R32_Typeless:
                return kind == ObjectKind::DepthStencilView ? view == Format::D32_Float
                                                            : view == Format::R32_Float;
            case Format::D24_Unorm_S8_Uint:
            case Format::R24G8_Typeless:
                return kind == ObjectKind::DepthStencilView ? view == Format::D24_Unorm_S8_Uint
                                                            : view == Format::R24_Unorm_X8_Typeless;
            case Format::D32_Float_S8X24_Uint:
            case Format::R32G8X24_Typeless:
                return kind == ObjectKind::DepthStencilView ? view == Format::D32_Float_S8X24_Uint
                                                            : view == Format::R32_Float_X8X24_Typeless;
            case Format::D16_Unorm:
                return kind == ObjectKind::DepthStencilView ? view == Format::D16_Unorm
                                                            : view == Format::R16_Unorm;
            default:
                return false;
        }
    }
    // From here on the storage is a colour format, which can never back a depth view.
    if (kind == ObjectKind::DepthStencilView)
    {
        return false;
    }
    // Compressed formats are compared by bytes per block. A view format that differs from the
    // storage format passes only if the texture was created with the storage format itself, not
    // with one that was mapped to it.
    if (s.IsCompressed() || v.IsCompressed())
    {
        return s.blockBytes == v.blockBytes && s.glInternalFormat != 0 &&
               (view == storage || texture.Desc().format == storage);
    }
    // Only the pixel size counts here, so 32-bit storage accepts a 32-bit view with another
    // channel layout.
    return s.bitsPerPixel == v.bitsPerPixel;
}

}  // namespace

// Reports identical adapters: one by default, or as many as the override says, so an override of 0
// gives an empty list.
std::vector<AdapterDesc> EnumerateAdapters()
{
    const int forced = adapterCountOverride.load();
    const int count = forced >= 0 ? forced : 1;
    std::vector<AdapterDesc> adapters;
    for (int i = 0; i < count; ++i)
    {
        adapters.push_back({"Kiv OpenGL 4.5 core adapter", uint64_t(512) * 1024 * 1024});
    }
    return adapters;
}

// Passing a negative count takes the override away again and brings back the single default
// adapter.
void SetAdapterCountForTests(int count)
{
    adapterCountOverride.store(count);
}

// Builds the device in a local pointer and moves it to the caller at the very end, so a failure at
// any step destroys the half-built device and leaves *out alone.
Result Device::Create(const DeviceDesc& desc, std::unique_ptr<Device>* out)
{
    if (out == nullptr)
    {
        return SetError(Result::InvalidArgument, "no place for the device");
    }
    std::unique_ptr<Device> device(new Device());
    device->kind_ = desc.backend;
    device->window_ = desc.window;
    // The thread that calls Create becomes the owner; read-backs and the draining of pending work
    // are later tied to it.
    device->core_ = std::make_shared<DeviceCore>(std::this_thread::get_id());
    if (desc.backend == BackendKind::Gl)
    {
        // With a window the GL context is made for that window, without one it is headless. Either
        // way the device holds the context, because the backend is given only a raw pointer to it.
        const Result made = desc.window != nullptr
                                ? GlContext::CreateForWindow(desc.window, desc.debug, &device->glContext_)
                                : GlContext::CreateHeadless(desc.debug, &device->glContext_);
        if (made != Result::Ok)
        {
            return made;
        }
        // Kept in a local until Initialise succeeds. On failure this backend is destroyed before
        // the device, and so before the GL context it was given.
        auto backend = std::make_unique<GlBackend>(device->core_.get(), device->glContext_.get());
        const Result initialised = backend->Initialise();
        if (initialised != Result::Ok)
        {
            return initialised;
        }
        device->rendererName_ = backend->RendererName();
        device->backend_ = std::move(backend);
    }
    else
    {
        // Any backend kind other than Gl ends up here, so no window or GL context is touched.
        device->backend_ = std::make_unique<NullBackend>(device->core_.get());
    }
    // The core gets a raw pointer while the device keeps ownership. It is set before the immediate
    // context is made, so the context starts on a core that has its backend.
    device->core_->backend = device->backend_.get();
    device->immediate_ = std::make_unique<DeviceContext>(device->core_, false);
    *out = std::move(device);
    return Result::Ok;
}

// The order matters. The immediate context goes first, while core and backend still exist; the
// core shuts down while its raw backend pointer is still valid; the backend goes before the GL
// context it was built on. The core itself is shared, so it can outlive the device if something
// else still holds it.
Device::~Device()
{
    immediate_.reset();
    // The core is missing only if construction stopped before it was made; a device that failed
    // later in Create still shuts its core down.
    if (core_)
    {
        core_->Shutdown();
    }
    backend_.reset();
    glContext_.reset();
}

// Validates size, bind flags and usage in that order, and the first broken rule decides the error.
// With a null out pointer the call is a dry run that creates nothing.
Result Device::CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                            std::shared_ptr<Buffer>* out)
{
    if (desc.byteWidth == 0)
    {
        return SetError(Result::InvalidArgument, "buffer of zero bytes");
    }
    if ((desc.bindFlags & BindFlags::ConstantBuffer) != 0)
    {
        // Compares the whole flag word, so a constant buffer that is also a vertex buffer is
        // refused here and not by the general mask below.
        if (desc.bindFlags != BindFlags::ConstantBuffer)
        {
            return SetError(Result::InvalidArgument, "a constant buffer cannot carry other bind flags");
        }
        // Constant buffers are made of 16-byte registers: 64 bytes pass, 20 leave a remainder of 4
        // and fail.
        if (desc.byteWidth % 16 != 0 || desc.byteWidth > MaxConstantBufferBytes)
        {
            return SetError(Result::InvalidArgument,
                            "constant buffer size must be a multiple of 16, at most 65536");
        }
    }
    const uint32_t allowedBind = BindFlags::VertexBuffer | BindFlags::IndexBuffer |
                                 BindFlags::ConstantBuffer | BindFlags::ShaderResource |
                                 BindFlags::UnorderedAccess;
    // Whatever bits remain after removing the allowed ones are an error, which covers
    // render-target and depth flags as well as undefined bits.
    if ((desc.bindFlags & ~allowedBind) != 0)
    {
        return SetError(Result::InvalidArgument, "bind flags a buffer cannot take");
    }
    switch (desc.usage)
    {
        case Usage::Default:
        case Usage::Immutable:
            if (desc.cpuAccessFlags != 0)
            {
                return SetError(Result::InvalidArgument, "default and immutable buffers take no CPU access");
            }
            // Both the description and its data pointer are tested, since a description with a
            // null pointer brings no contents either.
            if (desc.usage == Usage::Immutable && (initialData == nullptr || initialData->data == nullptr))
            {
                return SetError(Result::InvalidArgument, "an immutable buffer needs initial data");
            }
            break;
        case Usage::Dynamic:
            // Tests for equality, so asking for read as well as write access fails, and so does
            // asking for none.
            if (desc.cpuAccessFlags != CpuAccess::Write)
            {
                return SetError(Result::InvalidArgument, "a dynamic buffer takes CPU write access only");
            }
            break;
        case Usage::Staging:
            if (desc.bindFlags != 0 || desc.cpuAccessFlags == 0)
            {
                return SetError(Result::InvalidArgument,
                                "a staging buffer takes CPU access and no bind flags");
            }
            break;
        default:
            return SetError(Result::InvalidArgument, "unknown usage");
    }
    if (out == nullptr)
    {
        return Result::Ok;  // validation only
    }
    auto buffer = std::make_shared<Buffer>(core_, desc);
    // The bytes are copied into the buffer before Materialise, which receives only the object. The
    // caller must supply at least byteWidth bytes; the pitches play no part for a buffer.
    if (initialData != nullptr && initialData->data != nullptr)
    {
        const auto* bytes = static_cast<const uint8_t*>(initialData->data);
        buffer->cpuData.assign(bytes, bytes + desc.byteWidth);
    }
    else if (desc.usage == Usage::Staging)
    {
        // A staging buffer has CPU contents from the start, zeros if none were given. Other usages
        // without initial data leave cpuData empty.
        buffer->cpuData.assign(desc.byteWidth, 0);
    }
    const Result result = core_->Materialise(buffer);
    if (result != Result::Ok)
    {
        return result;
    }
    *out = std::move(buffer);
    return Result::Ok;
}

// Works on a copy of the description that is first normalised and then checked, so later rules see
// the resolved size, slice count and mip count. The texture keeps that resolved copy, which
// CreateView relies on.
Result Device::CreateTexture(const TextureDesc& in, const SubresourceData* initialData,
                             std::shared_ptr<Texture>* out)
{
    TextureDesc desc = in;
    if (!KnownFormat(desc.format))
    {
        return SetError(Result::InvalidArgument,
                        "unknown format " + std::to_string(static_cast<uint32_t>(desc.format)));
    }
    const FormatInfo& info = GetFormatInfo(desc.format);
    // A known format may still serve only for other uses, such as vertex data, so texture support
    // is a separate test with its own result code.
    if ((info.caps & FormatCaps::Texture) == 0)
    {
        return SetError(
            Result::UnsupportedFormat,
            "format " + std::to_string(static_cast<uint32_t>(desc.format)) + " has no texture support");
    }
    if (desc.dimension != TextureDimension::Texture1D && desc.dimension != TextureDimension::Texture2D &&
        desc.dimension != TextureDimension::Texture3D)
    {
        return SetError(Result::InvalidArgument, "unknown texture dimension");
    }
    // Sides that a dimension does not have are overwritten, not checked: a 1D texture described
    // with height 0 passes. This must come before the size test, which refuses zeros.
    if (desc.dimension == TextureDimension::Texture1D)
    {
        desc.height = 1;
    }
    if (desc.dimension != TextureDimension::Texture3D)
    {
        desc.depth = 1;
    }
    else
    {
        desc.arraySize = 1;
    }
    const uint32_t maxSize =
        desc.dimension == TextureDimension::Texture3D ? MaxTexture3DSize : MaxTextureSize;
    if (desc.width == 0 || desc.height == 0 || desc.depth == 0 || desc.width > maxSize ||
        desc.height > maxSize || desc.depth > maxSize)
    {
        return SetError(Result::InvalidArgument, "texture size out of range");
    }
    // A 3D texture always passes, because its slice count was just set to 1.
    if (desc.arraySize == 0 || desc.arraySize > MaxArraySize)
    {
        return SetError(Result::InvalidArgument, "texture array size out of range");
    }
    if (desc.sampleCount != 1)
    {
        return SetError(Result::InvalidArgument, "multisampled textures are not offered");
    }
    // Computed after unused sides were set to 1, so a stray depth on a 2D texture cannot lengthen
    // the chain.
    const uint32_t fullChain = FullMipCount(desc.width, desc.height, desc.depth);
    if (desc.mipLevels == 0)
    {
        // Zero asks for the full chain: a 256 x 256 texture gets 9 levels. After this line
        // mipLevels is at least 1.
        desc.mipLevels = fullChain;
    }
    if (desc.mipLevels > fullChain)
    {
        return SetError(Result::InvalidArgument, "more mip levels than the size allows");
    }
    // Each cube takes six slices, one per face, so 6 is a single cube and 12 an array of two.
    if ((desc.miscFlags & MiscFlags::TextureCube) != 0 &&
        (desc.dimension != TextureDimension::Texture2D || desc.arraySize % 6 != 0 ||
         desc.width != desc.height))
    {
        return SetError(Result::InvalidArgument, "a cube texture is square, 2D, with a multiple of 6 slices");
    }
    if (info.IsCompressed() && desc.dimension != TextureDimension::Texture2D)
    {
        return SetError(Result::UnsupportedFormat,
                        "block-compressed formats are offered for 2D textures only");
    }
    const uint32_t bind = desc.bindFlags;
    // Checks first for flags that no texture takes; the combinations and the format's abilities
    // follow.
    if ((bind & ~(BindFlags::ShaderResource | BindFlags::RenderTarget | BindFlags::DepthStencil |
                  BindFlags::UnorderedAccess)) != 0)
    {
        return SetError(Result::InvalidArgument, "bind flags a texture cannot take");
    }
    if ((bind & BindFlags::RenderTarget) != 0 && (bind & BindFlags::DepthStencil) != 0)
    {
        return SetError(Result::InvalidArgument, "a texture is either a render target or a depth target");
    }
    // Each requested binding is matched with the ability of the same name. A format that can be
    // sampled but not rendered to fails only if the render-target flag is set.
    if (((bind & BindFlags::RenderTarget) != 0 && (info.caps & FormatCaps::RenderTarget) == 0) ||
        ((bind & BindFlags::DepthStencil) != 0 && (info.caps & FormatCaps::DepthStencil) == 0) ||
        ((bind & BindFlags::UnorderedAccess) != 0 && (info.caps & FormatCaps::UnorderedAccess) == 0))
    {
        return SetError(Result::UnsupportedFormat, "format cannot be bound that way");
    }
    if ((bind & BindFlags::DepthStencil) != 0 && desc.dimension == TextureDimension::Texture3D)
    {
        return SetError(Result::InvalidArgument, "3D textures cannot be depth targets");
    }
    // Staging textures are exempt, because they may carry no bind flags at all and could otherwise
    // never hold a depth format.
    if (info.IsDepth() && (bind & BindFlags::DepthStencil) == 0 && desc.usage != Usage::Staging)
    {
        return SetError(Result::InvalidArgument, "depth formats need the depth-stencil bind flag");
    }
    switch (desc.usage)
    {
        case Usage::Default:
            if (desc.cpuAccessFlags != 0)
            {
                return SetError(Result::InvalidArgument, "default textures take no CPU access");
            }
            break;
        case Usage::Immutable:
            // Only the array pointer is tested here; the entry for each subresource is checked in
            // the copy loop below.
            if (desc.cpuAccessFlags != 0 || initialData == nullptr)
            {
                return SetError(Result::InvalidArgument,
                                "an immutable texture needs initial data, no CPU access");
            }
            break;
        case Usage::Dynamic:
            // The mip count was already resolved, so a dynamic 4 x 4 texture described with 0
            // levels has become 3 and is refused. Callers should ask for 1.
            if (desc.cpuAccessFlags != CpuAccess::Write || desc.mipLevels != 1 || desc.arraySize != 1 ||
                (bind & ~BindFlags::ShaderResource) != 0)
            {
                return SetError(
                    Result::InvalidArgument,
                    "a dynamic texture has one mip and one slice, CPU write access, shader binding only");
            }
            break;
        case Usage::Staging:
            if (bind != 0 || desc.cpuAccessFlags == 0)
            {
                return SetError(Result::InvalidArgument,
                                "a staging texture takes CPU access and no bind flags");
            }
            break;
        default:
            return SetError(Result::InvalidArgument, "unknown usage");
    }

    // Built before the data is checked, because its own methods give the number of subresources
    // and their offsets. If the data turns out bad, the object is simply dropped.
    auto texture = std::make_shared<Texture>(core_, desc);
    const uint32_t subresources = texture->SubresourceCount();
    if (initialData != nullptr)
    {
        // The offset one past the last subresource is the size of them all, so one resize makes
        // room for the whole texture.
        texture->cpuData.resize(texture->SubresourceOffset(subresources));
        for (uint32_t sub = 0; sub < subresources; ++sub)
        {
            const SubresourceData& data = initialData[sub];
            // Subresources run through all mips of a slice before the next slice. With 3 levels,
            // subresource 4 is mip 1 of slice 1.
            const uint32_t mip = sub % desc.mipLevels;
            const uint32_t tight = RowPitchOf(desc.format, texture->MipWidth(mip));
            const uint32_t rows = RowCountOf(desc.format, texture->MipHeight(mip));
            const uint32_t depth = texture->MipDepth(mip);
            // The row pitch may be larger than a tight row but not smaller. The slice pitch is
            // checked only when the level has depth, so for 1D and 2D data it may be 0.
            if (data.data == nullptr || data.rowPitch < tight ||
                (depth > 1 && data.slicePitch < tight * rows))
            {
                return SetError(
                    Result::InvalidArgument,
                    "initial data of subresource " + std::to_string(sub) + " is missing or too short");
            }
            uint8_t* dst = texture->cpuData.data() + texture->SubresourceOffset(sub);
            const auto* src = static_cast<const uint8_t*>(data.data);
            for (uint32_t z = 0; z < depth; ++z)
            {
                for (uint32_t y = 0; y < rows; ++y)
                {
                    // Drops the caller's row padding, since the stored copy is tightly packed.
                    // With 12 tight bytes and a row pitch of 16, row 2 is read at byte 32 and
                    // written at byte 24. The size_t casts keep the products from being computed
                    // in 32 bits.
                    std::memcpy(dst + (static_cast<size_t>(z) * rows + y) * tight,
                                src + static_cast<size_t>(z) * data.slicePitch +
                                    static_cast<size_t>(y) * data.rowPitch,
                                tight);
                }
            }
        }
    }
    else if (desc.usage == Usage::Staging)
    {
        texture->cpuData.assign(texture->SubresourceOffset(subresources), 0);
    }
    // By now the initial data has been checked too, so a dry run reports the same data errors as a
    // real call.
    if (out == nullptr)
    {
        return Result::Ok;
    }
    const Result result = core_->Materialise(texture);
    if (result != Result::Ok)
    {
        return result;
    }
    *out = std::move(texture);
    return Result::Ok;
}

// Turns an optional, partly open description into a complete one without creating an object.
// Format comes first, then dimension, mips and slices, since each step builds on the earlier ones.
// The result is written only when every check has passed.
Result Device::CreateView(ObjectKind kind, const std::shared_ptr<Resource>& resource, const ViewDesc* in,
                          ViewDesc* resolved)
{
    if (!resource)
    {
        return SetError(Result::InvalidArgument, "view of a null resource");
    }
    // Also what makes the cast to Texture below valid.
    if (resource->Kind() != ObjectKind::Texture)
    {
        return SetError(Result::InvalidArgument, "buffer views are not offered");
    }
    const auto& texture = static_cast<const Texture&>(*resource);
    const TextureDesc& t = texture.Desc();
    // Picks the one bind flag this kind of view needs; a kind that is none of the first three is
    // treated as unordered access.
    const uint32_t needed = kind == ObjectKind::ShaderResourceView ? BindFlags::ShaderResource
                            : kind == ObjectKind::RenderTargetView ? BindFlags::RenderTarget
                            : kind == ObjectKind::DepthStencilView ? BindFlags::DepthStencil
                                                                   : BindFlags::UnorderedAccess;
    if ((t.bindFlags & needed) == 0)
    {
        return SetError(Result::InvalidArgument,
                        "the resource was not created with the bind flag for this view");
    }
    // A null description means a view of everything with the defaults of ViewDesc.
    ViewDesc d = in != nullptr ? *in : ViewDesc{};
    if (d.format == Format::Unknown)
    {
        d.format = DefaultViewFormat(kind, texture);
    }
    // Checked after the default is filled in, so both a chosen and a stated format must be in the
    // table.
    if (!KnownFormat(d.format))
    {
        return SetError(Result::InvalidArgument, "unknown view format");
    }
    if (!ViewFormatFits(kind, d.format, texture))
    {
        return SetError(Result::InvalidArgument, "view format does not fit the resource's format");
    }
    const uint32_t slices = t.arraySize;
    const bool cube = texture.IsCube();
    // An open dimension follows from the texture: more than one slice gives the array form, a
    // single slice the plain form.
    if (d.dimension == ViewDimension::Unknown)
    {
        switch (t.dimension)
        {
            case TextureDimension::Texture1D:
                d.dimension = slices > 1 ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
                break;
            case TextureDimension::Texture3D:
                d.dimension = ViewDimension::Texture3D;
                break;
            case TextureDimension::Texture2D:
                // Cube dimensions are for shader resource views only, so a render-target view of
                // the same cube falls to the other branch and sees its six faces as a 2D array.
                if (cube && kind == ObjectKind::ShaderResourceView)
                {
                    d.dimension = slices > 6 ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
                }
                else
                {
                    d.dimension = slices > 1 ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
                }
                break;
        }
    }
    bool dimensionFits = false;
    switch (d.dimension)
    {
        case ViewDimension::Texture1D:
        case ViewDimension::Texture1DArray:
            dimensionFits = t.dimension == TextureDimension::Texture1D;
            break;
        case ViewDimension::Texture2D:
        // The array form is accepted for a single slice too, and a cube texture counts as 2D here,
        // so its faces can be viewed as slices.
        case ViewDimension::Texture2DArray:
            dimensionFits = t.dimension == TextureDimension::Texture2D;
            break;
        case ViewDimension::TextureCube:
        case ViewDimension::TextureCubeArray:
            dimensionFits = cube && kind == ObjectKind::ShaderResourceView;
            break;
        case ViewDimension::Texture3D:
            dimensionFits =
                t.dimension == TextureDimension::Texture3D && kind != ObjectKind::DepthStencilView;
            break;
        default:
            dimensionFits = false;
            break;
    }
    if (!dimensionFits)
    {
        return SetError(Result::InvalidArgument, "view dimension does not fit the resource");
    }
    // Must come before the subtractions below, which would wrap around if the first mip lay past
    // the end.
    if (d.mostDetailedMip >= t.mipLevels)
    {
        return SetError(Result::InvalidArgument, "view mip out of range");
    }
    if (kind == ObjectKind::ShaderResourceView)
    {
        // The value with all bits set means every remaining level: 9 levels starting at mip 2 give
        // 7.
        if (d.mipLevels == ~0u)
        {
            d.mipLevels = t.mipLevels - d.mostDetailedMip;
        }
        if (d.mipLevels == 0 || d.mipLevels > t.mipLevels - d.mostDetailedMip)
        {
            return SetError(Result::InvalidArgument, "view mip range out of range");
        }
    }
    else
    {
        // The other kinds reach a single level, so any mip count the caller gave is replaced.
        d.mipLevels = 1;
    }
    // A 3D texture has one slice by definition, so the caller's slice range is overwritten instead
    // of refused.
    if (d.dimension == ViewDimension::Texture3D)
    {
        d.firstArraySlice = 0;
        d.arraySize = 1;
    }
    else
    {
        // Guarantees that the difference of slices and first slice is at least 1 in the lines
        // below.
        if (d.firstArraySlice >= slices)
        {
            return SetError(Result::InvalidArgument, "view slice out of range");
        }
        if (d.arraySize == ~0u)
        {
            // An open count takes the rest of the slices, except for a single cube, which takes
            // its six faces. In a 12-slice texture viewed from slice 4 as a 2D array this gives 8.
            d.arraySize = d.dimension == ViewDimension::TextureCube ? 6 : slices - d.firstArraySlice;
        }
        // Dimensions without an array form override even a stated count: one slice for 1D and 2D,
        // six for a cube.
        if (d.dimension == ViewDimension::Texture2D || d.dimension == ViewDimension::Texture1D)
        {
            d.arraySize = 1;
        }
        if (d.dimension == ViewDimension::TextureCube)
        {
            d.arraySize = 6;
        }
        // The forced counts are checked as well. A cube view of a 12-slice texture may start at
        // slice 6 but not at 8, where only 4 slices remain. A cube array from slice 3 would get 9
        // slices by default and fails as no multiple of 6.
        if (d.arraySize == 0 || d.arraySize > slices - d.firstArraySlice ||
            (d.dimension == ViewDimension::TextureCubeArray && d.arraySize % 6 != 0))
        {
            return SetError(Result::InvalidArgument, "view slice range out of range");
        }
    }
    *resolved = d;
    return Result::Ok;
}

// Lets CreateView settle the description and then builds the view from the settled copy, so the
// view never carries an open format or count. A null out pointer stops after validation.
Result Device::CreateShaderResourceView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                        std::shared_ptr<ShaderResourceView>* out)
{
    ViewDesc d;
    const Result r = CreateView(ObjectKind::ShaderResourceView, resource, desc, &d);
    if (r != Result::Ok || out == nullptr)
    {
        return r;
    }
    auto view = std::make_shared<ShaderResourceView>(core_, resource, d);
    core_->Materialise(view);
    *out = std::move(view);
    return Result::Ok;
}

// Goes the same way as the shader resource view, but CreateView narrows the description to one
// mip. To render to several levels, make one view for each.
Result Device::CreateRenderTargetView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                      std::shared_ptr<RenderTargetView>* out)
{
    ViewDesc d;
    const Result r = CreateView(ObjectKind::RenderTargetView, resource, desc, &d);
    if (r != Result::Ok || out == nullptr)
    {
        return r;
    }
    auto view = std::make_shared<RenderTargetView>(core_, resource, d);
    core_->Materialise(view);
    *out = std::move(view);
    return Result::Ok;
}

// The texture needs the depth-stencil bind flag, and a typeless one gets its depth format from the
// defaults in CreateView.
Result Device::CreateDepthStencilView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                      std::shared_ptr<DepthStencilView>* out)
{
    ViewDesc d;
    const Result r = CreateView(ObjectKind::DepthStencilView, resource, desc, &d);
    if (r != Result::Ok || out == nullptr)
    {
        return r;
    }
    auto view = std::make_shared<DepthStencilView>(core_, resource, d);
    core_->Materialise(view);
    *out = std::move(view);
    return Result::Ok;
}

Result Device::CreateUnorderedAccessView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                         std::shared_ptr<UnorderedAccessView>* out)
{
    ViewDesc d;
    const Result r = CreateView(ObjectKind::UnorderedAccessView, resource, desc, &d);
    if (r != Result::Ok || out == nullptr)
    {
        return r;
    }
    // The texture was checked for unordered access with its own format; the view may use another
    // format of the same pixel size, which needs the ability in its own right.
    if ((GetFormatInfo(d.format).caps & FormatCaps::UnorderedAccess) == 0)
    {
        return SetError(Result::UnsupportedFormat, "format cannot be an unordered-access view");
    }
    auto view = std::make_shared<UnorderedAccessView>(core_, resource, d);
    core_->Materialise(view);
    *out = std::move(view);
    return Result::Ok;
}

Result Device::CreateSampler(const SamplerDesc& desc, std::shared_ptr<Sampler>* out)
{
    const auto filter = static_cast<uint32_t>(desc.filter);
    const bool anisotropic = (filter & 0x40) != 0;
    // The mask leaves the bits 0x80, 0x40, 0x10, 0x04 and 0x01. When 0x40 is set, the low seven
    // bits must be exactly 0x55, so 0x55 and 0xD5 pass and 0x41 fails. Without it, 0x15 passes and
    // 0x02 fails.
    if ((filter & ~0xD5u) != 0 || (anisotropic && (filter & 0x7F) != 0x55))
    {
        return SetError(Result::InvalidArgument, "unknown sampler filter");
    }
    for (AddressMode m : {desc.addressU, desc.addressV, desc.addressW})
    {
        const auto v = static_cast<uint32_t>(m);
        if (v < 1 || v > 5)
        {
            return SetError(Result::InvalidArgument, "unknown address mode");
        }
    }
    // The comparison function must be valid even for a filter that does not compare. An anisotropy
    // of 0 is fine unless the filter is anisotropic, and equal LOD bounds are allowed.
    if (!ValidComparison(desc.comparisonFunc) || desc.maxAnisotropy > 16 ||
        (anisotropic && desc.maxAnisotropy == 0) || desc.minLod > desc.maxLod)
    {
        return SetError(Result::InvalidArgument, "sampler comparison, anisotropy or LOD range out of range");
    }
    if (out == nullptr)
    {
        return Result::Ok;
    }
    auto sampler = std::make_shared<Sampler>(core_, desc);
    core_->Materialise(sampler);
    *out = std::move(sampler);
    return Result::Ok;
}

Result Device::CreateBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* out)
{
    // Every render-target entry is checked, including ones the caller does not mean to use, so
    // they all need valid factors. The write mask has four bits, hence the limit of 0xF.
    for (const RenderTargetBlendDesc& t : desc.renderTarget)
    {
        if (!ValidBlend(t.srcBlend) || !ValidBlend(t.destBlend) || !ValidBlend(t.srcBlendAlpha) ||
            !ValidBlend(t.destBlendAlpha) || !ValidBlendOp(t.blendOp) || !ValidBlendOp(t.blendOpAlpha) ||
            t.renderTargetWriteMask > 0xF)
        {
            return SetError(Result::InvalidArgument, "blend factor, operation or write mask out of range");
        }
    }
    if (out == nullptr)
    {
        return Result::Ok;
    }
    auto state = std::make_shared<BlendState>(core_, desc);
    core_->Materialise(state);
    *out = std::move(state);
    return Result::Ok;
}

Result Device::CreateDepthStencilState(const DepthStencilDesc& desc, std::shared_ptr<DepthStencilState>* out)
{
    // Front and back faces are held to the same rules, so a description that fills in only one of
    // them is refused.
    if (!ValidComparison(desc.depthFunc) || !ValidStencilFace(desc.frontFace) ||
        !ValidStencilFace(desc.backFace))
    {
        return SetError(Result::InvalidArgument, "depth or stencil function out of range");
    }
    if (out == nullptr)
    {
        return Result::Ok;
    }
    auto state = std::make_shared<DepthStencilState>(core_, desc);
    core_->Materialise(state);
    *out = std::move(state);
    return Result::Ok;
}

Result Device::CreateRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>* out)
{
    const auto fill = static_cast<uint32_t>(desc.fillMode);
    const auto cull = static_cast<uint32_t>(desc.cullMode);
    // The two enums do not start at the same number: fill modes are 2 and 3, cull modes 1 to 3. A
    // zero-filled description therefore fails on both.
    if (fill < 2 || fill > 3 || cull < 1 || cull > 3)
    {
        return SetError(Result::InvalidArgument, "fill or cull mode out of range");
    }
    if (out == nullptr)
    {
        return Result::Ok;
    }
    auto state = std::make_shared<RasterizerState>(core_, desc);
    core_->Materialise(state);
    *out = std::move(state);
    return Result::Ok;
}

// Works in two passes. The first checks the elements and settles their byte offsets; the second
// walks the shader's inputs and finds the element for each. An element the shader does not read is
// allowed and left out of the layout, while an input without an element is an error.
Result Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const Shader& vertexShader,
                                 std::shared_ptr<InputLayout>* out)
{
    if (vertexShader.Stage() != ShaderStage::Vertex)
    {
        return SetError(Result::InvalidArgument, "input layouts are matched against a vertex shader");
    }
    // No elements at all is valid, with a null array too, as long as the shader has no inputs.
    if (count > 32 || (count > 0 && elements == nullptr))
    {
        return SetError(Result::InvalidArgument, "input layout element count out of range (0-32)");
    }
    // For each vertex buffer slot, the byte just past the element placed there last. Slots advance
    // independently of each other.
    uint32_t nextOffset[VertexBufferSlotCount] = {};
    std::vector<uint32_t> offsets(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const InputElementDesc& e = elements[i];
        if (e.semanticName == nullptr || e.semanticName[0] == '\0')
        {
            return SetError(Result::InvalidArgument,
                            "input element " + std::to_string(i) + " has no semantic");
        }
        if (!KnownFormat(e.format) || (GetFormatInfo(e.format).caps & FormatCaps::VertexAttribute) == 0)
        {
            return SetError(Result::InvalidArgument, std::string("input element ") + e.semanticName +
                                                         " has a format that is not a vertex format");
        }
        if (e.inputSlot >= VertexBufferSlotCount)
        {
            return SetError(Result::InvalidArgument, "input slot out of range (0-15)");
        }
        // The condition picks the test that means failure: a per-vertex element fails if it has a
        // step rate, and anything else fails unless it is per-instance.
        if (e.inputSlotClass == InputClassification::PerVertex
                ? e.instanceDataStepRate != 0
                : e.inputSlotClass != InputClassification::PerInstance)
        {
            return SetError(Result::InvalidArgument, "per-vertex elements take step rate 0");
        }
        const uint32_t size = GetFormatInfo(e.format).bitsPerPixel / 8;
        // An appended element starts where the previous one in its slot ended. After a 12-byte
        // element at offset 0 it lands at 12; after an 8-byte element placed at 16 it lands at 24.
        const uint32_t offset =
            e.alignedByteOffset == AppendAligned ? nextOffset[e.inputSlot] : e.alignedByteOffset;
        if (offset % 4 != 0 || offset + size > 2048)
        {
            return SetError(Result::InvalidArgument, "input element offset misaligned or beyond 2048 bytes");
        }
        // Kept for the second pass, because the element itself may hold only the append marker.
        offsets[i] = offset;
        nextOffset[e.inputSlot] = offset + size;
        // Looks back over the earlier elements, so each pair is compared once. The name and the
        // index together make the semantic: TEXCOORD 0 and TEXCOORD 1 differ, while texcoord 0
        // repeats the first.
        for (uint32_t j = 0; j < i; ++j)
        {
            if (elements[j].semanticIndex == e.semanticIndex &&
                EqualsIgnoreCase(std::string(elements[j].semanticName), e.semanticName))
            {
                return SetError(Result::InvalidArgument,
                                std::string("semantic ") + e.semanticName + " given twice");
            }
        }
    }
    std::vector<InputAttribute> attributes;
    // Follows the shader's list, so the attributes come out in the order of its inputs, not of the
    // caller's elements.
    for (const ShaderInputUse& input : vertexShader.Reflection().inputs)
    {
        bool found = false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const InputElementDesc& e = elements[i];
            if (e.semanticIndex != input.semanticIndex ||
                !EqualsIgnoreCase(input.semanticName, e.semanticName))
            {
                continue;
            }
            const FormatInfo& info = GetFormatInfo(e.format);
            // OpenGL feeds integer and float shader inputs through different attribute calls, so
            // the element's type has to agree with the declared input.
            if (info.integer != input.integer)
            {
                return SetError(Result::InvalidArgument, "input element " + input.semanticName +
                                                             std::to_string(input.semanticIndex) +
                                                             " mixes integer and float types");
            }
            InputAttribute a;
            a.location = input.location;
            a.slot = e.inputSlot;
            a.offset = offsets[i];
            // A divisor of 0 is OpenGL's way of saying that the attribute advances with each
            // vertex.
            a.divisor = e.inputSlotClass == InputClassification::PerInstance ? e.instanceDataStepRate : 0;
            // Stores a pointer to the format entry and not a copy, so the entry has to live as
            // long as the layout.
            a.format = &info;
            attributes.push_back(a);
            found = true;
            // The first match is the only one, since repeated semantics were refused above.
            break;
        }
        if (!found)
        {
            return SetError(Result::InvalidArgument, "vertex shader input " + input.semanticName +
                                                         std::to_string(input.semanticIndex) +
                                                         " has no element in the layout");
        }
    }
    if (out == nullptr)
    {
        return Result::Ok;
    }
    auto layout = std::make_shared<InputLayout>(core_, std::move(attributes));
    core_->Materialise(layout);
    *out = std::move(layout);
    return Result::Ok;
}

// Takes the reflection from the source if it has one, else finds it by scanning the GLSL text.
// Both ways end in one Shader object that carries its stage, text and reflection.
Result Device::CreateShader(ShaderStage stage, const ShaderSource& source, std::shared_ptr<Shader>* out)
{
    // Comes first because the stage is used below to choose the texture units.
    if (static_cast<uint32_t>(stage) >= ShaderStageCount)
    {
        return SetError(Result::InvalidArgument, "unknown shader stage");
    }
    if (source.glsl.empty())
    {
        return SetError(Result::InvalidArgument, "empty shader source");
    }
    ShaderReflection reflection;
    if (source.hasReflection)
    {
        reflection = source.reflection;
        // Each stage owns a fixed block of texture units; one texture more would run into the
        // units of the next stage.
        if (reflection.textures.size() > TextureUnitsPerStage)
        {
            return SetError(Result::InvalidArgument, "more than 32 textures in one stage");
        }
        for (size_t i = 0; i < reflection.textures.size(); ++i)
        {
            // Units are handed out by position and replace whatever the source stated: the third
            // texture gets the stage's base plus 2. The change is made to a copy, so the caller's
            // source, which may come from the cache, stays as it was.
            reflection.textures[i].unit = TextureUnitBase(stage) + static_cast<uint32_t>(i);
        }
    }
    else
    {
        std::string error;
        if (!ScanGlsl(stage, source.glsl, &reflection, &error))
        {
            return SetError(Result::InvalidArgument, error);
        }
    }
    auto shader = std::make_shared<Shader>(core_, stage, source.glsl, std::move(reflection));
    // Runs even with a null out pointer, unlike the other creators, so a check of a shader
    // includes building it and can report a compile failure.
    const Result result = core_->Materialise(shader);
    if (result != Result::Ok)
    {
        return result;
    }
    if (out != nullptr)
    {
        *out = std::move(shader);
    }
    return Result::Ok;
}

// Translates a compiled container into GLSL with its stage and then goes on through CreateShader.
// What the cache shares is the translation: each call still makes a Shader object of its own.
Result Device::CreateShaderFromContainer(const void* bytes, size_t size, std::shared_ptr<Shader>* out)
{
    // This text is reported only for a null pointer, where the translator never runs. Otherwise a
    // failed translation is given the same string to put its own message in.
    std::string error = "not a compiled shader (no bytes)";
    // Each container is translated once per device: materials share a handful of shaders.
    const std::optional<TranslatedShader> translated =
        bytes == nullptr ? std::nullopt
                         : translatedShaders_.Get(bytes, size,
                                                  [&]() -> std::optional<TranslatedShader>
                                                  {
                                                      TranslatedShader made;
                                                      // Runs only if the cache holds no translation for
                                                      // these bytes. The captures by reference are fine
                                                      // because the cache calls the function before Get
                                                      // returns.
                                                      if (!ShaderSourceFromContainer(bytes, size, &made.stage,
                                                                                     &made.source, &error))
                                                      {
                                                          return std::nullopt;
                                                      }
                                                      return made;
                                                  });
    if (!translated.has_value())
    {
        // The error text is current here, since a failure is never served from the cache and the
        // translator has just run.
        return SetError(Result::UnsupportedFormat, error);
    }
    return CreateShader(translated->stage, translated->source, out);
}

// The second constructor argument separates the two kinds of context: true here, false for the
// immediate context made in Create. Both work on the same core.
Result Device::CreateDeferredContext(std::unique_ptr<DeviceContext>* out)
{
    if (out == nullptr)
    {
        return SetError(Result::InvalidArgument, "no place for the context");
    }
    *out = std::make_unique<DeviceContext>(core_, true);
    return Result::Ok;
}

// Settles the size, makes a back buffer texture of that size and wraps both in the swap chain. The
// back buffer passes through CreateTexture, so the format and size limits there hold here as well.
Result Device::CreateSwapChain(const SwapChainDesc& in, std::unique_ptr<SwapChain>* out)
{
    if (out == nullptr)
    {
        return SetError(Result::InvalidArgument, "no place for the swap chain");
    }
    SwapChainDesc desc = in;
    // One missing side is enough to ask the window. Without a window the size has to be given in
    // full.
    if ((desc.width == 0 || desc.height == 0) && window_ != nullptr)
    {
        int w = 0;
        int h = 0;
        // SDL gives this size in window units, which can differ from pixels on a high-density
        // display. With a GL context the drawable size is asked for instead, into the same
        // variables.
        SDL_GetWindowSize(window_, &w, &h);
        if (glContext_)
        {
            glContext_->DrawableSize(&w, &h);
        }
        // Only the missing side is filled in: 800 x 0 in a 1280 x 720 window becomes 800 x 720.
        desc.width = desc.width == 0 ? static_cast<uint32_t>(w) : desc.width;
        desc.height = desc.height == 0 ? static_cast<uint32_t>(h) : desc.height;
    }
    // Reached with a zero when there is no window to ask, or when the window itself reports an
    // empty side.
    if (desc.width == 0 || desc.height == 0)
    {
        return SetError(Result::InvalidArgument, "swap chain size must be at least 1 x 1");
    }
    TextureDesc t;
    t.width = desc.width;
    t.height = desc.height;
    t.format = desc.format;
    // The shader resource flag lets the finished back buffer be sampled like any other texture.
    t.bindFlags = BindFlags::RenderTarget | BindFlags::ShaderResource;
    std::shared_ptr<Texture> backBuffer;
    const Result result = CreateTexture(t, nullptr, &backBuffer);
    if (result != Result::Ok)
    {
        return result;
    }
    *out = std::make_unique<SwapChain>(*this, desc, std::move(backBuffer));
    return Result::Ok;
}

// Answers with the ability bits from the format table; an unknown format gets 0, which reads as no
// support and sets no error.
uint32_t Device::CheckFormatSupport(Format format) const
{
    return KnownFormat(format) ? GetFormatInfo(format).caps : 0;
}

Result Device::ReadBack(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out)
{
    // Tested before anything else, since the backend may only be used on the owning thread and
    // this call returns its bytes at once.
    if (!core_->IsOwnerThread())
    {
        return SetError(Result::WrongThread, "read-back runs on the device's thread");
    }
    if (out == nullptr || subresource >= texture.SubresourceCount())
    {
        return SetError(Result::InvalidArgument, "subresource out of range");
    }
    // Work that is still waiting is carried out first, so the read does not miss what was queued
    // before it.
    core_->DrainPending();
    return backend_->ReadTexture(texture, subresource, out);
}

// The buffer form has no subresource to choose and hands back the contents as a whole; thread rule
// and draining are the same as for textures.
Result Device::ReadBack(Buffer& buffer, std::vector<uint8_t>* out)
{
    if (!core_->IsOwnerThread())
    {
        return SetError(Result::WrongThread, "read-back runs on the device's thread");
    }
    if (out == nullptr)
    {
        return SetError(Result::InvalidArgument, "no place for the bytes");
    }
    core_->DrainPending();
    return backend_->ReadBuffer(buffer, out);
}

// Does nothing on other threads and reports no error there, so only calls from the owning thread
// move the queue along.
void Device::ProcessPendingWork()
{
    if (core_->IsOwnerThread())
    {
        core_->DrainPending();
    }
}

// Switches recording only; lines already collected stay until ClearTrace.
void Device::SetTraceEnabled(bool enabled)
{
    core_->traceEnabled = enabled;
}

// The core stores the bare pointer, so the caller keeps ownership and must keep the table alive
// while it is set.
void Device::SetPassTimes(PassTimes* table)
{
    core_->passTimes = table;
}

// Gives a reference to the core's own list, not a copy: ClearTrace empties it under a caller who
// still holds it.
const std::vector<std::string>& Device::Trace() const
{
    return core_->trace;
}

void Device::ClearTrace()
{
    core_->trace.clear();
}

// Also a live reference, so a caller who wants to compare two moments has to copy the first.
const DeviceStats& Device::Stats() const
{
    return core_->stats;
}

uint32_t Device::GlErrorCount() const
{
    // The cast is valid because Create pairs the Gl kind with a GlBackend and nothing else. The
    // null backend has no GL errors to count and answers 0.
    return kind_ == BackendKind::Gl ? static_cast<const GlBackend&>(*backend_).ErrorCount() : 0;
}

std::string Device::LastGlError() const
{
    // Uses the same pairing of kind and backend, with an empty string as the answer without GL.
    return kind_ == BackendKind::Gl ? static_cast<const GlBackend&>(*backend_).LastError() : std::string();
}

}  // namespace Kiv::Gpu
