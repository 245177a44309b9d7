// The part of the baked shadow grid that a level's casters cover: which texels it keeps, and that a world
// point lands on the same texel of the fitted map as on the whole grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "engine/render/BakedShadowRegion.h"

using CommonUtilities::Matrix4x4f;
using CommonUtilities::Vector4;

namespace
{

constexpr std::uint32_t Grid = 1024;
constexpr std::uint32_t Margin = BakedShadowRegion::Margin;

// Clip space is world / 128 in x and y (exact in floats): the grid spans -128 to 128, 8 texels a unit.
Matrix4x4f WorldToClip()
{
    return Matrix4x4f::CreateScale({1.0f / 128.0f, 1.0f / 128.0f, 0.001f});
}

Mesh::Bounds Box(float x0, float y0, float x1, float y1)
{
    Mesh::Bounds bounds;
    bounds.min[0] = x0;
    bounds.min[1] = y0;
    bounds.min[2] = -1.0f;
    bounds.max[0] = x1;
    bounds.max[1] = y1;
    bounds.max[2] = 1.0f;
    return bounds;
}

// The texel of the whole grid and of the fitted map under a world point (x right, y down).
struct Texel
{
    float x;
    float y;
};

Texel GridTexel(float x, float y)
{
    const Vector4<float> clip = Vector4<float>(x, y, 0.0f, 1.0f) * WorldToClip();
    return {(clip.x * 0.5f + 0.5f) * Grid, (0.5f - clip.y * 0.5f) * Grid};
}

Texel RegionTexel(const BakedShadowRegion& region, float x, float y)
{
    const Vector4<float> clip = Vector4<float>(x, y, 0.0f, 1.0f) * WorldToClip() * region.ClipToRegion();
    return {(clip.x * 0.5f + 0.5f) * static_cast<float>(region.Width()),
            (0.5f - clip.y * 0.5f) * static_cast<float>(region.Height())};
}

TEST(BakedShadowRegion, KeepsTheCastersTexelsWithAMargin)
{
    BakedShadowRegion region(Grid);
    EXPECT_TRUE(region.IsEmpty());
    // x -16..16 is grid texels 448..576; y 32..48 is rows 320..384 (rows run downwards).
    region.Include(Box(-16.0f, 32.0f, 16.0f, 48.0f), WorldToClip());
    EXPECT_EQ(region.Left(), 448u - Margin);
    EXPECT_EQ(region.Top(), 320u - Margin);
    EXPECT_EQ(region.Width(), 128u + 2 * Margin);
    EXPECT_EQ(region.Height(), 64u + 2 * Margin);
    // A second caster widens it, moved by its own world transform: x 63..65, y -33..-31.
    region.Include(Box(-1.0f, -1.0f, 1.0f, 1.0f),
                   Matrix4x4f::CreateTranslation({64.0f, -32.0f, 0.0f}) * WorldToClip());
    EXPECT_EQ(region.Left(), 448u - Margin);
    EXPECT_EQ(region.Top(), 320u - Margin);
    EXPECT_EQ(region.Left() + region.Width(), 772u + Margin);
    EXPECT_EQ(region.Top() + region.Height(), 644u + Margin);
}

TEST(BakedShadowRegion, AWorldPointFallsOnTheSameTexelAsOnTheWholeGrid)
{
    BakedShadowRegion region(Grid);
    region.Include(Box(-37.3f, 12.9f, 5.2f, 61.7f), WorldToClip());
    for (const auto& [x, y] : {std::pair(-37.3f, 12.9f), std::pair(5.2f, 61.7f), std::pair(0.0f, 30.0f),
                               std::pair(-20.05f, 44.44f)})
    {
        const Texel whole = GridTexel(x, y);
        const Texel fitted = RegionTexel(region, x, y);
        EXPECT_NEAR(fitted.x, whole.x - static_cast<float>(region.Left()), 1e-2f) << x << ", " << y;
        EXPECT_NEAR(fitted.y, whole.y - static_cast<float>(region.Top()), 1e-2f) << x << ", " << y;
        EXPECT_GE(fitted.x, static_cast<float>(Margin));
        EXPECT_LE(fitted.x, static_cast<float>(region.Width() - Margin));
    }
}

TEST(BakedShadowRegion, StaysInsideTheGrid)
{
    struct Case
    {
        const char* what;
        Mesh::Bounds box;
        bool everything;
        std::uint32_t left, top, width, height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"beyond the left and top edges", Box(-500.0f, 32.0f, -120.0f, 512.0f), false, 0, 0, 32 + Margin,
         384 + Margin},
        {"wholly outside", Box(200.0f, 200.0f, 300.0f, 300.0f), false, 0, 0, 0, 0},
        {"a caster without known bounds", Box(0.0f, 0.0f, 1.0f, 1.0f), true, 0, 0, Grid, Grid},
        {"bounds that are not numbers", Box(nan, 0.0f, 1.0f, 1.0f), false, 0, 0, Grid, Grid},
    };
    for (const Case& c : cases)
    {
        BakedShadowRegion region(Grid);
        if (c.everything)
        {
            region.IncludeEverything();
        }
        else
        {
            region.Include(c.box, WorldToClip());
        }
        if (c.width == 0)
        {
            EXPECT_TRUE(region.IsEmpty()) << c.what;
            EXPECT_EQ(region.ClipToRegion(), Matrix4x4f()) << c.what;
            continue;
        }
        EXPECT_EQ(region.Left(), c.left) << c.what;
        EXPECT_EQ(region.Top(), c.top) << c.what;
        EXPECT_EQ(region.Width(), c.width) << c.what;
        EXPECT_EQ(region.Height(), c.height) << c.what;
    }
    // The whole grid maps clip space onto itself.
    BakedShadowRegion whole(Grid);
    whole.IncludeEverything();
    const Matrix4x4f identity = whole.ClipToRegion();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(identity[static_cast<std::size_t>(i)], Matrix4x4f()[static_cast<std::size_t>(i)], 1e-6f);
    }
}

}  // namespace
