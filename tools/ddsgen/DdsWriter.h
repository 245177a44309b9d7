#pragma once
// Writes DDS files: the 4-byte magic, the 124-byte header and, for DXGI formats, the 20-byte extension
// header, followed by the caller's data. Every field can be set, so tests can also write broken files.
#include <cstdint>
#include <string>
#include <vector>

namespace DdsWriter
{

constexpr std::uint32_t FourCC(const char (&code)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3])) << 24);
}

constexpr std::uint32_t PixelFlagAlpha = 0x2;
constexpr std::uint32_t PixelFlagFourCC = 0x4;
constexpr std::uint32_t PixelFlagRgb = 0x40;
constexpr std::uint32_t PixelFlagLuminance = 0x20000;
constexpr std::uint32_t PixelFlagBumpDuDv = 0x80000;
constexpr std::uint32_t HeaderFlagMipCount = 0x20000;
constexpr std::uint32_t HeaderFlagVolume = 0x800000;
constexpr std::uint32_t CapsComplex = 0x8;
constexpr std::uint32_t CapsMipmap = 0x400000;
constexpr std::uint32_t Caps2Cubemap = 0x200;
constexpr std::uint32_t Caps2AllFaces = 0xFE00;

struct Description
{
    std::uint32_t magic = 0x20534444;
    std::uint32_t headerSize = 124;
    std::uint32_t headerFlags = 0x1007;  // caps, height, width, pixel format
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 0;
    std::uint32_t mipCount = 1;
    std::uint32_t pixelFormatSize = 32;
    std::uint32_t pixelFlags = PixelFlagRgb;
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 32;
    std::uint32_t masks[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};  // r, g, b, a
    std::uint32_t caps = 0x1000;
    std::uint32_t caps2 = 0;
    // Extension header, written when fourCC is "DX10".
    std::uint32_t dxgiFormat = 0;
    std::uint32_t resourceDimension = 3;
    std::uint32_t miscFlag = 0;
    std::uint32_t arraySize = 1;
    std::uint32_t miscFlags2 = 0;
};

// A description whose pixel format is the extension header's DXGI format.
Description Dx10(std::uint32_t dxgiFormat, std::uint32_t width, std::uint32_t height);
// A legacy description of 32-bit RGBA8 pixels.
Description Rgba8(std::uint32_t width, std::uint32_t height);

std::vector<std::uint8_t> Build(const Description& description, const std::vector<std::uint8_t>& data);
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace DdsWriter
