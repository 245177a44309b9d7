#pragma once
// An image of an interface file, decoded once at import into a cairo surface that instances paint from.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Kiv::Vui
{
class ImageAsset
{
public:
    explicit ImageAsset(cairo_surface_t* surface) : surface(surface) {}
    ~ImageAsset() { cairo_surface_destroy(surface); }
    ImageAsset(const ImageAsset&) = delete;
    ImageAsset& operator=(const ImageAsset&) = delete;

    cairo_surface_t* Surface() const { return surface; }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }

private:
    cairo_surface_t* surface;
};

// Decodes base64 text holding a PNG file. The PNG's header is checked before decoding: no side may exceed
// maxSide. Null with a message on any failure.
std::shared_ptr<ImageAsset> DecodeBase64Png(std::string_view base64, std::size_t maxSide, std::string& error);
}  // namespace Kiv::Vui
