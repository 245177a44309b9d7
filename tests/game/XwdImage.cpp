/*
 * Turns the bytes of an X window dump into packed RGBA rows. ReadXwd loads the whole file, decodes
 * the header words with BigEndian and checks them against the file's length, then rebuilds each
 * pixel as one integer, which Channel splits by the header's colour masks. The caller's image
 * stays untouched until the checks pass.
 */
#include "XwdImage.h"

#include <array>
#include <bit>
#include <fstream>
#include <iterator>

namespace
{
// The file header: 25 big-endian 32-bit words, then the window name up to the header's size.
enum Field
{
    // Positions count words, not bytes: BytesPerLine, word 12, starts at byte 48.
    HeaderSize = 0,
    FileVersion = 1,
    PixmapFormat = 2,
    Width = 4,
    Height = 5,
    ByteOrder = 7,
    BitsPerPixel = 11,
    BytesPerLine = 12,
    RedMask = 14,
    GreenMask = 15,
    BlueMask = 16,
    ColorCount = 19,
    FieldCount = 25,
};

std::uint32_t BigEndian(const unsigned char* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    // An empty mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined.
    if (mask == 0)
    {
        return 0;
    }
    // Mask 0xFF00 on pixel 0x123456 leaves 0x3400, shifted down by 8 to 0x34. A mask narrower than
    // 8 bits is not stretched to the full range.
    return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
}
}  // namespace

bool ReadXwd(const std::filesystem::path& path, XwdImage& image, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives no bytes, so it ends in the length check below.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (bytes.size() < FieldCount * 4)
    {
        error = "too short for a header";
        return false;
    }
    std::array<std::uint32_t, FieldCount> header{};
    for (std::size_t i = 0; i < header.size(); ++i)
    {
        header[i] = BigEndian(bytes.data() + i * 4);
    }
    const std::uint32_t bitsPerPixel = header[BitsPerPixel];
    if (header[FileVersion] != 7 || header[PixmapFormat] != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32))
    {
        error = "not a true-colour Z-pixmap dump";
        return false;
    }
    const std::size_t colours = header[ColorCount];
    // The colour map, 12 bytes an entry, lies between the header and the pixels.
    const std::size_t pixelsAt = header[HeaderSize] + colours * 12;
    const std::size_t stride = header[BytesPerLine];
    const std::size_t width = header[Width];
    const std::size_t height = header[Height];
    if (stride < width * (bitsPerPixel / 8) || pixelsAt + stride * height > bytes.size())
    {
        error = "the pixels do not fit the file";
        return false;
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // Filling with 255 sets the alpha, since the loop writes the other three channels.
    image.rgba.assign(width * height * 4, 255);
    const bool leastSignificantFirst = header[ByteOrder] == 0;
    const std::size_t pixelBytes = bitsPerPixel / 8;
    for (std::size_t y = 0; y < height; ++y)
    {
        for (std::size_t x = 0; x < width; ++x)
        {
            const unsigned char* p = bytes.data() + pixelsAt + y * stride + x * pixelBytes;
            std::uint32_t pixel = 0;
            for (std::size_t b = 0; b < pixelBytes; ++b)
            {
                // For 24 bits, the shifts run 0, 8, 16 with the least significant byte first, and
                // 16, 8, 0 otherwise.
                const std::size_t shift = leastSignificantFirst ? b * 8 : (pixelBytes - 1 - b) * 8;
                pixel |= std::uint32_t{p[b]} << shift;
            }
            std::uint8_t* out = image.rgba.data() + (y * width + x) * 4;
            out[0] = Channel(pixel, header[RedMask]);
            out[1] = Channel(pixel, header[GreenMask]);
            out[2] = Channel(pixel, header[BlueMask]);
        }
    }
    return true;
}
