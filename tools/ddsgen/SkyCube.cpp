#include "SkyCube.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double Pi = 3.14159265358979323846;
// Values of `up` the filtered levels are computed at; texels interpolate between them.
constexpr std::uint32_t TableSize = 513;

std::uint8_t ToByte(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

// The vertical component of the direction through the centre of texel (x, y) (rows top first) of a face
// of the given size, faces in file order +x, -x, +y, -y, +z, -z.
float UpOfTexel(std::uint32_t face, std::uint32_t x, std::uint32_t y, std::uint32_t size)
{
    const double s = 2.0 * (x + 0.5) / size - 1.0;
    const double t = 2.0 * (y + 0.5) / size - 1.0;
    double vertical = -t;  // the four side faces have up at their top row
    if (face == 2)
    {
        vertical = 1.0;
    }
    else if (face == 3)
    {
        vertical = -1.0;
    }
    return static_cast<float>(vertical / std::sqrt(1.0 + s * s + t * t));
}

}  // namespace

SkyCube::SkyCube(const Colour& zenith, const Colour& horizon, const Colour& ground)
    : zenith(zenith), horizon(horizon), ground(ground)
{
}

std::uint32_t SkyCube::MipCount(std::uint32_t size)
{
    std::uint32_t levels = 1;
    while (size > 1)
    {
        size /= 2;
        ++levels;
    }
    return levels;
}

SkyCube::Colour SkyCube::Radiance(float up) const
{
    Colour out{};
    if (up >= 0.0f)
    {
        // The square root keeps the pale band near the horizon narrow and most of the sky blue.
        const float t = std::sqrt(up);
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = horizon[c] + (zenith[c] - horizon[c]) * t;
        return out;
    }
    // Below the horizon the haze fades into the ground within a few degrees, without a hard line.
    const float x = std::min(1.0f, -up / 0.2f);
    const float g = x * x * (3.0f - 2.0f * x);
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = horizon[c] + (ground[c] - horizon[c]) * g;
    return out;
}

SkyCube::Colour SkyCube::Filtered(float up, std::uint32_t level, std::uint32_t levels) const
{
    if (level == 0 || levels < 2)
    {
        return Radiance(up);
    }
    // The lobe of a roughness that grows linearly along the chain, as a power of the cosine to the centre
    // direction (the last level is the cosine itself: the light a diffuse surface receives).
    const double roughness = static_cast<double>(level) / (levels - 1);
    const double exponent = std::max(1.0, 2.0 / std::pow(roughness, 4.0) - 2.0);
    // Beyond this angle the lobe's weight is below 1/2000 of its peak.
    const double reach =
        exponent <= 1.0 ? Pi / 2 : std::min(Pi / 2, std::acos(std::pow(5e-4, 1.0 / exponent)));
    // Around the centre direction (sqrt(1 - up^2), up, 0): a polar angle a from it and an azimuth b about
    // it; only the sample's vertical component matters to the sky. The azimuth is symmetric, so half does.
    const double side = std::sqrt(std::max(0.0, 1.0 - static_cast<double>(up) * up));
    constexpr int PolarSteps = 96;
    constexpr int AzimuthSteps = 48;
    double sum[3] = {0.0, 0.0, 0.0};
    double weightSum = 0.0;
    for (int i = 0; i < PolarSteps; ++i)
    {
        const double a = reach * (i + 0.5) / PolarSteps;
        const double weight = std::pow(std::cos(a), exponent) * std::sin(a);
        for (int j = 0; j < AzimuthSteps; ++j)
        {
            const double b = Pi * (j + 0.5) / AzimuthSteps;
            const double vertical = std::cos(a) * up + std::sin(a) * std::cos(b) * side;
            const Colour sample = Radiance(static_cast<float>(vertical));
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += sample[c] * weight;
            weightSum += weight;
        }
    }
    Colour out{};
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = static_cast<float>(sum[c] / weightSum);
    return out;
}

std::vector<std::uint8_t> SkyCube::Texels(std::uint32_t size) const
{
    const std::uint32_t levels = MipCount(size);
    // Level 0 is the sky itself; the blurred levels are looked up in a table of `up`.
    std::vector<std::vector<Colour>> tables(levels);
    for (std::uint32_t level = 1; level < levels; ++level)
    {
        tables[level].reserve(TableSize);
        for (std::uint32_t i = 0; i < TableSize; ++i)
            tables[level].push_back(Filtered(-1.0f + 2.0f * i / (TableSize - 1), level, levels));
    }
    std::vector<std::uint8_t> out;
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        for (std::uint32_t level = 0, edge = size; level < levels; ++level, edge = std::max(1u, edge / 2))
        {
            for (std::uint32_t y = 0; y < edge; ++y)
            {
                for (std::uint32_t x = 0; x < edge; ++x)
                {
                    const float up = UpOfTexel(face, x, y, edge);
                    Colour colour = Radiance(up);
                    if (level > 0)
                    {
                        const float at = (up + 1.0f) * 0.5f * (TableSize - 1);
                        const std::uint32_t below = std::min(TableSize - 2, static_cast<std::uint32_t>(at));
                        const float fraction = at - below;
                        const std::vector<Colour>& table = tables[level];
                        for (std::size_t c = 0; c < 3; ++c)
                            colour[c] = table[below][c] + (table[below + 1][c] - table[below][c]) * fraction;
                    }
                    out.insert(out.end(), {ToByte(colour[0]), ToByte(colour[1]), ToByte(colour[2]), 255});
                }
            }
        }
    }
    return out;
}
