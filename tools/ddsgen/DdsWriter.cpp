/*
 * Turns a Description and its texel data into the bytes of a DDS file and stores them on disk.
 * Dx10 and Rgba8 fill in a Description that the caller may still change; Build then writes its
 * fields as they are, without checking them against the data.
 */
#include "DdsWriter.h"

#include <cstdio>
#include <filesystem>

namespace DdsWriter
{
namespace
{

// Lowest byte first on any host: 0x20534444 becomes 44 44 53 20, the text "DDS ".
void Put(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

}  // namespace

Description Dx10(std::uint32_t dxgiFormat, std::uint32_t width, std::uint32_t height)
{
    Description d;
    d.width = width;
    d.height = height;
    d.pixelFlags = PixelFlagFourCC;
    d.fourCC = FourCC("DX10");
    d.bitCount = 0;
    d.masks[0] = d.masks[1] = d.masks[2] = d.masks[3] = 0;
    d.dxgiFormat = dxgiFormat;
    return d;
}

Description Rgba8(std::uint32_t width, std::uint32_t height)
{
    Description d;
    d.width = width;
    d.height = height;
    return d;
}

std::vector<std::uint8_t> Build(const Description& d, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out;
    // 4 bytes of magic, 124 of header and 20 of extension.
    out.reserve(148 + data.size());
    Put(out, d.magic);
    Put(out, d.headerSize);
    Put(out, d.headerFlags);
    Put(out, d.height);
    Put(out, d.width);
    Put(out, 0);  // pitch or linear size
    Put(out, d.depth);
    Put(out, d.mipCount);
    for (int i = 0; i < 11; ++i)
    {
        Put(out, 0);
    }
    Put(out, d.pixelFormatSize);
    Put(out, d.pixelFlags);
    Put(out, d.fourCC);
    Put(out, d.bitCount);
    for (std::uint32_t mask : d.masks)
    {
        Put(out, mask);
    }
    Put(out, d.caps);
    Put(out, d.caps2);
    Put(out, 0);
    Put(out, 0);
    Put(out, 0);
    // Needs both the flag and the code; otherwise the data starts at byte 128.
    if ((d.pixelFlags & PixelFlagFourCC) != 0 && d.fourCC == FourCC("DX10"))
    {
        Put(out, d.dxgiFormat);
        Put(out, d.resourceDimension);
        Put(out, d.miscFlag);
        Put(out, d.arraySize);
        Put(out, d.miscFlags2);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
    {
        std::filesystem::create_directories(parent, error);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        return false;
    }
    // An empty vector's data() may be null, so fwrite is skipped.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closes first, even after a failed write; buffered bytes may fail only here.
    return std::fclose(file) == 0 && ok;
}

}  // namespace DdsWriter
