#pragma once
// The part of the baked shadow map's texel grid that a level's shadow casters cover. The baked map spans a
// very wide box at a fixed texel size; a level's casters cover a small part of it, and everywhere else the
// map would hold the far depth, which the shadow lookups treat as lit just as they treat a point outside
// the map. So only the texels around the casters are allocated and drawn: the same texels, at the same
// depths, as the whole grid would hold there.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/render/Mesh.h"

class BakedShadowRegion
{
public:
    using Matrix = CommonUtilities::Matrix4x4<float>;

    // Texels of far depth kept around the casters, so that the filtered lookups at the region's edge read
    // what the whole grid would hold there.
    static constexpr std::uint32_t Margin = 2;

    explicit BakedShadowRegion(std::uint32_t gridSize);

    // A caster's bounds, taken by its world transform times the light's view and orthographic projection
    // to clip space.
    void Include(const Mesh::Bounds& bounds, const Matrix& worldToClip);
    // A caster whose bounds the CPU does not know (a skinned mesh): the whole grid.
    void IncludeEverything();

    bool IsEmpty() const { return width == 0 || height == 0; }
    // In texels of the grid, x to the right and y down as the texture's rows run.
    std::uint32_t Left() const { return left; }
    std::uint32_t Top() const { return top; }
    std::uint32_t Width() const { return width; }
    std::uint32_t Height() const { return height; }
    // Takes the grid's clip space to the region's: multiplied after the projection, it draws the region's
    // texels into a map of the region's size, and the lookups' matrix through it reads them back.
    Matrix ClipToRegion() const;

private:
    void Grow(float x, float y);

    std::uint32_t grid;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool any = false;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
