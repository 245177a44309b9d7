#include "CloudCard.h"

#include <algorithm>
#include <cmath>

namespace CloudCard
{
namespace
{
struct Puff
{
    float x;
    float y;  // from the top
    float radius;
};

// Two clouds side by side, the larger on the right, their puffs biggest in the middle; every puff stays
// inside the margin.
constexpr Puff Puffs[] = {
    {70, 90, 16},  {100, 80, 26}, {140, 66, 34}, {180, 74, 28}, {215, 88, 16}, {260, 84, 20},
    {300, 62, 40}, {322, 44, 22}, {345, 56, 30}, {385, 70, 32}, {425, 82, 22}, {460, 92, 14},
};
constexpr float Top = 22.0f;    // the highest puff's crown
constexpr float Base = 100.0f;  // where the flat underside is cut
constexpr float Softness = 6.0f;

float SmoothStep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t Byte(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

std::vector<std::uint8_t> Pixels()
{
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{Width} * Height * 4);
    for (std::uint32_t row = 0; row < Height; ++row)
    {
        for (std::uint32_t column = 0; column < Width; ++column)
        {
            const float x = static_cast<float>(column) + 0.5f;
            const float y = static_cast<float>(row) + 0.5f;
            // Inside a puff by how far its rim lies beyond this texel, the outline soft over a few texels.
            float inside = -Softness;
            for (const Puff& puff : Puffs)
            {
                inside = std::max(inside, puff.radius - std::hypot(x - puff.x, y - puff.y));
            }
            const float coverage =
                SmoothStep(-1.0f, Softness, inside) * SmoothStep(Base + 1.0f, Base - 5.0f, y);
            // Lit from above: white crowns, a cool grey underside.
            const float light = 0.72f + 0.28f * SmoothStep(Base, Top, y);
            out.push_back(Byte(light));
            out.push_back(Byte(light + 0.02f));
            out.push_back(Byte(light + 0.08f));
            out.push_back(Byte(coverage));
        }
    }
    return out;
}
}  // namespace CloudCard
