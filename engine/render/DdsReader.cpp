/*
 * Turns a DDS file held in memory into a GPU texture and shader view. LoadFromMemory checks the
 * signature and sizes, CreateTexture decodes the header into a layout, FillInitData adds one entry
 * per kept level, and CreateResources hands the layout to the device. Formats travel as DXGI
 * numbers throughout. The entries point into the caller's bytes rather than copying them, so those
 * bytes must outlive the call to CreateResources. If the device refuses and the caller set no size
 * limit, the load is tried once more without the largest levels.
 */
#include "engine/render/DdsReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gpu/Device.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Views.h"

namespace
{

constexpr std::uint32_t DdsMagic = 0x20534444;  // "DDS "
constexpr std::size_t HeaderEnd = 128;          // magic + 124-byte header
constexpr std::size_t Dx10HeaderEnd = 148;      // + 20-byte extension header

constexpr std::uint32_t PfAlpha = 0x2;
constexpr std::uint32_t PfFourCC = 0x4;
constexpr std::uint32_t PfRgb = 0x40;
constexpr std::uint32_t PfLuminance = 0x20000;
constexpr std::uint32_t PfBumpDuDv = 0x80000;

constexpr std::uint32_t HeaderFlagHeight = 0x2;
constexpr std::uint32_t HeaderFlagVolume = 0x800000;
constexpr std::uint32_t Caps2Cubemap = 0x200;
// The cubemap bit 0x200 together with the six face bits 0x400 to 0x8000.
constexpr std::uint32_t Caps2AllFaces = 0xFE00;
constexpr std::uint32_t Dx10MiscCube = 0x4;

constexpr std::uint32_t DimTexture1D = 2;
constexpr std::uint32_t DimTexture2D = 3;
constexpr std::uint32_t DimTexture3D = 4;

// A full chain from 16384 down to 1 has 15 levels.
constexpr std::uint32_t MaxMips = 15;
constexpr std::uint32_t MaxArray = 2048;
constexpr std::uint32_t Max1D2D = 16384;
constexpr std::uint32_t Max3D = 2048;

// The first character lands in the lowest byte, matching a little-endian read: DXT1 becomes
// 0x31545844. Going through uint8_t keeps a negative char from spreading its sign bits.
constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// Copies the bytes because the offset need not be aligned for a direct 32-bit read. It checks no
// bounds and uses the machine's byte order, which must be little-endian to match the file.
std::uint32_t ReadU32(const std::uint8_t* data, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, data + offset, sizeof(v));
    return v;
}

// The fields after dx10 belong to the extension header and stay zero for files without one.
struct Header
{
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t depth = 0;
    std::uint32_t mipCount = 0;
    DdsReader::PixelFormat pixelFormat;
    std::uint32_t caps2 = 0;
    bool dx10 = false;
    std::uint32_t dxgiFormat = 0;
    std::uint32_t resourceDimension = 0;
    std::uint32_t miscFlag = 0;
    std::uint32_t arraySize = 0;
    std::uint32_t miscFlags2 = 0;
};

// Reads the fixed headers; the caller has checked that `size` covers them.
Header ReadHeader(const std::uint8_t* data, std::size_t size)
{
    Header h;
    // Offsets count from the start of the file, so they include the four magic bytes.
    h.size = ReadU32(data, 4);
    h.flags = ReadU32(data, 8);
    h.height = ReadU32(data, 12);
    h.width = ReadU32(data, 16);
    h.depth = ReadU32(data, 24);
    h.mipCount = ReadU32(data, 28);
    h.pixelFormat.size = ReadU32(data, 76);
    h.pixelFormat.flags = ReadU32(data, 80);
    h.pixelFormat.fourCC = ReadU32(data, 84);
    h.pixelFormat.bitCount = ReadU32(data, 88);
    h.pixelFormat.rMask = ReadU32(data, 92);
    h.pixelFormat.gMask = ReadU32(data, 96);
    h.pixelFormat.bMask = ReadU32(data, 100);
    h.pixelFormat.aMask = ReadU32(data, 104);
    h.caps2 = ReadU32(data, 112);
    h.dx10 = (h.pixelFormat.flags & PfFourCC) != 0 && h.pixelFormat.fourCC == FourCC('D', 'X', '1', '0');
    // A file cut off inside the extension keeps dx10 set with zero fields; callers must compare
    // the size with Dx10HeaderEnd before trusting them.
    if (h.dx10 && size >= Dx10HeaderEnd)
    {
        h.dxgiFormat = ReadU32(data, 128);
        h.resourceDimension = ReadU32(data, 132);
        h.miscFlag = ReadU32(data, 136);
        h.arraySize = ReadU32(data, 140);
        h.miscFlags2 = ReadU32(data, 144);
    }
    return h;
}

