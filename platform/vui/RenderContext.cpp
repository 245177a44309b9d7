/*
 * Keeps a cairo image of the interface and redraws it only when a frame differs from the one
 * before. BeginFrame decides whether the frame may repeat, Draw compares each draw with the one at
 * the same position in `previous`, and EndFrame settles the result and hands out the pixels. At
 * the first difference the surface is cleared and the draws recorded so far are caught up on. The
 * returned pixels belong to the surface, so they are good only until the next frame begins.
 */
#include "platform/vui/RenderContext.h"

#include <cairo.h>

#include "platform/vui/ArtboardContent.h"
#include "platform/vui/Color.h"

namespace Kiv::Vui
{
RenderContext::RenderContext() : renderer(*this) {}

RenderContext::~RenderContext()
{
    if (cr != nullptr)
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

void RenderContext::BeginFrame(std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t newClearColor)
{
    if (frameOpen && rasterizedThisFrame)
    {
        surfaceValid = false;  // a frame that never ended left a partly drawn image
    }
    frameOpen = true;
    rasterizedThisFrame = false;
    entries.clear();
    if (newWidth != width || newHeight != height)
    {
        if (cr != nullptr)
        {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            cr = nullptr;
            surface = nullptr;
        }
        width = newWidth;
        height = newHeight;
        surfaceValid = false;
        previous.clear();
        if (width > 0 && height > 0)
        {
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                 static_cast<int>(height));
            cr = cairo_create(surface);
            // A failed surface yields a context in an error state, so this one check covers both
            // calls.
            if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            {
                // Out of memory for the image: the frame stays empty.
                cairo_destroy(cr);
                cairo_surface_destroy(surface);
                cr = nullptr;
                surface = nullptr;
            }
        }
    }
    // A new clear colour rules out repeating even if the draws are equal, since the background
    // shows between them.
    repeating = surfaceValid && newClearColor == clearColor;
    clearColor = newClearColor;
    if (!repeating)
    {
        Clear();
    }
}

void RenderContext::Clear()
{
    if (cr == nullptr)
    {
        return;
    }
    rasterizedThisFrame = true;
    const double alpha = ColorAlpha(clearColor) / 255.0;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // SOURCE replaces the pixels, alpha included. The default operator would blend a translucent
    // clear colour over the old image.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ColorRed(clearColor) / 255.0, ColorGreen(clearColor) / 255.0,
                          ColorBlue(clearColor) / 255.0, alpha);
    cairo_paint(cr);
    cairo_restore(cr);
}

void RenderContext::Rasterize(const Entry& entry)
{
    if (cr != nullptr)
    {
        entry.content->Paint(cr, entry.transform);
    }
}

void RenderContext::StopRepeating()
{
    repeating = false;
    Clear();
    for (const Entry& entry : entries)
    {
        Rasterize(entry);
    }
}

void RenderContext::Draw(const std::shared_ptr<ArtboardContent>& content, const Transform2D& transform)
{
    if (!frameOpen || cr == nullptr || !transform.IsInvertible())
    {
        return;
    }
    Entry entry{content, content->Revision(), transform};
    if (repeating)
    {
        // The count of draws so far is the index of this one. If the previous frame had 3 draws, a
        // fourth has index 3, finds no partner and ends the repeating.
        if (entries.size() < previous.size() && previous[entries.size()] == entry)
        {
            entries.push_back(std::move(entry));  // the surface already shows it
            return;
        }
        // Runs before this entry is recorded, so the entry is rasterised once, below.
        StopRepeating();
    }
    Rasterize(entry);
    entries.push_back(std::move(entry));
}

RenderContext::Image RenderContext::EndFrame()
{
    if (!frameOpen)
    {
        return {};
    }
    frameOpen = false;
    if (cr == nullptr)
    {
        entries.clear();
        return {};
    }
    if (repeating && entries.size() != previous.size())
    {
        StopRepeating();  // fewer draws than before: what is left must be drawn afresh
    }
    // Read after the check above, which may have ended the repeating.
    const bool changed = !repeating;
    previous.swap(entries);
    entries.clear();
    surfaceValid = true;
    if (rasterizedThisFrame)
    {
        ++rasterizedFrames;
    }
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    Image image;
    image.pixels = cairo_image_surface_get_data(surface);
    image.width = width;
    image.height = height;
    image.stride = static_cast<std::uint32_t>(cairo_image_surface_get_stride(surface));
    image.changed = changed;
    return image;
}
}  // namespace Kiv::Vui
