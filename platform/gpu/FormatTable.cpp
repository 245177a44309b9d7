/*
 * Builds one table, indexed by format number, that answers size, capability and GL mapping
 * questions for both backends. BuildTable first fills the storage side of each entry through Add
 * and its two wrappers, then Vertex adds attribute shapes to entries that can feed a vertex
 * shader. Table builds it on first use and keeps it unchanged, and the lookup and pitch functions
 * read through GetFormatInfo. Slots that no row fills keep their defaults, which means caps 0 and
 * unsupported.
 */
#include "platform/gpu/FormatTable.h"

#include <glad/gl.h>

#include <array>

namespace Kiv::Gpu
{
namespace
{

// S3TC and the BPTC float names are not in the core 4.5 header.
constexpr uint32_t CompressedRgbaS3tcDxt1 = 0x83F1;
constexpr uint32_t CompressedRgbaS3tcDxt3 = 0x83F2;
constexpr uint32_t CompressedRgbaS3tcDxt5 = 0x83F3;
constexpr uint32_t CompressedSrgbAlphaS3tcDxt1 = 0x8C4D;
constexpr uint32_t CompressedSrgbAlphaS3tcDxt3 = 0x8C4E;
constexpr uint32_t CompressedSrgbAlphaS3tcDxt5 = 0x8C4F;

using namespace FormatCaps;
// Shorthands for the capability sets that recur in the rows below; a format without the
// UnorderedAccess bit can still be sampled or rendered to if its other bits say so.
constexpr uint32_t Tex = Texture;
constexpr uint32_t TexRt = Texture | RenderTarget;
constexpr uint32_t TexRtUav = Texture | RenderTarget | UnorderedAccess;
constexpr uint32_t TexDs = Texture | DepthStencil;

// Collects the rows while the table is being built. For one format, Vertex has to come after Add:
// Add assigns caps outright, so in the opposite order it would wipe the VertexAttribute bit. The
// format number indexes the array without a check, so a format used here must be below 128.
struct Builder
{
    std::array<FormatInfo, 128> table{};

