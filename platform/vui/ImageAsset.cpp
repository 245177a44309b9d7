/*
 * Turns base64 text into a PNG image that is ready to paint from. The text becomes a byte vector,
 * the signature and the size are read directly from those bytes, and cairo then pulls the same
 * bytes through ReadPng to decode the pixels. Each step runs only if the one before it succeeded,
 * and a failing step fills the error text and ends with null.
 */
#include "platform/vui/ImageAsset.h"

#include <cstring>
#include <vector>

namespace Kiv::Vui
{
namespace
{
int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    if (c == '+')
    {
        return 62;
    }
    if (c == '/')
    {
        return 63;
    }
    return -1;
}

// Padding is optional: "QQ" and "QQ==" both give the single byte 0x41. Whitespace and line breaks
// count as foreign characters. On failure out may already hold the bytes decoded so far.
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out)
{
    out.clear();
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t padding = 0;
    for (const char c : text)
    {
        if (c == '=')
        {
            ++padding;
            continue;
        }
        const int digit = Base64Digit(c);
        if (digit < 0 || padding > 0)
        {
            return false;  // a foreign character, or data after the padding
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        // Four digits of 6 bits fill 24 bits, and the casts cut out one byte each: "TWFu" gives
        // 0x4D, 0x61, 0x6E.
        if (++count == 4)
        {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover digit carries 6 bits, too few for a byte.
    if (count == 1 || padding > 2)
    {
        return false;
    }
    // Two leftover digits hold 12 bits, of which the low 4 are dropped; three hold 18, of which
    // the low 2 are dropped.
    if (count == 2)
    {
        out.push_back(static_cast<std::uint8_t>(bits >> 4));
    }
    else if (count == 3)
    {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return true;
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

struct PngStream
{
    const std::vector<std::uint8_t>* bytes;
    std::size_t position;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* stream = static_cast<PngStream*>(closure);
    // The position advances only after this check, so it never passes the size and the subtraction
    // cannot wrap.
    if (stream->bytes->size() - stream->position < length)
    {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, stream->bytes->data() + stream->position, length);
    stream->position += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::shared_ptr<ImageAsset> DecodeBase64Png(std::string_view base64, std::size_t maxSide, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!DecodeBase64(base64, bytes))
    {
        error = "is not base64";
        return nullptr;
    }
    // Signature, then the IHDR chunk: length, type, width, height.
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 24 bytes are 8 of signature plus four fields of 4, so the size test must come first: the
    // reads below reach offset 23.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), Signature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    {
        error = "is not a PNG file";
        return nullptr;
    }
    const std::uint32_t width = BigEndian32(bytes.data() + 16);
    const std::uint32_t height = BigEndian32(bytes.data() + 20);
    if (width == 0 || height == 0 || width > maxSide || height > maxSide)
    {
        error = "PNG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels (at most " +
                std::to_string(maxSide) + " per side)";
        return nullptr;
    }
    PngStream stream{&bytes, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadPng, &stream);
    // Cairo reports failure through a surface in an error state, not a null pointer, and that
    // surface has to be destroyed too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        error =
            std::string("PNG cannot be decoded: ") + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The asset takes over the surface and destroys it in its destructor.
    return std::make_shared<ImageAsset>(surface);
}
}  // namespace Kiv::Vui