// BC1 and BC4, which pack 4x4 texels into 8 bytes.
bool IsBlock8(std::uint32_t f)
{
    return (f >= 70 && f <= 72) || (f >= 79 && f <= 81);
}

// BC2, BC3, BC5, BC6H and BC7, at 16 bytes per 4x4 block.
bool IsBlock16(std::uint32_t f)
{
    return (f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99);
}

// Device results without a case of their own collapse into Fail.
HRESULT FromGpu(Kiv::Gpu::Result result)
{
    switch (result)
    {
        case Kiv::Gpu::Result::Ok:
            return HResult::Ok;
        case Kiv::Gpu::Result::InvalidArgument:
            return HResult::InvalidArg;
        case Kiv::Gpu::Result::UnsupportedFormat:
            return HResult::NotSupported;
        case Kiv::Gpu::Result::OutOfMemory:
            return HResult::OutOfMemory;
        default:
            return HResult::Fail;
    }
}

// Walks the data into subresource entries, skipping top levels larger than maxSize. Fills the size of the
// first kept level and the number of kept levels.
HRESULT FillInitData(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t mipCount,
                     std::uint32_t arraySize, std::uint32_t format, std::size_t maxSize,
                     const std::uint8_t* bits, std::size_t bitSize, DdsReader::Layout* out)
{
    // The retry in LoadFromMemory passes the same layout again, so entries from the first attempt
    // must go.
    out->subresources.clear();
    std::uint32_t keptWidth = 0;
    std::uint32_t keptHeight = 0;
    std::uint32_t keptDepth = 0;
    std::uint32_t skipped = 0;
    std::size_t offset = 0;
    // The file stores the whole mip chain of one array item or cube face before the next item
    // begins.
    for (std::uint32_t item = 0; item < arraySize; ++item)
    {
        std::uint32_t w = width;
        std::uint32_t hh = height;
        std::uint32_t d = depth;
        for (std::uint32_t mip = 0; mip < mipCount; ++mip)
        {
            DdsReader::Surface surface;
            const HRESULT hr = DdsReader::SurfaceSize(w, hh, format, &surface);
            if (Failed(hr))
            {
                return hr;
            }
            // The pitches below are 32-bit fields, so larger values would be cut short.
            if (surface.rowBytes > 0xFFFFFFFFull || surface.byteSize > 0xFFFFFFFFull)
            {
                return HResult::ArithmeticOverflow;
            }
            // Cannot overflow 64 bits, as both factors are now below 2^32.
            const std::uint64_t levelBytes = surface.byteSize * d;
            // Comparing with what remains avoids an overflowing sum; the offset never passes
            // bitSize, so the subtraction cannot wrap.
            if (levelBytes > bitSize - offset)
            {
                return HResult::HandleEof;
            }
            const bool fits = maxSize == 0 || (w <= maxSize && hh <= maxSize && d <= maxSize);
            // A texture with a single level is kept whatever its size, since there is no smaller
            // one to use instead.
            if (mipCount <= 1 || fits)
            {
                // Zero marks that no level has been kept yet; CreateTexture has already refused
                // zero sizes, so a kept width is at least 1.
                if (keptWidth == 0)
                {
                    keptWidth = w;
                    keptHeight = hh;
                    keptDepth = d;
                }
                Kiv::Gpu::SubresourceData entry;
                entry.data = bits + offset;
                entry.rowPitch = static_cast<std::uint32_t>(surface.rowBytes);
                entry.slicePitch = static_cast<std::uint32_t>(surface.byteSize);
                out->subresources.push_back(entry);
            }
            else if (item == 0)
            {
                // Counted for the first item only, because mipLevels is per item and each item
                // drops the same levels.
                ++skipped;
            }
            // Skipped levels still take up space in the file, so the offset moves past them too.
            offset += static_cast<std::size_t>(levelBytes);
            // Each side halves, rounding down, and stops at 1: 8x2 is followed by 4x1, 2x1 and
            // 1x1.
            w = std::max(1u, w / 2);
            hh = std::max(1u, hh / 2);
            d = std::max(1u, d / 2);
        }
    }
    // Reached when even the smallest stored level exceeds maxSize.
    if (out->subresources.empty())
    {
        return HResult::Fail;
    }
    out->desc.width = keptWidth;
    out->desc.height = keptHeight;
    out->desc.depth = keptDepth;
    // A 4096 square with 13 levels and a limit of 2048 skips one and reports 12.
    out->desc.mipLevels = mipCount - skipped;
    return HResult::Ok;
}

}  // namespace

