#include "engine/render/BakedShadowRegion.h"

#include <algorithm>
#include <cmath>

BakedShadowRegion::BakedShadowRegion(std::uint32_t gridSize) : grid(gridSize) {}

void BakedShadowRegion::Include(const Mesh::Bounds& bounds, const Matrix& worldToClip)
{
    for (int corner = 0; corner < 8; ++corner)
    {
        const CommonUtilities::Vector4<float> point((corner & 1) != 0 ? bounds.max[0] : bounds.min[0],
                                                    (corner & 2) != 0 ? bounds.max[1] : bounds.min[1],
                                                    (corner & 4) != 0 ? bounds.max[2] : bounds.min[2], 1.0f);
        const CommonUtilities::Vector4<float> clip = point * worldToClip;
        if (!std::isfinite(clip.x) || !std::isfinite(clip.y))
        {
            IncludeEverything();
            return;
        }
        // Clip space to the grid's texels: x from -1 on the left, y from +1 on the top row.
        const float size = static_cast<float>(grid);
        Grow((clip.x * 0.5f + 0.5f) * size, (0.5f - clip.y * 0.5f) * size);
    }
}

void BakedShadowRegion::IncludeEverything()
{
    Grow(0.0f, 0.0f);
    Grow(static_cast<float>(grid), static_cast<float>(grid));
}

void BakedShadowRegion::Grow(float x, float y)
{
    minX = any ? std::min(minX, x) : x;
    minY = any ? std::min(minY, y) : y;
    maxX = any ? std::max(maxX, x) : x;
    maxY = any ? std::max(maxY, y) : y;
    any = true;
    // Whole texels, with the margin, inside the grid; a region wholly outside it is empty.
    const auto texel = [this](float value, float offset)
    {
        const float clamped = std::clamp(value + offset, 0.0f, static_cast<float>(grid));
        return static_cast<std::uint32_t>(clamped);
    };
    const float margin = static_cast<float>(Margin);
    left = texel(std::floor(minX), -margin);
    top = texel(std::floor(minY), -margin);
    const std::uint32_t right = texel(std::ceil(maxX), margin);
    const std::uint32_t bottom = texel(std::ceil(maxY), margin);
    width = right > left ? right - left : 0;
    height = bottom > top ? bottom - top : 0;
}

BakedShadowRegion::Matrix BakedShadowRegion::ClipToRegion() const
{
    if (IsEmpty())
    {
        return Matrix();
    }
    // Grid texel t = (x + 1) / 2 * grid; region clip x' = 2 (t - left) / width - 1, so
    // x' = x * grid / width + (grid - 2 left) / width - 1, and the same downwards for y.
    const float size = static_cast<float>(grid);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    Matrix m;
    m(0, 0) = size / w;
    m(1, 1) = size / h;
    m(3, 0) = (size - 2.0f * static_cast<float>(left)) / w - 1.0f;
    m(3, 1) = 1.0f - (size - 2.0f * static_cast<float>(top)) / h;
    return m;
}