    // Returns a reference into the table so that a row can adjust the entry in the same statement,
    // as the rows that set srgb, swizzle or caps do. A second Add for the same format overwrites
    // the fields listed here and leaves the others, such as swizzle, as they were.
    FormatInfo& Add(Format f, uint32_t bits, uint32_t caps, uint32_t internal, uint32_t glFormat,
                    uint32_t type, FormatKind kind = FormatKind::Float)
    {
        FormatInfo& info = table[static_cast<uint32_t>(f)];
        info.format = f;
        info.bitsPerPixel = bits;
        info.caps = caps;
        info.glInternalFormat = internal;
        info.glFormat = glFormat;
        info.glType = type;
        info.kind = kind;
        return info;
    }
    // A typeless format still needs concrete GL storage, so each row names one member of its
    // family. The default caps are texture plus render target; rows that differ replace caps
    // through the returned reference.
    FormatInfo& Typeless(Format f, uint32_t bits, uint32_t internal, uint32_t glFormat, uint32_t type)
    {
        FormatInfo& info = Add(f, bits, Tex | RenderTarget, internal, glFormat, type);
        info.typeless = true;
        return info;
    }
    // The GL upload format and type stay 0, because compressed data is described by its internal
    // format and byte size instead of by a pixel layout.
    FormatInfo& Compressed(Format f, uint32_t blockBytes, uint32_t internal, bool typeless = false,
                           bool srgb = false)
    {
        // A block covers 16 texels, so 8 bytes are 64 / 16 = 4 bits per pixel and 16 bytes are 128
        // / 16 = 8.
        FormatInfo& info = Add(f, blockBytes == 8 ? 4 : 8, Tex, internal, 0, 0);
        info.blockBytes = blockBytes;
        info.typeless = typeless;
        info.srgb = srgb;
        return info;
    }
    // Touches only the attribute fields and ORs its bit into caps, so the texture side written by
    // Add survives. The components are counted per vertex element, and type describes one
    // component in the buffer, not the texture upload.
    void Vertex(Format f, uint32_t components, uint32_t type, bool normalized, bool integer)
    {
        FormatInfo& info = table[static_cast<uint32_t>(f)];
        info.caps |= VertexAttribute;
        info.components = components;
        info.glAttribType = type;
        info.normalized = normalized;
        info.integer = integer;
    }
};

// Rows may stand in any order within the storage part, but the attribute rows must stay at the
// end. A format left out of both parts is refused through its caps of 0.
std::array<FormatInfo, 128> BuildTable()
{
    Builder b;
    const auto U = FormatKind::Uint;
    const auto S = FormatKind::Sint;
    // 128-bit
    b.Typeless(Format::R32G32B32A32_Typeless, 128, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    b.Add(Format::R32G32B32A32_Float, 128, TexRtUav, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    b.Add(Format::R32G32B32A32_Uint, 128, TexRtUav, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, U);
    b.Add(Format::R32G32B32A32_Sint, 128, TexRtUav, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S);
    // 96-bit: textures and vertex data only
    b.Typeless(Format::R32G32B32_Typeless, 96, GL_RGB32F, GL_RGB, GL_FLOAT).caps = Tex;
    b.Add(Format::R32G32B32_Float, 96, Tex, GL_RGB32F, GL_RGB, GL_FLOAT);
    b.Add(Format::R32G32B32_Uint, 96, Tex, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, U);
    b.Add(Format::R32G32B32_Sint, 96, Tex, GL_RGB32I, GL_RGB_INTEGER, GL_INT, S);
    // 64-bit
    b.Typeless(Format::R16G16B16A16_Typeless, 64, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    b.Add(Format::R16G16B16A16_Float, 64, TexRtUav, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    b.Add(Format::R16G16B16A16_Unorm, 64, TexRtUav, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
    b.Add(Format::R16G16B16A16_Uint, 64, TexRtUav, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, U);
    b.Add(Format::R16G16B16A16_Snorm, 64, TexRt, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT);
    b.Add(Format::R16G16B16A16_Sint, 64, TexRtUav, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, S);
    b.Typeless(Format::R32G32_Typeless, 64, GL_RG32F, GL_RG, GL_FLOAT);
    b.Add(Format::R32G32_Float, 64, TexRtUav, GL_RG32F, GL_RG, GL_FLOAT);
    b.Add(Format::R32G32_Uint, 64, TexRtUav, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, U);
    b.Add(Format::R32G32_Sint, 64, TexRtUav, GL_RG32I, GL_RG_INTEGER, GL_INT, S);
    // Uses Add instead of Typeless, since Typeless would mark this depth-stencil storage as a
    // colour render target of kind Float. The typeless flag is then set by hand.
    b.Add(Format::R32G8X24_Typeless, 64, TexDs, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
          GL_FLOAT_32_UNSIGNED_INT_24_8_REV, FormatKind::DepthStencil)
        .typeless = true;
    b.Add(Format::D32_Float_S8X24_Uint, 64, TexDs, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
          GL_FLOAT_32_UNSIGNED_INT_24_8_REV, FormatKind::DepthStencil);
    // Names the depth part of the combined format for reading: same GL storage as the
    // depth-stencil row above, but without the DepthStencil bit, so it cannot serve as a depth
    // target.
    b.Add(Format::R32_Float_X8X24_Typeless, 64, Tex, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
          GL_FLOAT_32_UNSIGNED_INT_24_8_REV, FormatKind::DepthStencil);
    // 32-bit
    b.Typeless(Format::R10G10B10A2_Typeless, 32, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    // The REV type puts the first component in the lowest bits: red takes bits 0 to 9, green 10 to
    // 19, blue 20 to 29 and alpha 30 to 31.
    b.Add(Format::R10G10B10A2_Unorm, 32, TexRtUav, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    b.Add(Format::R10G10B10A2_Uint, 32, TexRtUav, GL_RGB10_A2UI, GL_RGBA_INTEGER,
          GL_UNSIGNED_INT_2_10_10_10_REV, U);
    b.Add(Format::R11G11B10_Float, 32, TexRtUav, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    b.Typeless(Format::R8G8B8A8_Typeless, 32, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    b.Add(Format::R8G8B8A8_Unorm, 32, TexRtUav, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // The sRGB rows differ from their linear partners in GL storage and in the srgb flag, and they
    // leave out unordered access.
    b.Add(Format::R8G8B8A8_Unorm_Srgb, 32, TexRt, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE).srgb = true;
    b.Add(Format::R8G8B8A8_Uint, 32, TexRtUav, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, U);
    b.Add(Format::R8G8B8A8_Snorm, 32, TexRtUav, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    b.Add(Format::R8G8B8A8_Sint, 32, TexRtUav, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, S);
    b.Typeless(Format::R16G16_Typeless, 32, GL_RG16F, GL_RG, GL_HALF_FLOAT);
    b.Add(Format::R16G16_Float, 32, TexRtUav, GL_RG16F, GL_RG, GL_HALF_FLOAT);
    b.Add(Format::R16G16_Unorm, 32, TexRtUav, GL_RG16, GL_RG, GL_UNSIGNED_SHORT);
    b.Add(Format::R16G16_Uint, 32, TexRtUav, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, U);
    b.Add(Format::R16G16_Snorm, 32, TexRtUav, GL_RG16_SNORM, GL_RG, GL_SHORT);
    b.Add(Format::R16G16_Sint, 32, TexRtUav, GL_RG16I, GL_RG_INTEGER, GL_SHORT, S);
    // R32_TYPELESS is a colour format unless the resource is bound as depth (see DepthStorageFormat).
    b.Typeless(Format::R32_Typeless, 32, GL_R32F, GL_RED, GL_FLOAT).caps = TexRt | DepthStencil;
    b.Add(Format::D32_Float, 32, TexDs, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT,
          FormatKind::Depth);
    b.Add(Format::R32_Float, 32, TexRtUav, GL_R32F, GL_RED, GL_FLOAT);
    // R32_Uint and R16_Uint are the two formats that carry the IndexBuffer bit.
    b.Add(Format::R32_Uint, 32, TexRtUav | IndexBuffer, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, U);
    b.Add(Format::R32_Sint, 32, TexRtUav, GL_R32I, GL_RED_INTEGER, GL_INT, S);
    // Built through Add for the same reason as R32G8X24_Typeless: the entry has to keep its
    // depth-stencil kind and caps.
    b.Add(Format::R24G8_Typeless, 32, TexDs, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
          FormatKind::DepthStencil)
        .typeless = true;
    b.Add(Format::D24_Unorm_S8_Uint, 32, TexDs, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
          FormatKind::DepthStencil);
    b.Add(Format::R24_Unorm_X8_Typeless, 32, Tex, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
          FormatKind::DepthStencil);
    // 16-bit
    b.Typeless(Format::R8G8_Typeless, 16, GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
    b.Add(Format::R8G8_Unorm, 16, TexRtUav, GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
    b.Add(Format::R8G8_Uint, 16, TexRtUav, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, U);
    b.Add(Format::R8G8_Snorm, 16, TexRtUav, GL_RG8_SNORM, GL_RG, GL_BYTE);
    b.Add(Format::R8G8_Sint, 16, TexRtUav, GL_RG8I, GL_RG_INTEGER, GL_BYTE, S);
    b.Typeless(Format::R16_Typeless, 16, GL_R16F, GL_RED, GL_HALF_FLOAT);
    b.Add(Format::R16_Float, 16, TexRtUav, GL_R16F, GL_RED, GL_HALF_FLOAT);
    b.Add(Format::D16_Unorm, 16, TexDs, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
          FormatKind::Depth);
    b.Add(Format::R16_Unorm, 16, TexRtUav, GL_R16, GL_RED, GL_UNSIGNED_SHORT);
    b.Add(Format::R16_Uint, 16, TexRtUav | IndexBuffer, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, U);
    b.Add(Format::R16_Snorm, 16, TexRtUav, GL_R16_SNORM, GL_RED, GL_SHORT);
    b.Add(Format::R16_Sint, 16, TexRtUav, GL_R16I, GL_RED_INTEGER, GL_SHORT, S);
    // 8-bit
    b.Typeless(Format::R8_Typeless, 8, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    b.Add(Format::R8_Unorm, 8, TexRtUav, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    b.Add(Format::R8_Uint, 8, TexRtUav, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, U);
    b.Add(Format::R8_Snorm, 8, TexRtUav, GL_R8_SNORM, GL_RED, GL_BYTE);
    b.Add(Format::R8_Sint, 8, TexRtUav, GL_R8I, GL_RED_INTEGER, GL_BYTE, S);
    // The single byte is stored in the red channel, so the swizzle must move it to alpha when the
    // texture is sampled.
    b.Add(Format::A8_Unorm, 8, Tex, GL_R8, GL_RED, GL_UNSIGNED_BYTE).swizzle = FormatSwizzle::AlphaOnly;
    b.Add(Format::R9G9B9E5_SharedExp, 32, Tex, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    // Packed 4:2:2 formats have no GL equivalent: known (sizes), never creatable.
    b.Add(Format::R8G8_B8G8_Unorm, 16, 0, 0, 0, 0);
    b.Add(Format::G8R8_G8B8_Unorm, 16, 0, 0, 0, 0);
    b.Add(Format::YUY2, 16, 0, 0, 0, 0);
    // Block-compressed
    b.Compressed(Format::BC1_Typeless, 8, CompressedRgbaS3tcDxt1, true);
    b.Compressed(Format::BC1_Unorm, 8, CompressedRgbaS3tcDxt1);
    // The two trailing flags are typeless and srgb, in that order.
    b.Compressed(Format::BC1_Unorm_Srgb, 8, CompressedSrgbAlphaS3tcDxt1, false, true);
    b.Compressed(Format::BC2_Typeless, 16, CompressedRgbaS3tcDxt3, true);
    b.Compressed(Format::BC2_Unorm, 16, CompressedRgbaS3tcDxt3);
    b.Compressed(Format::BC2_Unorm_Srgb, 16, CompressedSrgbAlphaS3tcDxt3, false, true);
    b.Compressed(Format::BC3_Typeless, 16, CompressedRgbaS3tcDxt5, true);
    b.Compressed(Format::BC3_Unorm, 16, CompressedRgbaS3tcDxt5);
    b.Compressed(Format::BC3_Unorm_Srgb, 16, CompressedSrgbAlphaS3tcDxt5, false, true);
    b.Compressed(Format::BC4_Typeless, 8, GL_COMPRESSED_RED_RGTC1, true);
    b.Compressed(Format::BC4_Unorm, 8, GL_COMPRESSED_RED_RGTC1);
    b.Compressed(Format::BC4_Snorm, 8, GL_COMPRESSED_SIGNED_RED_RGTC1);
    b.Compressed(Format::BC5_Typeless, 16, GL_COMPRESSED_RG_RGTC2, true);
    b.Compressed(Format::BC5_Unorm, 16, GL_COMPRESSED_RG_RGTC2);
    b.Compressed(Format::BC5_Snorm, 16, GL_COMPRESSED_SIGNED_RG_RGTC2);
    // The typeless entry takes the unsigned variant as its storage; signed data has its own
    // internal format two rows down.
    b.Compressed(Format::BC6H_Typeless, 16, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, true);
    b.Compressed(Format::BC6H_UF16, 16, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT);
    b.Compressed(Format::BC6H_SF16, 16, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT);
    b.Compressed(Format::BC7_Typeless, 16, GL_COMPRESSED_RGBA_BPTC_UNORM, true);
    b.Compressed(Format::BC7_Unorm, 16, GL_COMPRESSED_RGBA_BPTC_UNORM);
    b.Compressed(Format::BC7_Unorm_Srgb, 16, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, false, true);
    // Packed BGR orders: stored as RGB(A), uploaded and read back in the memory order of the format.
    b.Add(Format::B5G6R5_Unorm, 16, TexRt, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    // With BGRA order and the REV type, blue sits in bits 0 to 4, green in 5 to 9, red in 10 to 14
    // and alpha in bit 15.
    b.Add(Format::B5G5R5A1_Unorm, 16, TexRt, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
    b.Add(Format::B8G8R8A8_Unorm, 32, TexRt, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    // GL stores a real alpha channel here, filled from the unused X byte on upload. The swizzle
    // hides it, so that sampling reads 1 whatever the byte held.
    b.Add(Format::B8G8R8X8_Unorm, 32, TexRt, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE).swizzle =
        FormatSwizzle::OpaqueBgrx;
    b.Typeless(Format::B8G8R8A8_Typeless, 32, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    b.Add(Format::B8G8R8A8_Unorm_Srgb, 32, TexRt, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE).srgb = true;
    b.Typeless(Format::B8G8R8X8_Typeless, 32, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE).swizzle =
        FormatSwizzle::OpaqueBgrx;
    // Held by name because two fields need setting, and a chained assignment reaches just one.
    FormatInfo& bgrxSrgb =
        b.Add(Format::B8G8R8X8_Unorm_Srgb, 32, TexRt, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE);
    bgrxSrgb.srgb = true;
    bgrxSrgb.swizzle = FormatSwizzle::OpaqueBgrx;
    b.Add(Format::B4G4R4A4_Unorm, 16, Tex, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);

    // Vertex attribute shapes.
    b.Vertex(Format::R32G32B32A32_Float, 4, GL_FLOAT, false, false);
    // The last two flags are normalized and integer. Unorm and Snorm rows set the first, Uint and
    // Sint rows the second, Float rows neither, and no row sets both.
    b.Vertex(Format::R32G32B32A32_Uint, 4, GL_UNSIGNED_INT, false, true);
    b.Vertex(Format::R32G32B32A32_Sint, 4, GL_INT, false, true);
    b.Vertex(Format::R32G32B32_Float, 3, GL_FLOAT, false, false);
    b.Vertex(Format::R32G32B32_Uint, 3, GL_UNSIGNED_INT, false, true);
    b.Vertex(Format::R32G32B32_Sint, 3, GL_INT, false, true);
    b.Vertex(Format::R16G16B16A16_Float, 4, GL_HALF_FLOAT, false, false);
    b.Vertex(Format::R16G16B16A16_Unorm, 4, GL_UNSIGNED_SHORT, true, false);
    b.Vertex(Format::R16G16B16A16_Snorm, 4, GL_SHORT, true, false);
    b.Vertex(Format::R16G16B16A16_Uint, 4, GL_UNSIGNED_SHORT, false, true);
    b.Vertex(Format::R16G16B16A16_Sint, 4, GL_SHORT, false, true);
    b.Vertex(Format::R32G32_Float, 2, GL_FLOAT, false, false);
    b.Vertex(Format::R32G32_Uint, 2, GL_UNSIGNED_INT, false, true);
    b.Vertex(Format::R32G32_Sint, 2, GL_INT, false, true);
    b.Vertex(Format::R8G8B8A8_Unorm, 4, GL_UNSIGNED_BYTE, true, false);
    b.Vertex(Format::R8G8B8A8_Snorm, 4, GL_BYTE, true, false);
    b.Vertex(Format::R8G8B8A8_Uint, 4, GL_UNSIGNED_BYTE, false, true);
    b.Vertex(Format::R8G8B8A8_Sint, 4, GL_BYTE, false, true);
    b.Vertex(Format::R16G16_Float, 2, GL_HALF_FLOAT, false, false);
    b.Vertex(Format::R16G16_Unorm, 2, GL_UNSIGNED_SHORT, true, false);
    b.Vertex(Format::R16G16_Snorm, 2, GL_SHORT, true, false);
    b.Vertex(Format::R32_Float, 1, GL_FLOAT, false, false);
    b.Vertex(Format::R32_Uint, 1, GL_UNSIGNED_INT, false, true);
    b.Vertex(Format::R32_Sint, 1, GL_INT, false, true);
    return b.table;
}

const std::array<FormatInfo, 128>& Table()
{
    // The local static is built on the first call, and C++ guarantees that threads arriving
    // together wait for that one initialisation. Afterwards it is read without a lock.
    static const std::array<FormatInfo, 128> table = BuildTable();
    return table;
}

}  // namespace

const FormatInfo& GetFormatInfo(Format format)
{
    const auto index = static_cast<uint32_t>(format);
    const auto& table = Table();
    // A number of 128 or more falls back to entry 0, so no row may fill that entry. Numbers in
    // range but without a row return their own default entry, whose format is Unknown too.
    return index < table.size() ? table[index] : table[0];
}

uint32_t RowPitchOf(Format format, uint32_t width)
{
    const FormatInfo& info = GetFormatInfo(format);
    if (info.IsCompressed())
    {
        // Partial blocks count as whole ones: a BC1 row 5 pixels wide needs (5 + 3) / 4 = 2
        // blocks, or 16 bytes. Only width 0 makes the division give 0, and it is raised to one
        // block.
        return ((width + 3) / 4 > 0 ? (width + 3) / 4 : 1) * info.blockBytes;
    }
    // Rounds bits up to whole bytes. The product is formed in 32 bits and must fit: 16384 pixels
    // at 128 bits give 2097152 bits, or 262144 bytes.
    return (width * info.bitsPerPixel + 7) / 8;
}

// Counts rows of blocks for compressed formats, so that multiplying by RowPitchOf gives the size
// of one slice. A 5 by 5 BC1 image has 2 block rows of 16 bytes, 32 bytes in all. Height 0 gives 1
// for compressed formats but 0 for the others.
uint32_t RowCountOf(Format format, uint32_t height)
{
    const FormatInfo& info = GetFormatInfo(format);
    if (info.IsCompressed())
    {
        return (height + 3) / 4 > 0 ? (height + 3) / 4 : 1;
    }
    return height;
}

// Only these two typeless families have colour storage in the table and so need a different format
// for depth. R24G8_Typeless and R32G8X24_Typeless already map to depth-stencil storage and pass
// through unchanged.
Format DepthStorageFormat(Format format)
{
    switch (format)
    {
        case Format::R32_Typeless:
            return Format::D32_Float;
        case Format::R16_Typeless:
            return Format::D16_Unorm;
        default:
            return format;
    }
}

}  // namespace Kiv::Gpu