// Gives a readable reason followed by the code in hex; results not listed keep the general word.
std::string DdsReader::Describe(HRESULT result)
{
    const char* words = "refused";
    switch (result)
    {
        case HResult::Ok:
            words = "read";
            break;
        case HResult::Fail:
            words = "not a DDS file, or shorter than its header";
            break;
        case HResult::HandleEof:
            words = "its texels end before the sizes in its header say";
            break;
        case HResult::InvalidData:
            words = "its header holds sizes no texture can have";
            break;
        case HResult::InvalidArg:
            words = "its format does not fit its sizes";
            break;
        case HResult::NotSupported:
            words = "a format or layout this reader does not read";
            break;
        case HResult::ArithmeticOverflow:
            words = "its sizes overflow";
            break;
        case HResult::OutOfMemory:
            words = "too large for memory";
            break;
        default:
            break;
    }
    // The text takes ten characters and a terminator.
    char number[16];
    std::snprintf(number, sizeof(number), "0x%08X", static_cast<std::uint32_t>(result));
    return std::string(words) + " (" + number + ")";
}

// Average bits per texel for a DXGI format number, or 0 when unknown. Format 130 also gives 0, so
// CreateTexture and SurfaceSize handle it before they ask here.
std::uint32_t DdsReader::FormatBits(std::uint32_t f)
{
    if (f >= 1 && f <= 4)
        return 128;
    if (f >= 5 && f <= 8)
        return 96;
    if (f >= 9 && f <= 22)
        return 64;
    if (f >= 23 && f <= 47)
        return 32;
    if (f >= 48 && f <= 59)
        return 16;
    if (f >= 60 && f <= 65)
        return 8;
    switch (f)
    {
        case 66:  // R1
            return 1;
        case 67:  // R9G9B9E5
        case 68:
        case 69:
            return 32;
        case 85:
        case 86:
            return 16;
        case 100:  // AYUV
        case 101:  // Y410
        case 107:  // YUY2
            return 32;
        case 102:  // Y416
        case 108:  // Y210
        case 109:  // Y216
            return 64;
        // Averages for 8-bit video formats: 8 bits of luma per pixel plus a share of the chroma
        // worth 4.
        case 103:  // NV12
        case 106:  // 420_OPAQUE
        case 110:  // NV11
            return 12;
        case 104:  // P010
        case 105:  // P016
            return 24;
        case 111:  // AI44
        case 112:  // IA44
        case 113:  // P8
            return 8;
        case 114:  // A8P8
        case 115:  // B4G4R4A4
            return 16;
        default:
            break;
    }
    // One block spreads 64 bits over 16 texels, hence 4 bits each; the larger blocks give 8.
    if (IsBlock8(f))
        return 4;
    if (IsBlock16(f))
        return 8;
    if (f >= 87 && f <= 93)
        return 32;
    return 0;
}

