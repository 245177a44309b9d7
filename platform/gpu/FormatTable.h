#pragma once
// What the layer knows about each format: sizes, the GL storage and upload formats, and what it may be
// used for. One table serves both backends, so the null backend refuses exactly what the gl backend refuses.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace Kiv::Gpu
{

enum class FormatKind : uint8_t
{
    Float,  // float, unorm, snorm: sampled as float
    Uint,
    Sint,
    Depth,
    DepthStencil,
};

enum class FormatSwizzle : uint8_t
{
    None,
    AlphaOnly,   // A8: (0, 0, 0, r)
    OpaqueBgrx,  // BGRX: alpha reads as 1
};

namespace FormatCaps
{
constexpr uint32_t Texture = 0x1;
constexpr uint32_t RenderTarget = 0x2;
constexpr uint32_t DepthStencil = 0x4;
constexpr uint32_t VertexAttribute = 0x8;
constexpr uint32_t IndexBuffer = 0x10;
constexpr uint32_t UnorderedAccess = 0x20;
}  // namespace FormatCaps

struct FormatInfo
{
    Format format = Format::Unknown;
    uint32_t bitsPerPixel = 0;  // average bits per pixel (4 or 8 for block-compressed formats)
    uint32_t blockBytes = 0;    // bytes per 4x4 block for block-compressed formats, 0 otherwise
    uint32_t caps = 0;          // FormatCaps bits; 0 means the layer cannot provide the format
    FormatKind kind = FormatKind::Float;
    FormatSwizzle swizzle = FormatSwizzle::None;
    bool typeless = false;
    bool srgb = false;
    uint32_t glInternalFormat = 0;
    uint32_t glFormat = 0;  // upload and read-back layout
    uint32_t glType = 0;
    // Vertex attribute shape (formats with FormatCaps::VertexAttribute).
    uint32_t components = 0;
    uint32_t glAttribType = 0;
    bool normalized = false;
    bool integer = false;

    bool IsCompressed() const { return blockBytes != 0; }
    bool IsDepth() const { return kind == FormatKind::Depth || kind == FormatKind::DepthStencil; }
};

// Never null: unknown numbers give an entry with caps 0 and format Unknown.
const FormatInfo& GetFormatInfo(Format format);

// Row pitch and byte size of one subresource of the given size, tightly packed as Direct3D lays it out.
uint32_t RowPitchOf(Format format, uint32_t width);
uint32_t RowCountOf(Format format, uint32_t height);

// The depth format a typeless resource becomes when it is bound as a depth-stencil target, or the format
// itself when it is not a typeless depth family.
Format DepthStorageFormat(Format format);

}  // namespace Kiv::Gpu