HRESULT DdsReader::SurfaceSize(std::uint32_t width, std::uint32_t height, std::uint32_t format, Surface* out)
{
    *out = Surface{};
    // Widened so that the products below do not overflow in 32 bits.
    const std::uint64_t w = width;
    const std::uint64_t h = height;
    std::uint64_t rowBytes = 0;
    std::uint64_t rows = 0;
    std::uint64_t bytes = 0;
    bool planar = false;
    if (IsBlock8(format) || IsBlock16(format))
    {
        const std::uint64_t blockBytes = IsBlock8(format) ? 8 : 16;
        // Partial blocks count as whole ones: a width of 5 needs 2 blocks, so 16 bytes per row
        // with 8-byte blocks. The row count is in blocks too, not in texels.
        rowBytes = std::max<std::uint64_t>(1, (w + 3) / 4) * blockBytes;
        rows = std::max<std::uint64_t>(1, (h + 3) / 4);
    }
    else if (format == 68 || format == 69 || format == 107)
    {
        // Two neighbouring pixels share four bytes, so an odd width rounds up: 3 pixels take 8
        // bytes.
        rowBytes = ((w + 1) / 2) * 4;
        rows = h;
    }
    else if (format == 108 || format == 109)
    {
        rowBytes = ((w + 1) / 2) * 8;
        rows = h;
    }
    else if (format == 110)
    {
        // Chroma is given as many rows as luma. An 8x4 surface therefore takes 8 rows of 8 bytes,
        // 64 in all, more than the 48 that 12 bits per pixel would suggest.
        rowBytes = ((w + 3) / 4) * 4;
        rows = h * 2;
    }
    else if (format == 103 || format == 106 || format == 130 || format == 104 || format == 105)
    {
        // Chroma rows each serve two luma rows, so an odd height is refused; this also hits
        // smaller mip levels that halve to an odd height.
        if ((format != 130) && (height % 2) != 0)
        {
            return HResult::InvalidArg;
        }
        rowBytes = ((w + 1) / 2) * ((format == 104 || format == 105) ? 4 : 2);
        // The full-height plane plus half as much again. Format 103 at 4x4 has 4-byte rows, so 16
        // + 8 = 24 bytes in 6 rows.
        bytes = rowBytes * h + (rowBytes * h + 1) / 2;
        rows = h + (h + 1) / 2;
        planar = true;
    }
    else
    {
        const std::uint32_t bits = FormatBits(format);
        if (bits == 0)
        {
            return HResult::InvalidArg;
        }
        // Rounds up to whole bytes: 10 pixels at 1 bit take 2 bytes.
        rowBytes = (w * bits + 7) / 8;
        rows = h;
    }
    if (!planar)
    {
        bytes = rowBytes * rows;
    }
    out->rowBytes = rowBytes;
    out->rowCount = rows;
    out->byteSize = bytes;
    return HResult::Ok;
}

// Maps the older header's pixel format to a DXGI number, with 0 for no match. The flags are tested
// in a fixed order and the first one set decides, so an RGB header with unknown masks does not
// fall through to the later groups.
std::uint32_t DdsReader::FormatFromPixelFormat(const PixelFormat& pf)
{
    // All four masks must agree exactly; the channel order is told apart by them alone.
    const auto is = [&pf](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
    { return pf.rMask == r && pf.gMask == g && pf.bMask == b && pf.aMask == a; };
    if (pf.flags & PfRgb)
    {
        switch (pf.bitCount)
        {
            case 32:
                if (is(0xFF, 0xFF00, 0xFF0000, 0xFF000000))
                    return 28;
                if (is(0xFFFF, 0xFFFF0000, 0, 0))
                    return 35;
                if (is(0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000))
                    return 24;
                // Red sits in the third byte here, which makes it the BGRA layout, while format 28
                // above has red in the lowest byte.
                if (is(0xFF0000, 0xFF00, 0xFF, 0xFF000000))
                    return 87;
                if (is(0xFF0000, 0xFF00, 0xFF, 0))
                    return 88;
                if (is(0xFFFFFFFF, 0, 0, 0))
                    return 41;
                return 0;
            case 16:
                if (is(0x7C00, 0x3E0, 0x1F, 0x8000))
                    return 86;
                if (is(0xF800, 0x7E0, 0x1F, 0))
                    return 85;
                if (is(0xF00, 0xF0, 0xF, 0xF000))
                    return 115;
                if (is(0xFF, 0, 0, 0xFF00))
                    return 49;
                if (is(0xFFFF, 0, 0, 0))
                    return 56;
                return 0;
            case 8:
                if (is(0xFF, 0, 0, 0))
                    return 61;
                return 0;
            default:
                return 0;
        }
    }
    if (pf.flags & PfLuminance)
    {
        if (pf.bitCount == 8)
        {
            if (is(0xFF, 0, 0, 0))
                return 61;
            // An alpha mask of 0xFF00 needs a second byte, so a header that claims 8 bits with it
            // still maps to the two-byte format, just as the 16-bit case does.
            if (is(0xFF, 0, 0, 0xFF00))
                return 49;
        }
        if (pf.bitCount == 16)
        {
            if (is(0xFFFF, 0, 0, 0))
                return 56;
            if (is(0xFF, 0, 0, 0xFF00))
                return 49;
        }
        return 0;
    }
    if (pf.flags & PfAlpha)
    {
        return pf.bitCount == 8 ? 65 : 0;
    }
    // Bump data holds signed values, so the same masks that gave format 28 above give the signed
    // format 31 here.
    if (pf.flags & PfBumpDuDv)
    {
        if (pf.bitCount == 16 && is(0xFF, 0xFF00, 0, 0))
            return 51;
        if (pf.bitCount == 32 && is(0xFF, 0xFF00, 0xFF0000, 0xFF000000))
            return 31;
        if (pf.bitCount == 32 && is(0xFFFF, 0xFFFF0000, 0, 0))
            return 37;
        return 0;
    }
    if (pf.flags & PfFourCC)
    {
        struct Code
        {
            std::uint32_t code;
            std::uint32_t format;
        };
        // DXT2 shares a format with DXT3, and DXT4 with DXT5; the premultiplied alpha that sets
        // them apart is reported by AlphaModeOf. The DX10 code is absent because CreateTexture
        // reads that format from the extension header.
        static constexpr Code codes[] = {
            {FourCC('D', 'X', 'T', '1'), 71},
            {FourCC('D', 'X', 'T', '2'), 74},
            {FourCC('D', 'X', 'T', '3'), 74},
            {FourCC('D', 'X', 'T', '4'), 77},
            {FourCC('D', 'X', 'T', '5'), 77},
            {FourCC('A', 'T', 'I', '1'), 80},
            {FourCC('B', 'C', '4', 'U'), 80},
            {FourCC('B', 'C', '4', 'S'), 81},
            {FourCC('A', 'T', 'I', '2'), 83},
            {FourCC('B', 'C', '5', 'U'), 83},
            {FourCC('B', 'C', '5', 'S'), 84},
            {FourCC('R', 'G', 'B', 'G'), 68},
            {FourCC('G', 'R', 'G', 'B'), 69},
            {FourCC('Y', 'U', 'Y', '2'), 107},
            {36, 11},
            {110, 13},
            {111, 54},
            {112, 34},
            {113, 10},
            {114, 41},
            {115, 16},
            {116, 2},
        };
        for (const Code& c : codes)
        {
            if (c.code == pf.fourCC)
            {
                return c.format;
            }
        }
    }
    return 0;
}

DdsReader::AlphaMode DdsReader::AlphaModeOf(const std::uint8_t* data, std::size_t size)
{
    // Checked here as well as in LoadFromMemory, so the method can be called on its own.
    if (data == nullptr || size < HeaderEnd)
    {
        return AlphaMode::Unknown;
    }
    const Header h = ReadHeader(data, size);
    if (h.dx10)
    {
        if (size < Dx10HeaderEnd)
        {
            return AlphaMode::Unknown;
        }
        // Only the low three bits carry the mode; 5 to 7 have no enumerator to map to and become
        // Unknown.
        const std::uint32_t mode = h.miscFlags2 & 0x7;
        return mode <= 4 ? static_cast<AlphaMode>(mode) : AlphaMode::Unknown;
    }
    // These two codes are the only ones in the older header that state how alpha is stored.
    if ((h.pixelFormat.flags & PfFourCC) && (h.pixelFormat.fourCC == FourCC('D', 'X', 'T', '2') ||
                                             h.pixelFormat.fourCC == FourCC('D', 'X', 'T', '4')))
    {
        return AlphaMode::Premultiplied;
    }
    return AlphaMode::Unknown;
}

// Decodes and validates the header, then lets FillInitData describe the levels, all without a
// device. The magic number is not checked here; LoadFromMemory does that first. On failure the
// layout may be partly filled and must not be used.
HRESULT DdsReader::CreateTexture(const std::uint8_t* data, std::size_t size, std::size_t maxSize, Layout* out)
{
    using Kiv::Gpu::TextureDimension;
    if (data == nullptr || out == nullptr || size < HeaderEnd)
        return HResult::Fail;
    const Header h = ReadHeader(data, size);
    if (h.dx10 && size < Dx10HeaderEnd)
        return HResult::Fail;
    // The texels follow the last header present: byte 148 with the extension, byte 128 without.
    const std::size_t dataStart = h.dx10 ? Dx10HeaderEnd : HeaderEnd;
    std::uint32_t width = h.width;
    std::uint32_t height = h.height;
    std::uint32_t depth = h.depth;
    // A count of zero means the file has just the base level.
    const std::uint32_t mipCount = h.mipCount == 0 ? 1 : h.mipCount;
    std::uint32_t arraySize = 1;
    std::uint32_t format = 0;
    std::uint32_t dimension = 0;
    bool cube = false;

    if (h.dx10)
    {
        arraySize = h.arraySize;
        if (arraySize == 0)
        {
            return HResult::InvalidData;
        }
        format = h.dxgiFormat;
        // These formats share chroma between pixels, so the base size must divide evenly: by 2
        // both ways here, by 2 across for the next group and by 4 across for format 110.
        if (format >= 103 && format <= 106)
        {
            if (h.resourceDimension != DimTexture2D || (width % 2) != 0 || (height % 2) != 0)
                return HResult::NotSupported;
        }
        else if ((format >= 107 && format <= 109) || format == 130)
        {
            if ((width % 2) != 0)
                return HResult::NotSupported;
        }
        else if (format == 110)
        {
            if ((width % 4) != 0)
                return HResult::NotSupported;
        }
        else if (format >= 111 && format <= 114)
        {
            // Refused although FormatBits knows their sizes.
            return HResult::NotSupported;
        }
        else if (FormatBits(format) == 0)
        {
            return HResult::NotSupported;
        }
        dimension = h.resourceDimension;
        switch (dimension)
        {
            case DimTexture1D:
                // A 1D texture may leave the height out, but a height marked as present has to be
                // 1.
                if ((h.flags & HeaderFlagHeight) && height != 1)
                    return HResult::InvalidData;
                height = 1;
                depth = 1;
                break;
            case DimTexture2D:
                if (h.miscFlag & Dx10MiscCube)
                {
                    // Tested before the multiplication so that a huge count cannot wrap round. The
                    // product is tested again below, which leaves room for 341 cubes: 341 * 6 =
                    // 2046, while 342 * 6 = 2052 is over 2048.
                    if (arraySize > MaxArray)
                        return HResult::NotSupported;
                    arraySize *= 6;
                    cube = true;
                }
                depth = 1;
                break;
            case DimTexture3D:
                // The dimension field and the volume flag must agree before the depth is believed.
                if (!(h.flags & HeaderFlagVolume))
                    return HResult::InvalidData;
                if (arraySize > 1)
                    return HResult::NotSupported;
                break;
            default:
                return HResult::NotSupported;
        }
    }
    else
    {
        // Without the extension, format and shape have to be worked out from masks, flags and
        // caps.
        format = FormatFromPixelFormat(h.pixelFormat);
        if (format == 0)
        {
            return HResult::NotSupported;
        }
        if (h.flags & HeaderFlagVolume)
        {
            dimension = DimTexture3D;
        }
        else
        {
            if (h.caps2 & Caps2Cubemap)
            {
                // A cube with faces left out is refused, because the walk expects six full chains.
                if ((h.caps2 & Caps2AllFaces) != Caps2AllFaces)
                    return HResult::NotSupported;
                arraySize = 6;
                cube = true;
            }
            // The depth field means nothing for a flat texture and may hold anything, so it is
            // overwritten.
            depth = 1;
            dimension = DimTexture2D;
        }
    }

    if (mipCount > MaxMips)
        return HResult::NotSupported;
    switch (dimension)
    {
        case DimTexture1D:
            if (arraySize > MaxArray || width > Max1D2D)
                return HResult::NotSupported;
            break;
        case DimTexture2D:
            if (arraySize > MaxArray || width > Max1D2D || height > Max1D2D)
                return HResult::NotSupported;
            break;
        default:
            // Only 3D textures get here, as other dimensions were refused or have their own case.
            if (arraySize > 1 || width > Max3D || height > Max3D || depth > Max3D)
                return HResult::NotSupported;
            break;
    }
    // A zero size would make no level at all; the data walk below treats it as a broken header.
    if (width == 0 || height == 0 || depth == 0)
        return HResult::InvalidData;

    // Starts from defaults so a retry inherits nothing; the sizes and mip count are filled in by
    // FillInitData, which knows the first kept level.
    out->desc = Kiv::Gpu::TextureDesc{};
    out->desc.dimension = static_cast<TextureDimension>(dimension);
    out->desc.arraySize = arraySize;
    out->desc.format = static_cast<Kiv::Gpu::Format>(format);
    out->desc.usage = Kiv::Gpu::Usage::Default;
    out->desc.bindFlags = Kiv::Gpu::BindFlags::ShaderResource;
    out->desc.miscFlags = cube ? Kiv::Gpu::MiscFlags::TextureCube : 0;
    return FillInitData(width, height, depth, mipCount, arraySize, format, maxSize, data + dataStart,
                        size - dataStart, out);
}

// Creates the texture and, when asked, a view of it. Either output may be null, and the texture is
// handed over only after the view has succeeded.
HRESULT DdsReader::CreateResources(Kiv::Gpu::Device& device, const Layout& layout,
                                   std::shared_ptr<Kiv::Gpu::Texture>* texture,
                                   std::shared_ptr<Kiv::Gpu::ShaderResourceView>* view)
{
    using Kiv::Gpu::ViewDimension;
    std::shared_ptr<Kiv::Gpu::Texture> made;
    HRESULT hr = FromGpu(device.CreateTexture(layout.desc, layout.subresources.data(), &made));
    if (Failed(hr))
    {
        return hr;
    }
    if (view != nullptr)
    {
        Kiv::Gpu::ViewDesc vd;
        vd.format = layout.desc.format;
        const std::uint32_t items = layout.desc.arraySize;
        const bool cube = (layout.desc.miscFlags & Kiv::Gpu::MiscFlags::TextureCube) != 0;
        switch (layout.desc.dimension)
        {
            case Kiv::Gpu::TextureDimension::Texture1D:
                vd.dimension = items > 1 ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
                break;
            case Kiv::Gpu::TextureDimension::Texture2D:
                // arraySize counts faces for cubes, so 6 is one cube and 12 makes an array of two.
                if (cube)
                    vd.dimension = items > 6 ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
                else
                    vd.dimension = items > 1 ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
                break;
            default:
                vd.dimension = ViewDimension::Texture3D;
                break;
        }
        // Every level from the most detailed one and the whole array.
        vd.mostDetailedMip = 0;
        hr = FromGpu(device.CreateShaderResourceView(made, &vd, view));
        if (Failed(hr))
        {
            return hr;  // `made` goes with this scope: nothing half-made is left behind
        }
    }
    if (texture != nullptr)
    {
        *texture = std::move(made);
    }
    return HResult::Ok;
}

// The entry point for loading. Outputs are cleared first and filled only after everything has
// succeeded, so a failed call leaves null pointers and an Unknown alpha mode.
HRESULT DdsReader::LoadFromMemory(Kiv::Gpu::Device* device, const std::uint8_t* data, std::size_t size,
                                  std::shared_ptr<Kiv::Gpu::Texture>* texture,
                                  std::shared_ptr<Kiv::Gpu::ShaderResourceView>* view, std::size_t maxSize,
                                  AlphaMode* alphaMode)
{
    if (texture != nullptr)
        texture->reset();
    if (view != nullptr)
        view->reset();
    if (alphaMode != nullptr)
        *alphaMode = AlphaMode::Unknown;
    // At least one of texture and view must be wanted, or there would be nothing to return.
    if (device == nullptr || data == nullptr || (texture == nullptr && view == nullptr))
        return HResult::InvalidArg;
    if (size < HeaderEnd || size > 0xFFFFFFFFull)
        return HResult::Fail;
    // 124 and 32 are the sizes the header and its pixel format block must state for themselves.
    if (ReadU32(data, 0) != DdsMagic || ReadU32(data, 4) != 124 || ReadU32(data, 76) != 32)
        return HResult::Fail;
    const Header h = ReadHeader(data, size);
    if (h.dx10 && size < Dx10HeaderEnd)
        return HResult::Fail;

    Layout layout;
    HRESULT hr = CreateTexture(data, size, maxSize, &layout);
    if (Failed(hr))
        return hr;
    // Results stay in locals until the end, so the caller's pointers are untouched by a first
    // attempt that fails.
    std::shared_ptr<Kiv::Gpu::Texture> made;
    std::shared_ptr<Kiv::Gpu::ShaderResourceView> madeView;
    // A null is passed on for an output the caller did not ask for, which also skips making an
    // unwanted view.
    hr = CreateResources(*device, layout, texture != nullptr ? &made : nullptr,
                         view != nullptr ? &madeView : nullptr);
    // A caller's own limit is respected, and a single level leaves nothing smaller to fall back
    // on.
    if (Failed(hr) && maxSize == 0 && layout.desc.mipLevels > 1)
    {
        // Retry without the top levels the device cannot hold (feature level 11_0 limits).
        const bool volume = layout.desc.dimension == Kiv::Gpu::TextureDimension::Texture3D;
        const std::size_t limit = volume ? 2048 : 8192;
        // Rebuilds the whole layout under the limit: a 16384 square with 15 levels loses its top
        // one and starts at 8192 with 14.
        hr = CreateTexture(data, size, limit, &layout);
        if (Failed(hr))
            return hr;
        hr = CreateResources(*device, layout, texture != nullptr ? &made : nullptr,
                             view != nullptr ? &madeView : nullptr);
    }
    if (Failed(hr))
        return hr;
    if (texture != nullptr)
        *texture = std::move(made);
    if (view != nullptr)
        *view = std::move(madeView);
    // Read from the original header, as the layout does not carry the alpha mode.
    if (alphaMode != nullptr)
        *alphaMode = AlphaModeOf(data, size);
    return HResult::Ok;
}
